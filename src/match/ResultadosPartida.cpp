// The ladder's results: the win animation and the count-up of its prize, the elimination
// and ten-wins screens with their buttons and sharing, and the full-screen ad after them,
// during which the ladder takes no touches.
#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "eng/value.h"
#include "match/PantallaPartida.h"
#include "model/Constantes.h"
#include "model/PartidaLive.h"
#include "platform/java_bridge.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"
#include "services/PublicidadAdmob.h"
#include "services/Shake.h"
#include "services/Sonidos.h"
#include "services/Utilidades.h"

namespace {

const char* const kFuente = "RobotoCondensed-Regular.ttf";
const char* const kFuenteNegrita = "RobotoCondensed-Bold.ttf";
constexpr int kFramesEliminado = 15;
constexpr float kRetrasoFrame = 0.04f;

// Read afresh from local storage on each call, so a comparison uses the id stored at that moment.
int idPropio() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }

eng::FiniteTimeAction* despues(float segundos, eng::FiniteTimeAction* a) {
    return eng::Sequence::create(eng::DelayTime::create(segundos), a);
}

eng::FiniteTimeAction* llamar(float segundos, std::function<void()> f) {
    return despues(segundos, eng::CallFunc::create(std::move(f)));
}

eng::FiniteTimeAction* pop(float retraso) {
    return eng::Sequence::create(eng::DelayTime::create(retraso), eng::ScaleTo::create(0.2f, 1.2f),
                                 eng::ScaleTo::create(0.1f, 1.0f));
}

// The end buttons wait at this same height of 250, one on each side of the screen, so the move is
// purely horizontal. It runs from 1.3 s to 1.5 s.
eng::FiniteTimeAction* entrar(float x) {
    return despues(1.3f, eng::EaseBackOut::create(eng::MoveTo::create(0.2f, eng::Vec2(x, 250))));
}

// The count-up's step for each prize; a value that is none of the five counts in steps of
// 5, so no prize ever stalls it.
int pasoDe(int puntos) {
    // The larger steps keep the big prizes about as long as the small ones: 1000 takes 91 calls of
    // sumarPuntos, 2000 takes 96 and 5000 takes 99. As these three steps end in 1, the last digit
    // changes on each full step.
    switch (puntos) {
        case 1000:
            return 11;
        case 2000:
            return 21;
        case 5000:
            return 51;
        default:
            return 5;
    }
}

}  // namespace

// The count must exceed the limit, not just reach it. It is put back in resetearPubliCompleta,
// after an ad was shown, so an ad that failed to load is still due at the next result.
bool PantallaPartida::publicidadDebida() {
    return !PublicidadAdmob::esAddFree() && BDLocal::obtenerPubliCompleta() > PublicidadAdmob::NUM_VECES_PUBLI;
}

// Both result screens hang their pictures on this layer, so it has to exist before anything else
// of theirs is built.
void PantallaPartida::crearCapaFin() {
    capaFin = eng::LayerColor::create(eng::Color4B(0, 0, 0, 155), visibleSize.width, visibleSize.height);
    addChild(capaFin, 10);
}

// ------------------------------------------------------------------ the win

