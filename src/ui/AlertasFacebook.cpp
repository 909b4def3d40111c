// Facebook log-in and screenshot sharing, for every screen.
//
// Log-in: the spinner, "loginFB" to the Java layer, its answer ("loginFBCompleto" or
// "loginFBError"), then "guardar_id_fb" to the game server with the player's Facebook
// id; once stored, the Facebook friends list (fbAmigos) or the pending screenshot.
// Sharing: the screen is captured into "plovinca_screenshot.png" in the writable folder,
// "compartirFBcaptura" asks the Java layer to share it, and its answer ends the share.
//
// Constantes::LOGANDO_FB is true from "loginFB" to its answer, so that the application
// going to the background for the Facebook dialog leaves the screen alone.
#include <string>

#include "eng/actions.h"
#include "eng/director.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/render.h"
#include "eng/sprite.h"
#include "eng/value.h"
#include "model/Constantes.h"
#include "model/MensajeError.h"
#include "model/Usuario.h"
#include "platform/java_bridge.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/MensajesJava.h"
#include "services/PublicidadAdmob.h"
#include "services/Utilidades.h"
#include "ui/Alertas.h"

namespace {

// Seconds the share-success picture stays.
constexpr float kSegundosCompartido = 1.8f;

}  // namespace

// ------------------------------------------------------------------ log-in

void Alertas::loginFB() {
    eng::log("Alertas::loginFB");
    mostrarCargando();
    loginFB_.empezar(
        this, [this](eng::Ref* nodo, const eng::Value& valor) { loginFBCompleto(nodo, valor); },
        [this](eng::Ref* nodo, const eng::Value& valor) { loginFBError(nodo, valor); });
}

void Alertas::loginFBCompleto(eng::Ref*, const eng::Value& valor) {
    eng::log("Alertas::loginFBCompleto");
    loginFB_.terminar();

    const std::string idFB = valor.isMap() ? valor.member("idFB").asString() : std::string();
    if (idFB.empty()) {
        // Without an id there is nothing to save: end the log-in as a failed one rather
        // than leave the spinner up for good.
        eng::log("Alertas::loginFBCompleto sin idFB");
        mostrarErrorFB();
        return;
    }
    eng::log("idFB %s", idFB.c_str());
    idFBEnviado_ = idFB;
    Usuario bean;
    bean.setString("idFB", idFB);
    bean.setInt("idUsuario", BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    bean.setString("nombre", valor.member("nombre").asString());
    bean.setString("mail", valor.member("email").asString());
    bean.setString("accion", Constantes::ACCION_GUARDAR_ID_FB);
    // The spinner stays up until the server answers.
    HacerPeticion::peticion(bean.serialize(), {this, &Alertas::recivirLoginFBCompleto});
}

void Alertas::loginFBError(eng::Ref*, const eng::Value&) {
    mostrarErrorFB();
    loginFB_.terminar();
}

void Alertas::mostrarErrorFB() {
    // A share that asked for the log-in ends with it.
    compartiendo_ = false;
    ocultarCargando();
    mostrarAlerta(Utilidades::obtenerCadenaIdioma("error_fb"), "", "");
}

void Alertas::recivirLoginFBCompleto(eng::HttpClient*, eng::HttpResponse* response) {
    ocultarCargando();
    eng::log("Alertas::recivirLoginFBCompleto");
    Usuario bean;
    try {
        Utilidades::recibirDatos(response, &bean, true);
    } catch (const MensajeError& e) {
        compartiendo_ = false;
        eng::log("ERROR no controlado");
        mostrarAlerta(e.texto(), "", "");
        return;
    }
    // The server answers the id it stored; an answer without one stored the id sent.
    std::string idFB = bean.getString("idFB");
    if (idFB.empty()) idFB = idFBEnviado_;
    if (!idFB.empty()) BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, idFB);
    eng::log("fbAmigos %d", fbAmigos ? 1 : 0);
    if (fbAmigos) {
        fbAmigos = false;
        mostrarAlertaAmigosFBNuevaPartida();
    } else {
        // The share that asked for the log-in goes on at once, without a header.
        capturarPantalla(MensajesJava::FICHERO_CAPTURA);
    }
}

// ------------------------------------------------------------------ sharing

void Alertas::capturarPantalla(const std::string& fichero) {
    eng::log("Alertas::capturarPantalla %s", fichero.c_str());
    eng::captureScreen([this](bool ok, const std::string& ruta) { capturaCompartir(ok, ruta); }, fichero, this);
}

void Alertas::capturaCompartir(bool ok, const std::string& fichero) {
    if (!ok) {
        compartiendo_ = false;
        PublicidadAdmob::ponerVisibleBanner();
        eng::log("Capture screen failed.");
        // Nothing was shared: the header goes too, or it would stay over the screen and a
        // second try would put another one on top of it.
        quitarCabeceraCompartir();
        return;
    }
    eng::log("Alertas::capturaCompartir %s", fichero.c_str());
    const std::string texto = Utilidades::obtenerCadenaIdioma("TXT_COMPARTIR_RESULTADO");
    mostrarCargando();
    platform::JavaBridge::addCallback(MensajesJava::GRUPO_COMPARTIR, MensajesJava::RESPUESTA_COMPARTIDO, this,
                                      [this](eng::Ref* nodo, const eng::Value& valor) {
                                          // The share ends with any answer but the one that
                                          // asks for a log-in first (whatever the screen's
                                          // own answer does).
                                          if (!valor.isNull()) compartiendo_ = false;
                                          compartidoCorrecto(nodo, valor);
                                      });
    // The Java layer knows where the picture is; only the text travels.
    MensajesJava::compartirFBcaptura(texto);
    Utilidades::trackGoogleAnalytics("COMPARTIR FB");
}

void Alertas::compartidoCorrecto(eng::Ref*, const eng::Value& valor) {
    eng::log("COMPARTIDO CORRECTO");
    if (valor.isNull()) {
        // Not logged in to Facebook: log in, and the capture is taken again afterwards.
        fbAmigos = false;
        loginFB();
        return;
    }
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_COMPARTIR);
    ocultarCargando();
    quitarCabeceraCompartir();
    if (valor.isMap() && valor.member("resul").asInt() != 0) mostrarAlertaCompartirCorrecto(this);
}

void Alertas::quitarCabeceraCompartir() {
    // The log-in path adds no header, and a popup that held one may have taken it along.
    if (!cabeceraCompartir) return;
    eng::Sprite* cabecera = cabeceraCompartir;
    cabeceraCompartir = nullptr;
    if (cabecera->getParent()) cabecera->removeFromParentAndCleanup(true);
}

void Alertas::mostrarAlertaCompartirCorrecto(eng::Node* capa) {
    tamanoVisible = eng::Director::instance().getVisibleSize();
    eng::LayerColor* fondo =
        eng::LayerColor::create(eng::Color4B(0, 0, 0, 255), tamanoVisible.width, tamanoVisible.height);
    eng::Layer* contenido = eng::Layer::create();
    contenido->setPosition(0, 0);
    eng::Sprite* acierto = eng::Sprite::create("alerta_acierto.png");
    acierto->setPosition(tamanoVisible.width * 0.5f, 520);
    contenido->addChild(acierto);
    fondo->addChild(contenido);
    (capa ? capa : this)->addChild(fondo, Z_POPUP);
    contenido->runAction(eng::Sequence::create(eng::DelayTime::create(kSegundosCompartido), eng::RemoveSelf::create()));
    fondo->runAction(eng::Sequence::create(eng::DelayTime::create(kSegundosCompartido), eng::RemoveSelf::create()));
}
