#include "screens/PantallaAjustesUsuario.h"

#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/http_client.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "screens/PantallaAjustes.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"

namespace {

// The body the answered request was sent with: what the screen stores after an accepted
// change is what it sent, whatever the boxes hold by the time the answer comes.
bool leerEnviado(eng::HttpResponse* response, Usuario& enviado) {
    if (!response || !response->request()) return false;
    enviado.deserialize(response->request()->requestData().c_str());
    return !enviado.parseFallido();
}

// A label of the forms: the key's text, 28 pt, in a box that high, left and top.
Elemento etiqueta(const char* clave, float x, float y, float ancho) {
    return Elemento::texto(clave, x, y, 28).caja(ancho, 50);
}

}  // namespace

bool PantallaAjustesUsuario::init() {
    if (!Alertas::init()) return false;
    visibleSize = eng::Director::instance().getVisibleSize();
    registrarTeclaAtras([] { return PantallaAjustes::createScene(); });
    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_ajustes_user.png", 85, 730),
        Elemento::texto("usuario", 250, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 80, 160).boton([] { volverA(PantallaAjustes::createScene()); }),
    });
    if (BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO)) {
        ponerInvitado();
    } else {
        ponerUsuario();
    }
    return true;
}

eng::EditBox* PantallaAjustesUsuario::campo(const std::string& placeholder, float x, float y, float ancho, int largo,
                                            int tipo) {
    eng::EditBox* caja = Utilidades::campoInput(placeholder, eng::Vec2(x, y), eng::Size(ancho, 50), largo, tipo);
    addChild(caja);
    return caja;
}

void PantallaAjustesUsuario::ponerAceptar(float y, const char* registro, void (PantallaAjustesUsuario::*mandar)()) {
    eng::Sprite* boton = nullptr;
    ponerElementos(this, {Elemento::imagen("bt_verde.png", 350, y)
                              .boton([this, registro, mandar] {
                                  apartarCampos(true);
                                  eng::log("%s", registro);
                                  (this->*mandar)();
                              })
                              .en(&boton)});
    ponerElementos(boton, {Elemento::texto("aceptar", boton->getContentSize().width / 2, 35, 32).sombra()});
}

void PantallaAjustesUsuario::ponerInvitado() {
    ponerElementos(this, {etiqueta("texto_cambiar_usuario", 240, 640, 390), etiqueta("usuario", 120, 580, 150)});
    campoUsuario = campo(Utilidades::obtenerCadenaIdioma("usuario"), 340, 585, 220, LARGO_USUARIO, 0);
    campoUsuario->setText(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO));
    ponerElementos(this, {etiqueta("clave_nueva", 145, 520, 200)});
    campoClaveNueva = campo(Utilidades::obtenerCadenaIdioma("clave_nueva"), 340, 525, 220, LARGO_CLAVE, 1);
    ponerElementos(this, {etiqueta("repetir_pass", 145, 460, 200)});
    campoRepetirClave = campo(Utilidades::obtenerCadenaIdioma("repetir_pass"), 340, 465, 220, LARGO_CLAVE, 1);
    ponerAceptar(400, "b3", &PantallaAjustesUsuario::mandarCambioInvitadoPorUsuarioServidor);
}

void PantallaAjustesUsuario::ponerUsuario() {
    ponerElementos(this, {etiqueta("usuario", 120, 640, 150)});
    campoUsuario = campo(Utilidades::obtenerCadenaIdioma("usuario"), 300, 645, 300, LARGO_USUARIO, 0);
    campoUsuario->setText(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO));
    ponerElementos(this, {etiqueta("correo", 120, 580, 150)});
    campoCorreo = campo(EJEMPLO_CORREO, 300, 585, 300, LARGO_CORREO, 2);
    campoCorreo->setText(BDLocal::getStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO));
    ponerElementos(this, {etiqueta("clave", 120, 520, 150)});
    campoClave = campo(Utilidades::obtenerCadenaIdioma("clave"), 300, 525, 300, LARGO_CLAVE, 1);
    ponerAceptar(455, "b2", &PantallaAjustesUsuario::mandarUsuarioServidor);

    ponerElementos(this, {etiqueta("cambiar_pass", 240, 420, 390), etiqueta("clave_anterior", 145, 360, 200)});
    campoClaveAnterior = campo(Utilidades::obtenerCadenaIdioma("clave_anterior"), 340, 365, 220, LARGO_CLAVE, 1);
    ponerElementos(this, {etiqueta("clave_nueva", 145, 300, 200)});
    campoClaveNueva = campo(Utilidades::obtenerCadenaIdioma("clave_nueva"), 340, 305, 220, LARGO_CLAVE, 1);
    ponerElementos(this, {etiqueta("repetir_pass", 145, 240, 200)});
    campoRepetirClave = campo(Utilidades::obtenerCadenaIdioma("repetir_pass"), 340, 245, 220, LARGO_CLAVE, 1);
    ponerAceptar(165, "b1", &PantallaAjustesUsuario::mandarCambioClaveServidor);
}

void PantallaAjustesUsuario::apartarCampos(bool apartar) {
    // A close that follows no accept tap must not lift the boxes above their places.
    if (apartar == camposApartados_) return;
    camposApartados_ = apartar;
    const float dy = apartar ? -BAJADA_CAMPOS : BAJADA_CAMPOS;
    for (eng::EditBox* caja :
         {campoUsuario, campoClaveNueva, campoRepetirClave, campoCorreo, campoClave, campoClaveAnterior}) {
        if (caja) caja->setPositionY(caja->getPositionY() + dy);
    }
}