void PantallaPartida::mostrarOponenteGanado(std::string nombre, int puntos, int) {
    // No marker reacts until the result, and the ad after it, are over.
    dejamosPulsarPartida = false;
    crearCapaFin();
    eng::Sprite* grande = Utilidades::createImgDePlist("eliminado_oponente_1.png");
    grande->setPosition(240, 400);
    grande->setScale(4);
    capaFin->addChild(grande);
    grande->runAction(eng::Sequence::create(eng::ScaleTo::create(0.3f, 1), eng::DelayTime::create(0.9f),
                                            eng::Hide::create(), eng::DelayTime::create(0.6f), eng::Show::create()));
    eng::LayerColor* capa = capaFin;
    // The frames run while the big sprite is hidden (1.2 s to 1.8 s), never over it.
    runAction(eng::Sequence::create(eng::DelayTime::create(0.3f), Shake::create(0.3f, 2), eng::DelayTime::create(0.6f),
                                    eng::CallFunc::create([this, capa, grande]() { animacionEliminado(capa, grande); })));

    eng::Sprite* marco = eng::Sprite::create("marco.png");
    marco->setPosition(240, 550);
    marco->setScale(4);
    marco->setVisible(false);
    eng::Label* lblNombre = eng::Label::createWithSystemFont(nombre, kFuente, 30);
    lblNombre->setColor(colores::blanco);
    lblNombre->enableShadow(eng::Color4B::BLACK, eng::Size(2, -2));
    lblNombre->setPosition(175, 55);
    marco->addChild(lblNombre);
    capaFin->addChild(marco);
    marco->runAction(despues(0.3f, eng::Sequence::create(eng::Show::create(), eng::ScaleTo::create(0.3f, 1))));
    runAction(llamar(0.6f, [this]() { runAction(Shake::create(0.3f, 2)); }));

    eng::Sprite* premio = Utilidades::createImgDePlist("puntos_anim.png");
    premio->setPosition(240, 250);
    premio->setScale(8);
    premio->setVisible(false);
    eng::Label* lblPremio = eng::Label::createWithSystemFont(std::to_string(puntos), kFuenteNegrita, 40,
                                                             eng::Size(480, 100), eng::TextHAlignment::CENTER,
                                                             eng::TextVAlignment::CENTER);
    lblPremio->setColor(colores::negro);
    lblPremio->setPosition(120, 40);
    premio->addChild(lblPremio);
    capaFin->addChild(premio);
    premio->runAction(despues(0.6f, eng::Sequence::create(eng::Show::create(), eng::ScaleTo::create(0.3f, 1))));
    runAction(llamar(0.9f, [this]() { runAction(Shake::create(0.3f, 2)); }));

    runAction(llamar(3.0f, [this]() { iniciarSumarPuntos(); }));

    if (datosPartidaLive->numGanados < NUM_TRAMPILLAS) {
        capaFin->runAction(llamar(3.0f, [this]() {
            capaFin->removeFromParentAndCleanup(true);
            capaFin = nullptr;
        }));
        return;
    }
    for (eng::Node* n : {static_cast<eng::Node*>(marco), static_cast<eng::Node*>(premio),
                         static_cast<eng::Node*>(grande)})
        n->runAction(despues(5.0f, eng::Sequence::create(eng::FadeOut::create(0.2f), eng::RemoveSelf::create())));
    crearBotonesFin(false);
}

// The frames follow the winner held in the match record, not the method that called: the victory
// set plays only if that winner is the locally stored user id.
void PantallaPartida::animacionEliminado(eng::LayerColor* capa, eng::Sprite* sprite) {
    if (!capa || !sprite) return;
    const bool gane = datosPartidaLive->getGanador() == idPropio();
    const std::string nombre = gane ? "eliminado_oponente" : "eliminado_yo";
    Utilidades::mostrarAnimacion(capa, nombre, eng::Vec2(240, 400), kFramesEliminado, kRetrasoFrame, 1);
    // The frame is swapped at once, not when the animation ends. The suffix is the number of the
    // last frame and has to change together with kFramesEliminado.
    sprite->setSpriteFrame(nombre + "_15.png");
}

// ------------------------------------------------------------------ the count-up

void PantallaPartida::iniciarSumarPuntos() {
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR);
    // The count starts from the total without the prize. puntosTotal itself is left alone here,
    // since sumarPuntos derives its target from it on each call.
    puntosContador = puntosTotal;
    schedule(&PantallaPartida::sumarPuntos, 0);
    if (datosPartidaLive->numGanados >= NUM_TRAMPILLAS) {
        Sonidos::sonarPartida10Ganada();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "");
        mostrarCohetes();
    }
}

// The step is fixed per call and ignores the elapsed time. From a total of 3000 with a prize of
// 1000, 90 calls reach 3990, the next gives 4001, and the label is set to the target of 4000.
void PantallaPartida::sumarPuntos(float) {
    const int objetivo = puntosTotal + puntosPremio;
    puntosContador += pasoDe(puntosPremio);
    // Landing exactly on the target does not end the count. A prize of 500 in steps of 5 gets
    // there on call 100 and finishes on call 101, which is cut back to the target.
    const bool fin = puntosContador > objetivo;
    if (fin) puntosContador = objetivo;
    if (lblPuntos) lblPuntos->setString(std::to_string(puntosContador));
    if (!fin) return;
    // Stopped before finCuenta, so that the end of the count is handled once.
    unschedule(&PantallaPartida::sumarPuntos);
    finCuenta();
}

void PantallaPartida::finCuenta() {
    if (datosPartidaLive->numGanados >= NUM_TRAMPILLAS) {
        diezGanadas();
        return;
    }
    if (publicidadDebida()) {
        // Below ten wins there are no end buttons to present first, so the ad follows almost at
        // once.
        programarPublicidad(0.1f, 1.0f);
        return;
    }
    dejamosPulsarPartida = true;
}

