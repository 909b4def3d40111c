/*
 * Builds the result layer of a duel over the board and runs its buttons, sharing and full-screen
 * ad. mostrar stores the callbacks, creates the layer and gives each button a touch listener
 * ending in toque, which picks the callback by comparing the touched node with the stored
 * pointers. When an ad is due, mostrar lowers the board's touch flag and queues two timed actions
 * on the layer, one to ask for the ad and one to raise the flag. Either Java answer hides the
 * spinner and drops the callback group, but only the "shown" answer resets the ad counter.
 */
#include "match/FinDueloAmigo.h"

#include "eng/actions.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "eng/value.h"
#include "platform/java_bridge.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"
#include "services/PublicidadAdmob.h"
#include "services/Sonidos.h"
#include "ui/Alertas.h"
#include "ui/Elemento.h"

namespace {

const char* siNo(bool b) { return b ? "SI" : "NO"; }

// A pop from nothing: to 1.2 in 0.2 s, then to 1 in 0.1 s.
eng::Action* aparecer(float retraso) {
    return eng::Sequence::create(eng::DelayTime::create(retraso), eng::ScaleTo::create(0.2f, 1.2f),
                                 eng::ScaleTo::create(0.1f, 1.0f));
}

}  // namespace

FinDueloAmigo::FinDueloAmigo(Alertas& pantalla, bool& dejamosPulsar)
    : pantalla_(pantalla), dejamosPulsar_(dejamosPulsar) {}

bool FinDueloAmigo::publicidadDebida() {
    // The comparison is strict: a counter equal to NUM_VECES_PUBLI is not yet due, one more is.
    // The preload and mostrar share this test, so they agree while the counter stays unchanged.
    return !PublicidadAdmob::esAddFree() && BDLocal::obtenerPubliCompleta() > PublicidadAdmob::NUM_VECES_PUBLI;
}

void FinDueloAmigo::precargarPublicidad() {
    if (!publicidadDebida()) return;
    eng::log("cargamos publicidad");
    MensajesJava::cargarPublicidadCompleta(Constantes::ORDEN_PUBLICIDAD);
}

// The direction of the slide also chooses the field: 600 to 340 moves left and fills revancha_,
// -100 to 140 moves right and fills salir_. Another button made here would overwrite one of them.
void FinDueloAmigo::ponerBoton(const char* imagen, float xDesde, float xHasta, const char* clave) {
    eng::Sprite* boton = eng::Sprite::create(imagen);
    boton->setPosition(xDesde, 130);
    capa_->addChild(boton, 5);
    eng::Node* etiqueta = Elemento::texto(clave, 0, 0, 26).sombra().crear();
    etiqueta->setPosition(boton->getContentSize().width / 2, boton->getContentSize().height / 2 + 5);
    // As a child of the button, the label is placed in the button's own coordinates and slides in
    // with it.
    boton->addChild(etiqueta);
    boton->runAction(eng::Sequence::create(
        eng::DelayTime::create(RETRASO_BOTONES),
        eng::EaseBackOut::create(eng::MoveTo::create(0.2f, eng::Vec2(xHasta, 130)))));
    (xDesde > xHasta ? revancha_ : salir_) = boton;
}

