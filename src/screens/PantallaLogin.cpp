/*
 * Builds the log-in form, checks it, sends it and stores the account that comes back. init lays
 * out the boxes and registers them with the base class, so alertaError can hide them. entrar trims
 * the two texts and sends the request, whose answer arrives in recibirLogin. Only an accepted
 * answer gets as far as writing the local record and opening the main screen.
 */
#include "screens/PantallaLogin.h"

#include "app/Pantallas.h"
#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "screens/Cuenta.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaRecuperarClave.h"
#include "services/BDLocal.h"

bool PantallaLogin::init() {
    if (!Alertas::init()) return false;
    registrarTeclaAtras([] { return PantallaEntrada::createScene(); });
    visibleSize = eng::Director::instance().getVisibleSize();

    eng::Sprite* btJugar = nullptr;
    eng::Sprite* btRecuperar = nullptr;
    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_user_normal.png", 85, 730),
        Elemento::texto("texto_acceder", 270, 730, 36).sombra(),
        Elemento::imagen("ico_volver.png", 100, 160).boton([] { volverA(PantallaEntrada::createScene()); }),
        Elemento::texto("usuario", 240, 600, 28).caja(400, 50),
        Elemento::campo("usuario", 240, 560, 400, 50, LARGO_USUARIO, 0).en(&campoUsuario),
        Elemento::texto("clave", 240, 500, 28).caja(400, 50),
        Elemento::campo("clave", 240, 460, 400, 50, LARGO_CAMPO, 1).en(&campoClave),
        Elemento::texto("utilizar_usu_glop", 270, 650, 22)
            .caja(420, 100)
            .alineado(eng::TextHAlignment::LEFT, eng::TextVAlignment::CENTER),
        Elemento::imagen("bt_verde.png", 350, 390).boton([this] { entrar(); }).en(&btJugar),
        Elemento::texto("t_recuperar_pass", 240, 240, 28).caja(400, 50),
        Elemento::imagen("bt_rojo.png", 350, 250)
            .boton([] { irA(PantallaRecuperarClave::createScene()); })
            .en(&btRecuperar),
    });
    // ponerElementos fills the pointers given to en(), so the labels and fijarCampos come after
    // it. Earlier, the buttons would be null and stay without a label, and the base class would
    // keep null boxes.
    ponerTextoBoton(btJugar, "jugar");
    ponerTextoBoton(btRecuperar, "recuperar");
    fijarCampos({campoUsuario, campoClave});
    return true;
}

void PantallaLogin::entrar() {
    const std::string nombre = textoRecortado(campoUsuario);
    // The password loses the spaces at its ends, just as in PantallaNuevoUsuario, so both screens
    // send the same text for the same typing.
    const std::string clave = textoRecortado(campoClave);
    // A box holding only spaces is empty by now and stops here, before a request is made.
    if (nombre.empty() || clave.empty()) {
        alertaError("error_campos");
        return;
    }
    Usuario pide;
    pide.setNombre(nombre.c_str());
    pide.setString("pass", clave);
    pide.setString("os", Cuenta::SISTEMA);
    OpcionesPeticion sinCuenta;
    // Nobody is logged in yet, so the request goes without a user id.
    sinCuenta.conIdUsuario = false;
    enviarPeticion(pide, Constantes::ACCION_LOGIN, {this, &PantallaLogin::recibirLogin}, sinCuenta);
}

void PantallaLogin::recibirLogin(eng::HttpClient*, eng::HttpResponse* response) {
    Usuario respuesta;
    // False ends the handling before anything is stored, so a failed log-in leaves the local
    // record as it was.
    if (!Cuenta::recibirCuenta(*this, response, respuesta, {this, &PantallaLogin::recibirLogin},
                               [this](const std::string& clave) { alertaError(clave); })) {
        return;
    }
    Usuario enviado;
    Cuenta::leerEnviado(response, enviado);
    const std::string nombre = Cuenta::textoDe(respuesta, enviado, "nombre");
    eng::log("id FB = %s", BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB).c_str());
    eng::log("idUsuario %d nombre %s mail %s", respuesta.getIdUsuario(), nombre.c_str(), respuesta.getString("mail"));
    // The account is written before the main screen is created, so what that screen reads from
    // BDLocal already belongs to this player.
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, respuesta.getIdUsuario());
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, nombre);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, respuesta.getString("mail"));
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, respuesta.getString("token"));
    // Set by a log-in only; creating an account in PantallaNuevoUsuario does not set it.
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
    irA(Pantallas::principal());
}
