// The background and foreground calls into the screen on show. Every screen but the
// splash derives from the common screen base, which answers them (the base's
// foreGround when the application goes to the background, mirarNotificacion when it
// comes back); this file is where that base is reached from the start-up code.
#include "app/AppDelegate.h"
#include "eng/log.h"
#include "ui/PantallaBase.h"

void avisarPantallaAlFondo(eng::Node* pantalla, eng::Scene* escena) {
    if (auto* base = dynamic_cast<PantallaBase*>(pantalla)) {
        eng::log("mira notificacion");
        base->foreGround(escena);
    }
}

void avisarPantallaAlVolver(eng::Node* pantalla, eng::Scene* escena) {
    if (auto* base = dynamic_cast<PantallaBase*>(pantalla)) {
        eng::log("mira notificacion");
        base->mirarNotificacion(escena);
    }
}
