#include "match/PantallaPrincipal.h"

#include <string>

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/audio.h"
#include "eng/device.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/OtrosJuegos.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "platform/java_bridge.h"
#include "realtime/ObjPhoton.h"
#include "screens/PantallasCuenta.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/ImagenFB.h"
#include "services/MensajesJava.h"
#include "services/PublicidadAdmob.h"
#include "services/Sonidos.h"
#include "services/Utilidades.h"

const char* const PantallaPrincipal::PARTIDA_TR = "PARTIDA_TR";

namespace {

// Height of the bottom button row. The solo button sits at 270, so with it the row drops to 180,
// its dark panel to 115 and its captions to 120; without it the row moves up to 310, the panel to
// 245 and the captions to 250.
constexpr float Y_CON_SOLO = 180;
constexpr float Y_SIN_SOLO = 310;
constexpr std::uint8_t OPACIDAD_ELEGIDO = 255;
constexpr std::uint8_t OPACIDAD_OTRO = 100;
constexpr std::uint8_t ALFA_PROMOCION = 230;
constexpr const char* FUENTE_NEGRITA = "RobotoCondensed-Bold.ttf";
constexpr const char* FUENTE_TITULO = "Foo.ttf";

bool sonidoActivo() { return BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO); }

// Turning the sound off only sets the volume to 0 and leaves the loop playing, so turning it on
// again needs just a new volume for the same audioId.
void volumenSonido(bool activo) {
    eng::AudioEngine::setVolume(Sonidos::audioId, activo ? PantallaPrincipal::VOLUMEN_SONIDO : 0.0f);
}

// The promoted game's text in the device language.
const std::string& textoJuego(const OtrosJuegos& juego) {
    // The result refers to a string inside `juego`, so it may be used only while that bean is
    // alive. A language other than French, German or Spanish gets the English text.
    const std::string idioma = eng::Device::language();
    if (idioma == "fr") return juego.texto_fr;
    if (idioma == "de") return juego.texto_de;
    if (idioma == "es") return juego.texto_es;
    return juego.texto_en;
}

// The achievements button's pulse while new achievements wait to be seen.
eng::Action* latido() {
    // A lambda, because the sequence needs separate action objects for each of its two beats. One
    // cycle lasts 0.1 + 0.2 + 0.1 + 0.2 + 0.5 = 1.1 seconds.
    auto pulso = [] {
        return eng::Sequence::create(eng::ScaleTo::create(0.1f, 1.3f), eng::ScaleTo::create(0.1f, 1.0f));
    };
    return eng::RepeatForever::create(eng::Sequence::create(eng::DelayTime::create(0.1f), pulso(),
                                                            eng::DelayTime::create(0.1f), pulso(),
                                                            eng::DelayTime::create(0.5f)));
}

}  // namespace

PantallaPrincipal::~PantallaPrincipal() {
    // The Java-side callbacks of this group go first, so that none of them is left registered for
    // a screen that is being destroyed.
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_REFRESCAR);
    // Only its own listener: a hub that replaces this one has registered its own already.
    if (listenerPartidaRealAmigo)
        eng::Director::instance().getEventDispatcher()->removeEventListener(listenerPartidaRealAmigo);
    listenerPartidaRealAmigo = nullptr;
    if (LoadBalancingListener* lbl = sesion()) lbl->vaciarSlotsDe(this);
    // Still null when the server's answer never arrived, hence the check before the release.
    if (respuestaPublicidad) respuestaPublicidad->release();
    respuestaPublicidad = nullptr;
    if (datosPartidaLive) datosPartidaLive->release();
    datosPartidaLive = nullptr;
}

