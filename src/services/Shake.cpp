/*
 * Moves the target to a fresh random position at each step, whatever the progress, and on stop
 * restores the position saved at the start.
 */
#include "services/Shake.h"

#include "eng/device.h"

float fgRangeRand(float min, float max) {
    return min + (max - min) * eng::Random::unit(eng::Random::Stream::Effects);
}

Shake* Shake::create(float duracion, float fuerza) {
    auto* accion = new Shake();
    accion->initWithDuration(duracion);
    accion->strengthX = fuerza;
    accion->strengthY = fuerza;
    accion->autorelease();
    return accion;
}

Shake::~Shake() = default;

void Shake::startWithTarget(eng::Node* target) {
    eng::ActionInterval::startWithTarget(target);
    if (!target) return;
    initialX = target->getPositionX();
    initialY = target->getPositionY();
}

void Shake::update(float /*progreso*/) {
    if (!target_) return;
    // With a strength of 5, a draw of 0.25 gives -5 + 10 * 0.25 = -2.5.
    float x = fgRangeRand(-strengthX, strengthX);
    float y = fgRangeRand(-strengthY, strengthY);
    target_->setPosition(x, y);
}

void Shake::stop() {
    // Restored before the base class stops, while target_ is still at hand.
    if (target_) target_->setPosition(initialX, initialY);
    eng::ActionInterval::stop();
}