void PantallaAjustesUsuario::onCancel() { apartarCampos(false); }

std::string PantallaAjustesUsuario::recortado(const eng::EditBox* caja) {
    std::string texto = caja ? caja->getText() : std::string();
    return Utilidades::trim(texto);
}

void PantallaAjustesUsuario::alerta(const std::string& clave) { mostrarAlerta(clave, "", ""); }

// ---------------------------------------------------------------- name and e-mail

void PantallaAjustesUsuario::mandarUsuarioServidor() {
    const std::string nombre = recortado(campoUsuario);
    const std::string correo = recortado(campoCorreo);
    const std::string clave = recortado(campoClave);
    if (nombre.empty() || correo.empty() || clave.empty()) return alerta("error_campos");
    if (nombre.size() < CORTO_USUARIO) return alerta("error_usuario_corto_largo");
    if (!Utilidades::isValidEmailAddress(correo)) return alerta("ERROR_LOCAL_MAIL");

    Usuario pide;
    pide.setIdUsuario(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    pide.setNombre(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO).c_str());
    pide.setString("nombreNuevo", nombre);
    pide.setString("pass", clave);
    pide.setString("mail", correo);
    enviarPeticion(pide, Constantes::ACCION_MODIFICAR_NOMBREUSUARIO,
                   {this, &PantallaAjustesUsuario::repuestaUsuarioServidor});
}

void PantallaAjustesUsuario::repuestaUsuarioServidor(eng::HttpClient*, eng::HttpResponse* response) {
    Usuario respuesta;
    std::string error;
    if (!recibirRespuesta(response, respuesta, error)) return alerta(respuesta.getMensaje());
    Usuario enviado;
    if (leerEnviado(response, enviado)) {
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, enviado.getString("nombreNuevo"));
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, enviado.getString("mail"));
    } else {
        eng::log("ERROR: the name change was accepted but its request cannot be read; nothing stored");
    }
    alerta("MAIL_CAMBIADO");
}

// ---------------------------------------------------------------- password

void PantallaAjustesUsuario::mandarCambioClaveServidor() {
    eng::log("mandarCambioClaveServidor");
    const std::string anterior = recortado(campoClaveAnterior);
    const std::string nueva = recortado(campoClaveNueva);
    const std::string repetida = recortado(campoRepetirClave);
    if (anterior.empty() || nueva.empty() || repetida.empty()) return alerta("ERROR_LOCAL_CAMBIAR_AJUSTES_USU");
    if (nueva != repetida) return alerta("ERROR_LOCAL_CLAVES_DISTINTAS");
    if (anterior == nueva) return alerta("ERROR_LOCAL_MISMA_CLAVE_ANTERIOR");

    Usuario pide;
    pide.setIdUsuario(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    // The account as the server knows it: a name typed but not yet accepted is no name
    // the server has.
    pide.setNombre(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO).c_str());
    pide.setString("pass", anterior);
    pide.setString("passNuevo", repetida);
    enviarPeticion(pide, Constantes::ACCION_MODIFICAR_CLAVE,
                   {this, &PantallaAjustesUsuario::repuestaCambioClaveServidor});
}

void PantallaAjustesUsuario::repuestaCambioClaveServidor(eng::HttpClient*, eng::HttpResponse* response) {
    Usuario respuesta;
    std::string error;
    if (!recibirRespuesta(response, respuesta, error)) {
        eng::log("ERROR no controlado");
        return alerta(respuesta.getMensaje());
    }
    alerta("CLAVE_CAMBIADA");
}

// ---------------------------------------------------------------- guest conversion

void PantallaAjustesUsuario::mandarCambioInvitadoPorUsuarioServidor() {
    const std::string nombre = recortado(campoUsuario);
    const std::string nueva = recortado(campoClaveNueva);
    const std::string repetida = recortado(campoRepetirClave);
    if (nombre.empty() || nueva.empty() || repetida.empty()) return alerta("ERROR_LOCAL_CAMBIAR_AJUSTES_USU");
    if (nueva != repetida) return alerta("ERROR_LOCAL_CLAVES_DISTINTAS");

    Usuario pide;
    pide.setIdUsuario(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    pide.setNombre(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO).c_str());
    pide.setString("nombreNuevo", nombre);
    pide.setString("passNuevo", repetida);
    pide.setInt("invitado", 1);
    enviarPeticion(pide, Constantes::ACCION_MODIFICAR_NOMBREUSUARIO,
                   {this, &PantallaAjustesUsuario::repuestaCambioInvitadoPorUsuarioServidor});
}

void PantallaAjustesUsuario::repuestaCambioInvitadoPorUsuarioServidor(eng::HttpClient*, eng::HttpResponse* response) {
    Usuario respuesta;
    std::string error;
    if (!recibirRespuesta(response, respuesta, error)) {
        eng::log("ERROR no controlado");
        return alerta(respuesta.getMensaje());
    }
    Usuario enviado;
    if (leerEnviado(response, enviado)) {
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, enviado.getString("nombreNuevo"));
    } else {
        eng::log("ERROR: the conversion was accepted but its request cannot be read; the name is not stored");
    }
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SOY_INVITADO);
    irA(PantallaAjustesUsuario::createScene());
}