bool PantallaPrincipal::init() {
    tiempoReal = true;
    if (!PantallaBase::init()) return false;
    Utilidades::trackGoogleAnalytics("PantallaPrincipal");
    // An empty value means that vibration was never chosen, and it becomes on; a value already
    // stored is kept.
    if (BDLocal::getStringForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO).empty())
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
    eng::log("PantallaPrincipal::init");
    respuestaPublicidad = nullptr;
    volumenSonido(sonidoActivo());
    // Sent before the user id is checked, so the switches are asked for even when no account is
    // stored.
    ordenPublicidad();
    gestionPartidasReales();
    const int idUsuario = BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO);
    // Without an account the screen is still created successfully, but stays without buttons:
    // btSonido, btIdiomaEs and the other sprite fields remain null, which is why their users check
    // them.
    if (idUsuario <= 0) return true;
    MensajesJava::registrarGCM(idUsuario);
    mostrarPantalla();
    return true;
}

// ------------------------------------------------------------------ layout

void PantallaPrincipal::mostrarPantalla() {
    // Done before the first sprite below is made, so that images of earlier screens leave the
    // cache and this layout loads its own.
    eng::TextureCache::instance().removeAllTextures();
    visibleSize = eng::Director::instance().getVisibleSize();
    PublicidadAdmob::ponerPublicidadBanner();
    PublicidadAdmob::bajarPublicidadBanner();
    rechazarConLobby = true;

    const bool conSolo = Constantes::SOY_AMAZON;
    const float y = conSolo ? Y_CON_SOLO : Y_SIN_SOLO;
    ponerElementos(this, {
        Elemento::imagen("portada.jpg", 240, 400),
        Elemento::imagen("bt_jugar.png", 260, 520).boton([this] { jugar(); }),
        Elemento::imagen("bt_jugar_amigos.png", 260, 415).boton([this] { mostrarAlertaNuevaPartida(); }),
    });
    if (conSolo) {
        ponerElementos(this, {
            Elemento::imagen("bt_solo.png", 253, 270).boton([] { irA(Pantallas::jugarSolo()); }),
            Elemento::texto("jugar_solo", 220, 275, 30).sombra(),
        });
    }
    ponerElementos(this, {
        Elemento::imagen("fondo_oscuro_portada.png", 240, y - 65),
        Elemento::imagen("ico_ajustes_portada.png", 80, y).boton([] { irA(Pantallas::menu()); }),
        Elemento::texto("menu", 80, y - 60, 26).sombra(),
        Elemento::imagen("ico_logros_portada.png", 240, y)
            .boton([] { irA(PantallasCuenta::crear(PantallasCuenta::Ruta::LOGROS)); })
            .en(&btLogros),
        Elemento::texto("logros", 240, y - 60, 26).sombra(),
        Elemento::imagen(sonidoActivo() ? "sonido_on.png" : "sonido_off.png", 400, y)
            .boton([this] { cambiarSonido(); })
            .en(&btSonido),
        Elemento::texto("sonido", 400, y - 60, 26).sombra(),
        Elemento::imagen("marco_idiomas.png", 240, 620),
        Elemento::imagen("bt_esp_on.png", 200, 620).boton([this] { elegirIdioma("es"); }).en(&btIdiomaEs),
        Elemento::imagen("bt_eng_on.png", 280, 620).boton([this] { elegirIdioma("en"); }).en(&btIdiomaEn),
    });
    if (btLogros && !BDLocal::getStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS).empty())
        btLogros->runAction(latido());

    // On the first visit the language follows the device and is saved; from then on the stored
    // choice wins, even if the device language changes. This has to come before pintarIdioma(),
    // which reads the stored value, and after the two flag buttons exist.
    if (BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL).empty())
        BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, Utilidades::idiomaEspanol() ? "es" : "en");
    pintarIdioma();

    accionAlerta = "";
    cuentaPuntuar();
    precargarPublicidad();
    conectarPhoton();
    registrarTeclaAtras(nullptr);
}

void PantallaPrincipal::pintarIdioma() {
    const bool es = BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL) == "es";
    if (btIdiomaEs) btIdiomaEs->setOpacity(es ? OPACIDAD_ELEGIDO : OPACIDAD_OTRO);
    if (btIdiomaEn) btIdiomaEn->setOpacity(es ? OPACIDAD_OTRO : OPACIDAD_ELEGIDO);
}