eng::LayerColor* FinDueloAmigo::mostrar(bool ganado, Acciones acciones) {
    eng::log("PantallaTablero::animacionFin()");
    acciones_ = std::move(acciones);
    const eng::Size visible = eng::Director::instance().getVisibleSize();
    capa_ = eng::LayerColor::create(eng::Color4B(0, 0, 0, 155), visible.width, visible.height);
    pantalla_.addChild(capa_, Z_CAPA);

    ponerBoton("bt_verde.png", 600, 340, "revancha");
    ponerBoton("bt_rojo.png", -100, 140, "salir");

    eng::Sprite* compartir = eng::Sprite::create("bt_share.png");
    compartir->setPosition(240, 50);
    // Starts at nothing so the button stays unseen through its 0.6 s delay; it is at full size at
    // 0.9 s. The other two finish sliding at 0.4 + 0.2 = 0.6 s, just as this one starts.
    compartir->setScale(0);
    capa_->addChild(compartir);
    compartir->runAction(aparecer(RETRASO_COMPARTIR));
    compartir_ = compartir;

    eng::Sprite* panel = eng::Sprite::create(ganado ? "hasganado.png" : "hasperdido.png");
    if (ganado)
        Sonidos::sonarPartidaGanada();
    else
        Sonidos::sonarPartidaPerdida();
    panel->setPosition(240, 400);
    panel->setScale(0);
    capa_->addChild(panel);
    panel->runAction(aparecer(0));

    eng::log("BDLocal::obtenerPubliCompleta() %d", BDLocal::obtenerPubliCompleta());
    if (publicidadDebida()) {
        eng::log("mostramos publicidad");
        // Lowered before the listeners exist, so no early tap gets through. The timer raises it at
        // 4 s even if Java never answers, 1 s after the ad is asked for.
        dejamosPulsar_ = false;
        bool* pulsar = &dejamosPulsar_;
        capa_->runAction(eng::Sequence::create(eng::DelayTime::create(BLOQUEO_PUBLICIDAD),
                                               eng::CallFunc::create([pulsar]() { *pulsar = true; })));
        capa_->runAction(eng::Sequence::create(eng::DelayTime::create(RETRASO_PUBLICIDAD),
                                               eng::CallFunc::create([this]() { ponerPublicidadCompleta(); })));
    }

    eng::EventListenerTouchOneByOne* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return toque(t, e); };
    // Each button gets its own clone, so toque can tell from the event's current target which one
    // was hit.
    for (eng::Node* boton : {revancha_, salir_, compartir_})
        capa_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener->clone(), boton);
    return capa_;
}

bool FinDueloAmigo::toque(eng::Touch* t, eng::Event* evento) {
    eng::log("listenerBt hayPopup %s hayCargando %s haylobby %s", siNo(pantalla_.hayPopup), siNo(pantalla_.hayCargando),
             siNo(pantalla_.haylobby));
    // Any one of these blocks the tap, and the callback is not reached.
    if (pantalla_.hayPopup || pantalla_.hayCargando || pantalla_.haylobby || !dejamosPulsar_) return false;
    eng::Node* boton = evento->getCurrentTarget();
    if (!boton || !Alertas::tocaNodo(t, boton)) return false;
    const std::function<void()>& accion =
        boton == revancha_ ? acciones_.revancha : (boton == salir_ ? acciones_.salir : acciones_.compartir);
    // Calling an empty std::function would throw, so a callback left unset makes the button do
    // nothing, though the touch is still claimed.
    if (accion) accion();
    return true;
}

void FinDueloAmigo::compartir() {
    if (!BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB).empty() && capa_) capa_->setVisible(false);
    pantalla_.compartirPantalla(&pantalla_, eng::Vec2(240, 730), 0.8f);
}

void FinDueloAmigo::compartido(eng::Ref* nodo, const eng::Value& valor) {
    // The qualified name runs the Alertas version itself, even if the board overrides it.
    pantalla_.Alertas::compartidoCorrecto(nodo, valor);
    if (!valor.isNull() && capa_) capa_->setVisible(true);
}

void FinDueloAmigo::ponerPublicidadCompleta() {
    pantalla_.mostrarCargando();
    // Old callbacks go first so that a repeated request does not leave two sets, and the new ones
    // are in place before the ad is asked for, ready for a quick answer.
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_PUBLI);
    platform::JavaBridge::addCallback(MensajesJava::GRUPO_PUBLI, MensajesJava::RESPUESTA_PUBLI_MOSTRADA, &pantalla_,
                                      [this](eng::Ref*, const eng::Value&) { resetearPubliCompleta(); });
    platform::JavaBridge::addCallback(MensajesJava::GRUPO_PUBLI, MensajesJava::RESPUESTA_PUBLI_NO_CARGADA, &pantalla_,
                                      [this](eng::Ref*, const eng::Value&) { publicidadNoCargada(); });
    eng::log("mostramos publicidad");
    MensajesJava::mostrarPublicidadCompleta(Constantes::ORDEN_PUBLICIDAD);
}

void FinDueloAmigo::resetearPubliCompleta() {
    pantalla_.ocultarCargando();
    eng::log("resetearPubliCompleta");
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_PUBLI);
    BDLocal::resetearPubliCompleta();
}

void FinDueloAmigo::publicidadNoCargada() {
    // No ad will cover the board, so touches return at once instead of waiting for the timer.
    dejamosPulsar_ = true;
    pantalla_.ocultarCargando();
    eng::log("publicidadNoCargada");
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_PUBLI);
}
