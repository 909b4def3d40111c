#pragma once
// The game's screen shake: an interval action that, at every step, puts its target at a
// random place within `strengthX` / `strengthY` points of the origin on each axis, and
// puts it back where it stood when the action stops. The shaken nodes are screen layers
// standing at the origin, so the position is set, not added.
//
// The draws come from the effects stream of the engine's seedable random source, so tests
// can pin them and a shake never changes a draw of the game's rules.
#include "eng/actions.h"

class Shake : public eng::ActionInterval {
public:
    // A shake of `duracion` seconds with the same strength on both axes (autoreleased).
    static Shake* create(float duracion, float fuerza);

    void startWithTarget(eng::Node* target) override;
    void stop() override;
    void update(float progreso) override;
    // A shake is neither copied nor reversed.
    Shake* clone() const override { return nullptr; }
    Shake* reverse() const override { return nullptr; }

    ~Shake() override;

    float initialX = 0;
    float initialY = 0;
    float strengthX = 0;
    float strengthY = 0;

protected:
    Shake() = default;
};

// min + (max - min) * a uniform draw in [0, 1) of the random source's effects stream.
float fgRangeRand(float min, float max);