// Each layout of the hub takes one from the counter: a stored 3 goes to 2, 1 and 0 on three
// layouts, and the fourth shows the prompt. -1 switches the countdown off for good, and this
// method itself never moves the value away from 0.
void PantallaPrincipal::cuentaPuntuar() {
    const int puntuar = BDLocal::getIntForKey(BDLocal::PUNTUAR_APP);
    if (puntuar == -1) return;
    if (puntuar > 0)
        BDLocal::setIntForKey(BDLocal::PUNTUAR_APP, puntuar - 1);
    else if (puntuar == 0)
        mostrarAlertaPuntuar();
}

void PantallaPrincipal::precargarPublicidad() {
    const int veces = BDLocal::obtenerPubliCompleta();
    eng::log("num publi %d", veces);
    // Loading starts one count below the limit, so that the ad has time to arrive: with a limit of
    // 5, 5 - 2 < veces first holds at 4. The count is read before actualizarPubliCompleta()
    // changes it, and that update runs for ad-free players too.
    if (!PublicidadAdmob::esAddFree() && PublicidadAdmob::NUM_VECES_PUBLI - 2 < veces) {
        eng::log("cargamos publicidad");
        // The order passed here may still be the earlier one, because the answer to
        // ordenPublicidad() can arrive after the layout.
        MensajesJava::cargarPublicidadCompleta(Constantes::ORDEN_PUBLICIDAD);
    }
    BDLocal::actualizarPubliCompleta();
}

// ------------------------------------------------------------------ buttons

void PantallaPrincipal::jugar() {
    const std::string guardada = BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10);
    eng::log("sPartida %s", guardada.c_str());
    auto* partida = new PartidaLive();
    // A saved game is resumed with whatever language it was stored with; the language chosen on
    // the hub applies only to a new game. The bean goes to the game screen and is not released
    // here.
    if (!guardada.empty())
        partida->deserialize(guardada.c_str());
    else
        partida->setString("idioma", BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL) == "es" ? "es" : "en");
    irA(Pantallas::partida(partida));
}

void PantallaPrincipal::cambiarSonido() {
    // The new state is worked out once at the top, because sonidoActivo() reads the stored value,
    // which changes only at the end of this method.
    const bool activo = !sonidoActivo();
    volumenSonido(activo);
    if (btSonido) btSonido->setTexture(activo ? "sonido_on.png" : "sonido_off.png");
    if (activo)
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    else
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SONIDO);
}

void PantallaPrincipal::elegirIdioma(const char* idioma) {
    // Saved first, since pintarIdioma() takes the choice from storage and not from an argument.
    BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, idioma);
    pintarIdioma();
}

void PantallaPrincipal::teclaAtras() {
    eng::log("listenerKB hayPopup %s hayCargando %s !dejamosPulsarPartida %s hayPopupLobby %s",
             hayPopup ? "true" : "false", hayCargando ? "true" : "false", "true", haylobby ? "true" : "false");
    // While a spinner or the lobby popup is up the key does nothing, so a wait cannot be left half
    // way. After that, a popup is closed as if cancelled, and only a bare hub quits the
    // application.
    if (hayCargando || haylobby) return;
    if (!hayPopup) {
        eng::log("adios");
        if (LoadBalancingListener* lbl = sesion()) lbl->leave();
        eng::Device::quit();
        return;
    }
    eng::log("else");
    PublicidadAdmob::ponerVisibleBanner();
    cerrarComoCancelar();
}

void PantallaPrincipal::cerrarComoCancelar() { cerrarPopup(CODIGO_CANCELAR); }

void PantallaPrincipal::onSalir() {
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_REFRESCAR);
    volverA(Pantallas::entrada());
}

// ------------------------------------------------------------------ server switches

