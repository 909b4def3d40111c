/*
 * Logs a line and answers a new empty scene at each call.
 */
#include "screens/VueltaMenu.h"

#include "eng/log.h"
#include "eng/scene.h"

eng::Scene* escenaMenu() {
    eng::log("no menu screen is plugged in yet; showing an empty scene");
    return eng::Scene::create();
}