void PantallaPartida::diezGanadas() {
    // The layer is still there only because mostrarOponenteGanado keeps it when the ten wins are
    // reached.
    if (!capaFin) return;
    eng::Sprite* trofeo = eng::Sprite::create("ico_ten_win.png");
    trofeo->setPosition(240, 450);
    trofeo->setScale(0);
    capaFin->addChild(trofeo);
    trofeo->runAction(pop(1.0f));
    if (btCompartir) btCompartir->runAction(pop(1.4f));
    if (btNuevaPartida) btNuevaPartida->runAction(entrar(340));
    if (btSalir) btSalir->runAction(entrar(140));
    // The trophy and the buttons have settled by 1.7 s, well before an ad comes up at 3.0 s.
    // Without one, the buttons answer at once, even while they are still moving.
    if (publicidadDebida())
        programarPublicidad(3.0f, 4.0f);
    else
        dejamosPulsarPartida = true;
}

// ------------------------------------------------------------------ the elimination

void PantallaPartida::mostrarEliminado() {
    dejamosPulsarPartida = false;
    crearCapaFin();
    eng::Sprite* grande = Utilidades::createImgDePlist("eliminado_yo_1.png");
    grande->setPosition(240, 400);
    grande->setScale(4);
    capaFin->addChild(grande);
    grande->runAction(eng::Sequence::create(eng::ScaleTo::create(0.3f, 1), eng::DelayTime::create(0.3f),
                                            eng::Hide::create(), eng::DelayTime::create(0.6f), eng::Show::create()));
    eng::LayerColor* capa = capaFin;
    // The frames run while the big sprite is hidden (0.6 s to 1.2 s), never over it.
    runAction(eng::Sequence::create(eng::DelayTime::create(0.3f), Shake::create(0.3f, 2),
                                    eng::CallFunc::create([this, capa, grande]() { animacionEliminado(capa, grande); })));
    crearBotonesFin(true);
    btCompartir->runAction(pop(1.6f));
    btNuevaPartida->runAction(entrar(340));
    btSalir->runAction(eng::Sequence::create(eng::DelayTime::create(1.3f), eng::Show::create(),
                                             eng::EaseBackOut::create(eng::MoveTo::create(0.2f, eng::Vec2(140, 250)))));
    if (publicidadDebida())
        programarPublicidad(2.0f, 2.5f);
    else
        dejamosPulsarPartida = true;
}

// ------------------------------------------------------------------ end buttons

void PantallaPartida::crearBotonesFin(bool salirOculto) {
    // capaFin must already exist. The share button starts at scale 0 and the other two start
    // beyond the edges of the 480-wide design space, at x 580 and -100, so the caller has to bring
    // all three in.
    btCompartir = eng::Sprite::create("bt_share.png");
    btCompartir->setPosition(240, 50);
    btCompartir->setScale(0);
    capaFin->addChild(btCompartir);

    btNuevaPartida = eng::Sprite::create("bt_verde.png");
    btNuevaPartida->setPosition(580, 250);
    eng::Label* lblNueva = eng::Label::createWithSystemFont(Utilidades::obtenerCadenaIdioma("nueva_partida"), kFuente,
                                                            26, eng::Size::ZERO, eng::TextHAlignment::CENTER);
    lblNueva->enableShadow(eng::Color4B::BLACK, eng::Size(2, -2));
    lblNueva->setPosition(btNuevaPartida->getContentSize().width / 2, 35);
    btNuevaPartida->addChild(lblNueva);
    capaFin->addChild(btNuevaPartida);

    btSalir = eng::Sprite::create("bt_rojo.png");
    btSalir->setPosition(-100, 250);
    // A caller that passes true must show the button itself; diezGanadas only moves it, so its
    // button has to be created visible.
    btSalir->setVisible(!salirOculto);
    eng::Label* lblSalir = eng::Label::createWithSystemFont(Utilidades::obtenerCadenaIdioma("salir"), kFuente, 26,
                                                            eng::Size::ZERO, eng::TextHAlignment::CENTER);
    lblSalir->enableShadow(eng::Color4B::BLACK, eng::Size(2, -2));
    const eng::Size& t = btSalir->getContentSize();
    lblSalir->setPosition(t.width / 2, t.height / 2 + 5);
    btSalir->addChild(lblSalir);
    capaFin->addChild(btSalir, 5);

    auto* l = eng::EventListenerTouchOneByOne::create();
    // Each button is registered with its own copy of the listener, and toqueBotonFin tells them
    // apart by the event's target. A touch it accepts is not handed on to the listeners below.
    l->setSwallowTouches(true);
    l->onTouchBegan = [this](eng::Touch* toque, eng::Event* e) { return toqueBotonFin(toque, e); };
    eng::EventDispatcher* d = getEventDispatcher();
    d->addEventListenerWithSceneGraphPriority(l, btNuevaPartida);
    d->addEventListenerWithSceneGraphPriority(l->clone(), btCompartir);
    d->addEventListenerWithSceneGraphPriority(l->clone(), btSalir);
}

