/*
 * Turns presses, drags, releases and keys into engine events or edit box calls. A press goes
 * either to the front edit box under it or to the event dispatcher, and pulsado_ records that the
 * dispatcher has a touch still open. Text and editing keys look up the box with the open keyboard
 * afresh on each call, so no box pointer is kept between calls.
 */
#include "entrada.h"

#include <vector>

#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/event.h"
#include "eng/scene.h"

namespace {

constexpr int kToque = 1;

// The edit boxes the player can reach in the running scene, back to front.
std::vector<eng::EditBox*> cajasEnPantalla() {
    std::vector<eng::EditBox*> cajas;
    eng::Scene* escena = eng::Director::instance().getRunningScene();
    // During a transition no box is reachable, so typed text is dropped and a press goes to the
    // dispatcher.
    if (!escena || eng::Director::instance().isInTransition()) return cajas;
    escena->visitInDrawOrder([&](eng::Node* n) {
        if (auto* c = dynamic_cast<eng::EditBox*>(n); c && c->isRunning() && c->isVisibleInTree()) cajas.push_back(c);
    });
    return cajas;
}

eng::EventDispatcher& eventos() { return *eng::Director::instance().getEventDispatcher(); }

}  // namespace

eng::Size Entrada::diseno() {
    eng::Size d = eng::Director::instance().getDesignResolutionSize();
    // The negated tests also catch NaN, which a plain <= 0 would let through.
    if (!(d.width > 0) || !(d.height > 0)) d = eng::Size(480, 800);
    return d;
}

eng::EditBox* Entrada::cajaConTeclado() {
    const std::vector<eng::EditBox*> cajas = cajasEnPantalla();
    for (auto it = cajas.rbegin(); it != cajas.rend(); ++it)
        if ((*it)->isKeyboardOpen()) return *it;
    return nullptr;
}

void Entrada::pulsar(const eng::Vec2& p) {
    const eng::Size d = diseno();
    // The edges count as inside: on a 480 wide canvas x = 480 passes and 480.5 does not.
    if (p.x < 0 || p.y < 0 || p.x > d.width || p.y > d.height) return;
    if (pulsado_) cancelar();
    const std::vector<eng::EditBox*> cajas = cajasEnPantalla();
    eng::EditBox* tocada = nullptr;
    for (auto it = cajas.rbegin(); it != cajas.rend() && !tocada; ++it)
        if ((*it)->getWorldBoundingBox().containsPoint(p)) tocada = *it;
    for (eng::EditBox* c : cajas)
        if (c != tocada) c->closeKeyboard();
    if (tocada) {
        tocada->openKeyboard();
        // pulsado_ stays false, so the drags and release that follow are ignored.
        return;
    }
    pulsado_ = true;
    eventos().touchBegan(kToque, p);
}

void Entrada::arrastrar(const eng::Vec2& p) {
    if (pulsado_) eventos().touchMoved(kToque, p);
}

void Entrada::soltar(const eng::Vec2& p) {
    if (!pulsado_) return;
    // Cleared before dispatching, so a handler that calls cancelar() cannot end the same touch
    // twice.
    pulsado_ = false;
    eventos().touchEnded(kToque, p);
}

void Entrada::cancelar() {
    if (!pulsado_) return;
    pulsado_ = false;
    eventos().touchCancelled(kToque, eng::Vec2());
}

void Entrada::atras() {
    // On a phone the back key first closes the keyboard.
    if (eng::EditBox* caja = cajaConTeclado()) {
        caja->closeKeyboard();
        return;
    }
    eventos().keyPressed(eng::KeyCode::BACK);
    eventos().keyReleased(eng::KeyCode::BACK);
}

void Entrada::escribir(const std::string& utf8) {
    if (eng::EditBox* caja = cajaConTeclado()) caja->typeText(utf8);
}

void Entrada::borrar() {
    if (eng::EditBox* caja = cajaConTeclado()) caja->deleteBackward();
}

void Entrada::intro() {
    if (eng::EditBox* caja = cajaConTeclado()) caja->pressReturn();
}
