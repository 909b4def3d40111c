#pragma once
// The advertising banner, through the Java layer. Used only through its static
// functions; no instance is made.
#include "eng/layer.h"

class PublicidadAdmob : public eng::Layer {
public:
    // The threshold the screens compare the local interstitial counter with before
    // preloading or showing a full-screen ad.
    static constexpr int NUM_VECES_PUBLI = 0;
    // The advertising is always on.
    static bool esAddFree() { return false; }

    static void ponerPublicidadBanner();    // "ponerPublicidad": show the banner
    static void bajarPublicidadBanner();    // "bajarPublicidad": the banner to its low place
    static void quitarPublicidadBanner();   // "quitarPublicidad": remove the banner
    static void ponerVisibleBanner();       // "ponerVisibleBanner": the banner visible again

private:
    PublicidadAdmob() = delete;
};