void PantallaPrincipal::ordenPublicidad() {
    // A local bean is enough, because only its serialized text is handed to the request.
    Usuario pide;
    pide.setString("accion", Constantes::ACCION_ORDEN_PUBLICIDAD);
    pide.setString("idioma", eng::Device::language());
    HacerPeticion::peticion(pide.serialize(), {this, &PantallaPrincipal::recibirOrdenPublicidad});
}

void PantallaPrincipal::recibirOrdenPublicidad(eng::HttpClient*, eng::HttpResponse* response) {
    if (respuestaPublicidad) respuestaPublicidad->release();
    respuestaPublicidad = new Usuario();
    std::string error;
    // A failure of any kind changes nothing: the switches stay as they were.
    if (!recibirRespuesta(response, *respuestaPublicidad, error, false)) {
        eng::log("orden_publicidad: %s", error.c_str());
        return;
    }
    if (respuestaPublicidad->has("ordenPublicidad") && *respuestaPublicidad->getString("ordenPublicidad"))
        Constantes::ORDEN_PUBLICIDAD = respuestaPublicidad->getString("ordenPublicidad");
    Constantes::USAR_AUTOMATA = respuestaPublicidad->getAutomata();
    const int juegos = respuestaPublicidad->getCountOtrosJuegos();
    for (int i = 0; i < juegos; ++i) {
        OtrosJuegos* juego = respuestaPublicidad->getOtrosJuegos(i);
        if (!juego) continue;
        if (juego->popUP != 0 && !BDLocal::getBoolForKey(BDLocal::claveDescargarJuego(juego->key).c_str())) {
            eng::log("muestra ventana juego %d", juego->key);
            mostrarVentanaJuegoNuevo(juego);
        }
        juego->release();
    }
}

void PantallaPrincipal::mostrarVentanaJuegoNuevo(OtrosJuegos* juego) {
    if (!juego || hayPopup) return;
    BDLocal::setTrueForKey(BDLocal::claveDescargarJuego(juego->key).c_str());
    eng::log("hayPopup = true 2");
    eng::Layer* capa = abrirPopup(ALFA_PROMOCION, false);
    if (!capa) return;
    // The accept button keeps its own copy of the address: the game bean goes with the
    // answer that brought it, long before the player taps.
    const std::string url = juego->urlAndroid;
    ponerElementos(capa, {
        Elemento::texto("atencion", 240, 750, 50).fuente(FUENTE_TITULO).color(colores::blanco),
        Elemento::texto(textoJuego(*juego), 240, 520, 26)
            .fuente(FUENTE_NEGRITA)
            .caja(420, 300)
            .centrado()
            .color(colores::blanco),
        Elemento::imagen("bt_verde.png", 130, 200).cierra(CODIGO_CANCELAR, [url] { Utilidades::abrirDireccionWeb(url); }),
        Elemento::texto("aceptar", 130, 205, 30).fuente(FUENTE_NEGRITA).color(colores::blanco),
        Elemento::imagen("bt_rojo.png", 350, 200).cierra(CODIGO_CANCELAR),
        Elemento::texto("cancelar", 350, 205, 30).fuente(FUENTE_NEGRITA).color(colores::blanco),
    });
    ImagenFB* imagen = ImagenFB::crear("user.jpg");
    imagen->setPosition(240, 400);
    capa->addChild(imagen);
    imagen->cargar(juego->imagen, true, juego->imagen);
    eng::log("pone imagen %s", juego->imagen.c_str());
}

// ------------------------------------------------------------------ foreground

void PantallaPrincipal::mirarNotificacion(eng::Scene*) {
    eng::log("PantallaPrincipal::mirarNotificacion");
    // The invitation question and the rate prompt are popups too, so returning to the foreground
    // does not start a search underneath them.
    if (hayPopup) return;
    // The player waits for a friend, or accepted an invitation: that room is the player's.
    if (dueloEnCurso()) {
        eng::log("PantallaPrincipal: partida con amigo en curso; no se busca");
        return;
    }
    conectarPhoton();
}