bool PantallaPartida::toqueBotonFin(eng::Touch* toque, eng::Event* evento) {
    eng::log("listenerBt hayPopup %s hayCargando %s haylobby %s", hayPopup ? "SI" : "NO", hayCargando ? "SI" : "NO",
             haylobby ? "SI" : "NO");
    // Returning false lets the touch go on to other listeners. The buttons exist before they may
    // be used, and dejamosPulsarPartida holds them back until the count-up or the ad is over.
    if (hayPopup || hayCargando || haylobby || !dejamosPulsarPartida) return false;
    eng::Node* nodo = evento->getCurrentTarget();
    if (!tocaNodo(toque, nodo)) return false;
    if (nodo == btNuevaPartida) {
        irANuevaEscalera();
    } else if (nodo == btSalir) {
        volverA(Pantallas::principal());
    } else if (nodo == btCompartir) {
        // With a Facebook id stored, the result layer is hidden before the sharing starts, and
        // compartidoCorrecto shows it again. Without an id it stays in view.
        if (!BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB).empty() && capaFin) capaFin->setVisible(false);
        compartirPantalla(this, eng::Vec2(240, 730), 0.8f);
    }
    return true;
}

void PantallaPartida::compartidoCorrecto(eng::Ref* nodo, const eng::Value& valor) {
    if (!valor.isNull() && capaFin) capaFin->setVisible(true);
    // The qualified name calls the version in Alertas; a plain call would come straight back here.
    Alertas::compartidoCorrecto(nodo, valor);
}

// ------------------------------------------------------------------ the full-screen ad

void PantallaPartida::programarPublicidad(float retrasoAnuncio, float retrasoPulsar) {
    eng::log("mostramos publicidad");
    // The second delay must be the longer one, since dejarPulsarPartida takes away the loading
    // cover the ad puts up. With 3.0 and 4.0 the cover stays one second at most, whether or not
    // the ad has answered.
    dejamosPulsarPartida = false;
    runAction(llamar(retrasoAnuncio, [this]() { ponerPublicidadCompleta(this); }));
    runAction(llamar(retrasoPulsar, [this]() { dejarPulsarPartida(this); }));
}

void PantallaPartida::ponerPublicidadCompleta(eng::Node*) {
    mostrarCargando();
    // Callbacks left from an earlier ad go first, so one answer is not handled twice. The new ones
    // are registered before the ad is requested, so that even an immediate answer finds them.
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_PUBLI);
    platform::JavaBridge::addCallback(MensajesJava::GRUPO_PUBLI, MensajesJava::RESPUESTA_PUBLI_MOSTRADA, this,
                                      [this](eng::Ref* n, const eng::Value& v) { resetearPubliCompleta(n, v); });
    platform::JavaBridge::addCallback(MensajesJava::GRUPO_PUBLI, MensajesJava::RESPUESTA_PUBLI_NO_CARGADA, this,
                                      [this](eng::Ref* n, const eng::Value& v) { publicidadNoCargada(n, v); });
    eng::log("mostramos publicidad");
    MensajesJava::mostrarPublicidadCompleta(Constantes::ORDEN_PUBLICIDAD);
}

// The timed way out of the wait. It leaves the ad's callbacks in place, so a later answer still
// reaches trasPublicidad.
void PantallaPartida::dejarPulsarPartida(eng::Node*) {
    ocultarCargando();
    eng::log("PantallaPartida::dejarPulsarPartida");
    dejamosPulsarPartida = true;
}

void PantallaPartida::resetearPubliCompleta(eng::Ref*, const eng::Value&) {
    eng::log("resetearPubliCompleta");
    // Only an ad that was really shown restarts the count; publicidadNoCargada leaves it as it is.
    BDLocal::resetearPubliCompleta();
    trasPublicidad(true);
}

void PantallaPartida::publicidadNoCargada(eng::Ref*, const eng::Value&) {
    eng::log("publicidadNoCargada");
    trasPublicidad(false);
}

// Shown or not, the ad ends the same way. Touches may already be back through the timer, and
// setting them again does no harm, but conectarPhoton is reached only through an answer.
void PantallaPartida::trasPublicidad(bool) {
    dejamosPulsarPartida = true;
    ocultarCargando();
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_PUBLI);
    conectarPhoton();
}
