#include "screens/PantallaEntrada.h"

#include "app/Pantallas.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/http_client.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "screens/Cuenta.h"
#include "screens/PantallaAjustesJuego.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaNuevoUsuario.h"
#include "services/BDLocal.h"

namespace {

// A row of the menu: the button, its icon and its text, `y` being the button's centre.
void ponerFila(Alertas& pantalla, float y, const char* icono, const char* clave, std::function<void()> accion) {
    // The icon and the text are set slightly off the button's centre: for y 605 the icon stands at
    // 610 and the text at 600.
    pantalla.ponerElementos(&pantalla, {
        Elemento::imagen("bt_menus.png", 240, y).boton(std::move(accion)).sinPulsacion(),
        Elemento::imagen(icono, 85, y + 5),
        Elemento::texto(clave, 300, y - 5, 28).caja(300, 50),
    });
}

}  // namespace

bool PantallaEntrada::init() {
    if (!Alertas::init()) return false;
    registrarTeclaSalir();
    visibleSize = eng::Director::instance().getVisibleSize();

    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("cabecera_texto.png", 240, 730),
    });
    ponerFila(*this, 605, "ico_amigos_face.png", "texto_login_fb", [this] {
        eng::log("hace login FB");
        entrarConFacebook();
    });
    ponerFila(*this, 490, "ico_add_user.png", "texto_crear", [] { irA(PantallaNuevoUsuario::createScene()); });
    ponerFila(*this, 375, "ico_guest.png", "texto_invitado", [this] { entrarComoInvitado(); });
    ponerFila(*this, 260, "ico_user_normal.png", "texto_acceder", [] { irA(PantallaLogin::createScene()); });
    ponerElementos(this, {
        Elemento::texto("utilizar_usu_glop", 270, 200, 22)
            .caja(420, 100)
            .alineado(eng::TextHAlignment::LEFT, eng::TextVAlignment::CENTER),
    });

    // After a log-out the store is empty: the first-run settings again, and the Java
    // layer, which still holds the last player's notification preferences, is told the
    // switches as they read now.
    if (BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Entrada)) {
        PantallaAjustesJuego::avisarPreferencias();
    }
    eng::log("retorna 1");
    return true;
}

// The back key ends the application here, so the listener is made by hand; registrarTeclaAtras, as
// the other screens use it, takes a scene to go back to. It acts when the key is released and
// ignores every other key.
void PantallaEntrada::registrarTeclaSalir() {
    eng::EventListenerKeyboard* l = eng::EventListenerKeyboard::create();
    l->onKeyReleased = [](eng::KeyCode codigo, eng::Event*) {
        if (codigo != eng::KeyCode::BACK) return;
        eng::log("PantallaEntrada: fin de la aplicacion");
        eng::Director::instance().end();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, this);
}

// ------------------------------------------------------------------ guest

void PantallaEntrada::entrarComoInvitado() {
    mostrarCargando();
    // This request carries its action first, so it is built here rather than by
    // enviarPeticion, which puts the action last.
    Usuario pide;
    pide.setString("accion", Constantes::ACCION_ALTA_INVITADO);
    pide.setString("os", Cuenta::SISTEMA);
    HacerPeticion::peticion(pide.serialize(), {this, &PantallaEntrada::recibirLoginInvitado});
}

void PantallaEntrada::recibirLoginInvitado(eng::HttpClient*, eng::HttpResponse* response) {
    Usuario respuesta;
    // Passing this same method as the re-send handler brings the answer to each repeated request
    // back here, so it can run several times for one tap. After a false return nothing may be
    // stored: either another answer is on its way or the alert is already up.
    if (!Cuenta::recibirCuenta(*this, response, respuesta, {this, &PantallaEntrada::recibirLoginInvitado},
                               [this](const std::string& clave) { mostrarAlerta(clave, "", ""); })) {
        return;
    }
    eng::log("idUsuario %d nombre %s ", respuesta.getIdUsuario(), respuesta.getString("nombre"));
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, respuesta.getIdUsuario());
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, respuesta.getString("nombre"));
    // PantallaAjustesUsuario reads this flag to show the guest form, and clears it once a
    // conversion is accepted.
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SOY_INVITADO);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, respuesta.getString("token"));
    irA(Pantallas::principal());
}

