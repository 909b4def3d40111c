/*
 * Takes the form from typed text to a stored account. crearCuenta trims the boxes and lets
 * comprobar decide: a returned key becomes an alert and nothing is sent, while null lets the
 * request go. recibirNuevoUsuario then joins two sources, the server's reply and the data that was
 * sent, into the local record before it opens the main screen.
 */
#include "screens/PantallaNuevoUsuario.h"

#include "app/Pantallas.h"
#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "screens/Cuenta.h"
#include "screens/PantallaEntrada.h"
#include "services/BDLocal.h"

bool PantallaNuevoUsuario::init() {
    if (!Alertas::init()) return false;
    quitarBanner();
    registrarTeclaAtras([] { return PantallaEntrada::createScene(); });
    visibleSize = eng::Director::instance().getVisibleSize();

    eng::Sprite* btJugar = nullptr;
    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_add_user.png", 85, 730),
        Elemento::texto("texto_crear", 270, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 100, 160).boton([] { volverA(PantallaEntrada::createScene()); }),
        Elemento::texto("usuario", 240, 640, 28).caja(400, 50),
        Elemento::campo("usuario", 240, 600, 400, 50, LARGO_USUARIO, 0).en(&campoUsuario),
        Elemento::texto("clave", 240, 540, 28).caja(400, 50),
        Elemento::campo("clave", 240, 500, 400, 50, LARGO_CAMPO, 1).en(&campoClave),
        Elemento::texto("clave_repetir", 240, 440, 28).caja(400, 50),
        Elemento::campo("clave_repetir", 240, 400, 400, 50, LARGO_CAMPO, 1).en(&campoRepetirClave),
        Elemento::texto("correo", 240, 340, 28).caja(400, 50),
        Elemento::campo("correo_desc_mail", 240, 300, 400, 50, LARGO_CAMPO, 2).en(&campoCorreo),
        Elemento::imagen("bt_verde.png", 350, 220).boton([this] { crearCuenta(); }).en(&btJugar),
    });
    ponerTextoBoton(btJugar, "jugar");
    // Every box of the form belongs in this list: one left out would stay drawn over the alerts.
    // The pointers are valid only once ponerElementos has run.
    fijarCampos({campoUsuario, campoClave, campoRepetirClave, campoCorreo});
    return true;
}

const char* PantallaNuevoUsuario::comprobar(const std::string& nombre, const std::string& clave,
                                            const std::string& repetida) {
    // The order decides which single alert shows. The name "ab" with two different passwords gives
    // error_usuario_corto_largo, not pass_distintas.
    if (nombre.empty() || clave.empty() || repetida.empty()) return "error_campos";
    // Only the lower limit is tested: "ab" fails and "abc" passes. The upper one is left to the
    // box, created with LARGO_USUARIO.
    if (nombre.size() < MINIMO_USUARIO) return "error_usuario_corto_largo";
    // Both texts arrive trimmed, so a space typed at the end of just one of them does not make
    // them differ.
    if (clave != repetida) return "pass_distintas";
    return nullptr;
}

void PantallaNuevoUsuario::crearCuenta() {
    const std::string nombre = textoRecortado(campoUsuario);
    const std::string clave = textoRecortado(campoClave);
    const std::string correo = textoRecortado(campoCorreo);
    // The repeated password serves this check alone and is not part of the request.
    if (const char* fallo = comprobar(nombre, clave, textoRecortado(campoRepetirClave))) {
        alertaError(fallo);
        return;
    }
    // What is sent is what is stored: the trimmed name and e-mail address.
    Usuario pide;
    pide.setNombre(nombre.c_str());
    pide.setString("pass", clave);
    pide.setString("mail", correo);
    pide.setString("os", Cuenta::SISTEMA);
    OpcionesPeticion sinCuenta;
    // The account does not exist yet, so there is no user id to send.
    sinCuenta.conIdUsuario = false;
    enviarPeticion(pide, Constantes::ACCION_ALTA_USUARIO_SIN_CORREO,
                   {this, &PantallaNuevoUsuario::recibirNuevoUsuario}, sinCuenta);
}

void PantallaNuevoUsuario::recibirNuevoUsuario(eng::HttpClient*, eng::HttpResponse* response) {
    Usuario respuesta;
    // On false nothing below runs: no account is stored and the player stays on the form.
    if (!Cuenta::recibirCuenta(*this, response, respuesta, {this, &PantallaNuevoUsuario::recibirNuevoUsuario},
                               [this](const std::string& clave) { alertaError(clave); })) {
        return;
    }
    Usuario enviado;
    // The name and e-mail address are recovered from the request behind this answer, not from the
    // boxes, whose text may have changed while it was under way.
    Cuenta::leerEnviado(response, enviado);
    // The id and the token come from the reply, since the server assigns them.
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, respuesta.getIdUsuario());
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, enviado.getString("nombre"));
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, enviado.getString("mail"));
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, respuesta.getString("token"));
    irA(Pantallas::principal());
}
