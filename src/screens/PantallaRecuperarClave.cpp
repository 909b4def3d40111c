/*
 * Shows a form with a user name and an e-mail address and asks the server to recover the password
 * with them. init builds the form and keeps pointers to the two boxes. The recover button runs
 * recuperar, which checks both texts and sends the request, and recibirLogin turns the answer into
 * an alert.
 */
#include "screens/PantallaRecuperarClave.h"

#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"

bool PantallaRecuperarClave::init() {
    if (!Alertas::init()) return false;
    visibleSize = eng::Director::instance().getVisibleSize();
    registrarTeclaAtras([] { return PantallaEntrada::createScene(); });

    eng::Sprite* btRecuperar = nullptr;
    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_user_normal.png", 85, 730),
        Elemento::texto("t_recuperar_pass", 270, 730, 40).sombra(),
        // Back to the log-in screen, sliding in as if going deeper.
        Elemento::imagen("ico_volver.png", 100, 160).boton([] { irA(PantallaLogin::createScene()); }),
        Elemento::texto("usuario", 240, 640, 28).caja(400, 50),
        Elemento::campo("usuario", 240, 600, 400, 50, LARGO_USUARIO, 0).en(&campoUsuario),
        Elemento::texto("correo_desc_mail_rec", 240, 540, 28).caja(400, 50),
        Elemento::campo("correo_desc_mail_rec", 240, 500, 400, 50, LARGO_CAMPO, 2).en(&campoCorreo),
        Elemento::imagen("bt_rojo.png", 350, 390).boton([this] { recuperar(); }).en(&btRecuperar),
    });
    // The caption can be set only now: btRecuperar is null until ponerElementos has built the
    // button.
    ponerTextoBoton(btRecuperar, "recuperar");
    fijarCampos({campoUsuario, campoCorreo});
    return true;
}

void PantallaRecuperarClave::recuperar() {
    const std::string nombre = textoRecortado(campoUsuario);
    const std::string correo = textoRecortado(campoCorreo);
    // One missing text is enough to stop: the alert shows and no request is sent.
    if (nombre.empty() || correo.empty()) {
        alertaError("error_campos");
        return;
    }
    Usuario pide;
    pide.setNombre(nombre.c_str());
    pide.setString("mail", correo);
    // The request goes out without a user id; the name and the address are what identify the
    // account.
    OpcionesPeticion sinCuenta;
    sinCuenta.conIdUsuario = false;
    enviarPeticion(pide, Constantes::ACCION_RECUPERAR_CONTRASENA_CORREO,
                   {this, &PantallaRecuperarClave::recibirLogin}, sinCuenta);
}

void PantallaRecuperarClave::recibirLogin(eng::HttpClient*, eng::HttpResponse* response) {
    Usuario respuesta;
    std::string error;
    // The alert shows the message held by the answer object; the text in error is not shown.
    if (!recibirRespuesta(response, respuesta, error)) {
        alertaError(respuesta.getMensaje());
        return;
    }
    // The boxes stay for this alert: the player may send again with them.
    mostrarAlerta("texto_recuperar_pass", IMAGEN_ALERTA, ICONO_INFO);
}