// ------------------------------------------------------------------ Facebook

void PantallaEntrada::entrarConFacebook() {
    mostrarCargando();
    // Whichever of the two callbacks runs, success or failure, it also ends the log-in with
    // terminar.
    loginFBEntrada_.empezar(
        this, [this](eng::Ref* nodo, const eng::Value& valor) { recibirFacebookEntrada(nodo, valor); },
        [this](eng::Ref* nodo, const eng::Value& valor) { errorFacebookEntrada(nodo, valor); });
}

void PantallaEntrada::recibirFacebookEntrada(eng::Ref*, const eng::Value& valor) {
    eng::log("PantallaEntrada::loginFBCompleto");
    loginFBEntrada_.terminar();

    // A value that is not a map gives an empty id and leaves by the same way as a missing one.
    // Past the check below valor is therefore known to be a map, which the later member and asMap
    // calls rely on.
    const std::string idFB = valor.isMap() ? valor.member("idFB").asString() : std::string();
    if (idFB.empty()) {
        // Nothing to log in with: a failed log-in, not a spinner left up for good.
        eng::log("PantallaEntrada::loginFBCompleto sin idFB");
        mostrarErrorFB();
        return;
    }
    eng::log("idFB %s", idFB.c_str());
    Usuario pide;
    pide.setIdFb(idFB.c_str());
    pide.setNombre(valor.member("nombre").asString().c_str());
    pide.setString("mail", valor.member("email").asString());
    const eng::ValueMap& mapa = valor.asMap();
    // This key is optional, so it is searched for rather than read outright: when the map lacks
    // it, the request goes without it instead of carrying an empty text.
    auto red = mapa.find("idFBBrenquidos");
    if (red != mapa.end()) {
        const std::string idRed = red->second.asString();
        eng::log("idFBBrenquidos %s", idRed.c_str());
        pide.setString("idFBBrenquidos", idRed);
    }
    pide.setString("os", Cuenta::SISTEMA);
    pide.setString("accion", Constantes::ACCION_LOGINFB);
    // The spinner of the log-in stays up until the server answers.
    HacerPeticion::peticion(pide.serialize(), {this, &PantallaEntrada::recibirLoginFBEntrada});
}

void PantallaEntrada::errorFacebookEntrada(eng::Ref*, const eng::Value&) {
    mostrarErrorFB();
    loginFBEntrada_.terminar();
}

void PantallaEntrada::recibirLoginFBEntrada(eng::HttpClient*, eng::HttpResponse* response) {
    eng::log("PantallaEntrada::recivirLoginFBCompleto");
    Usuario respuesta;
    // No re-send: a failure is shown at once.
    if (!Cuenta::recibirCuenta(*this, response, respuesta, nullptr,
                               [this](const std::string& clave) { mostrarAlerta(clave, "", ""); })) {
        return;
    }
    // The name and "idFB" can fall back on what was sent: an answer with an empty "nombre" to a
    // request that carried "Ana" stores "Ana". The user id and the token have no such fallback, as
    // recibirCuenta has already made sure that the answer holds them.
    Usuario enviado;
    Cuenta::leerEnviado(response, enviado);
    const std::string nombre = Cuenta::textoDe(respuesta, enviado, "nombre");
    eng::log("idUsuario %d nombre %s ", respuesta.getIdUsuario(), nombre.c_str());
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, respuesta.getIdUsuario());
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, nombre);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, Cuenta::textoDe(respuesta, enviado, "idFB"));
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, respuesta.getString("token"));
    // Set on this way in only; the guest log-in above leaves the value as it is.
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
    eng::log("va a la principal");
    irA(Pantallas::principal());
}
