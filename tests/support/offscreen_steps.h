#pragma once
// Steps shared by the programs that draw the game offscreen in virtual time (the docs'
// pictures, the window test's references): frames of 1/60 s, and the screen on show.
#include "eng/director.h"
#include "eng/scene.h"
#include "ui/Alertas.h"

namespace offscreen {

constexpr double kPaso = 1.0 / 60;

// Runs `segundos` of frames of kPaso.
inline void avanzar(double segundos) {
    for (double t = 0; t < segundos; t += kPaso) eng::Director::instance().mainLoop(kPaso);
}

// The game screen that the running scene holds, or null.
inline Alertas* pantallaEnCurso() {
    if (eng::Scene* escena = eng::Director::instance().getRunningScene())
        for (eng::Node* hijo : escena->getChildren())
            if (auto* a = dynamic_cast<Alertas*>(hijo)) return a;
    return nullptr;
}

}  // namespace offscreen
