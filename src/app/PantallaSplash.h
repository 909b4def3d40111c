#pragma once
// The first screen: shows the splash picture for half a second, then takes one of two
// roads. Without a stored account it asks the Java layer for the device identity and
// fades to the entry screen at once; with an account it asks the Java layer to look at
// pending notifications and fades to the main screen when the answer comes.
//
// A plain layer, not a screen of the common base: no service tick, no popups, no tag.
#include "eng/layer.h"
#include "eng/value.h"

namespace eng {
class Scene;
}

class PantallaSplash : public eng::Layer {
public:
    // The group of the splash's own answer registrations, removed when it goes.
    static constexpr const char* GRUPO = "PantallaSplashSelectors";
    // The group of the device-identity answer. It is not the splash's: the answer is kept
    // whenever it comes during the run, also after the splash has gone.
    static constexpr const char* GRUPO_UID = "IdentidadDispositivoSelectors";
    // How long the splash shows before it leaves, and the fades to the next screen.
    static constexpr float TIEMPO_SPLASH = 0.5f;
    static constexpr float TIEMPO_FUNDIDO = 0.5f;

    // A new scene with a new splash layer as its only child.
    static eng::Scene* scene();

    bool init() override;

    // The exit, run TIEMPO_SPLASH after creation.
    void salir();

    // The Java layer's answers.
    void recibirNotificacion(eng::Ref* node, const eng::Value& answer);
    // Stores "locale" and "UID" of a map answer; anything else stores nothing. Runs on a
    // receiver that lives for the whole run, so it touches no splash.
    static void getUID(eng::Ref* node, const eng::Value& answer);

    // Registers the "getUID" answer on the run-long receiver and sends "getUID".
    static void pedirUID();

    ~PantallaSplash() override;

protected:
    PantallaSplash() = default;

private:
    // Set when the fade to the main screen has been asked for: a second answer to
    // "mirarNotificacion" then changes nothing.
    bool saliendo_ = false;
};
