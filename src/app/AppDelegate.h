#pragma once
// The application delegate: what the engine calls when the application starts, goes to
// the background and comes back.
#include "eng/application.h"

namespace eng {
class Node;
class Scene;
}

class AppDelegate : public eng::Application {
public:
    // The design canvas, also the frame of a view the game makes itself.
    static constexpr float ANCHO_DISENO = 480;
    static constexpr float ALTO_DISENO = 800;
    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The resource sub-folders for a device language: "img", "img/logros", "fonts", then
    // "es" for Spanish and "en" for every other language.
    static void fijarRutasRecursos(const std::string& idioma);

    // The screen the hooks reach: the running scene's direct child tagged
    // PantallaBase::TAG_PANTALLA, the tag the screen base gives every screen
    // (nullptr when none, e.g. the splash or a transition).
    static eng::Node* pantallaEnCurso(eng::Scene* escena);
};

// The calls into the screen on show, made when a user is logged in and no Facebook
// log-in is under way. `pantalla` is the running scene's child tagged
// PantallaBase::TAG_PANTALLA (never null here); `escena` is the running scene.
// The screen base of every screen answers these; until it exists they do nothing.
void avisarPantallaAlFondo(eng::Node* pantalla, eng::Scene* escena);   // going to the background
void avisarPantallaAlVolver(eng::Node* pantalla, eng::Scene* escena);  // back in the foreground
