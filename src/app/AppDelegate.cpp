/*
 * Starts the game and carries it through going to the background and coming back. Launching
 * prepares the view, the resource folders, the stored initial values and the table of screen
 * makers, and then runs the splash scene. On each later change the screen in the running scene is
 * told, provided a user id is stored and LOGANDO_FB is off, and the director is paused or resumed.
 */
#include "app/AppDelegate.h"

#include <climits>
#include <string>
#include <vector>

#include "app/PantallaSplash.h"
#include "app/Pantallas.h"
#include "eng/device.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/scene.h"
#include "match/PantallaJugarSolo.h"
#include "match/PantallaPrincipal.h"
#include "match/PantallaPartida.h"
#include "match/PantallaTablero.h"
#include "match/PantallaTableroAuto.h"
#include "match/PantallaTableroSolo.h"
#include "model/Constantes.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaMenu.h"
#include "screens/PantallasEstadisticas.h"
#include "services/BDLocal.h"
#include "ui/PantallaBase.h"

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    eng::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    attrs.multisamplingCount = 0;
    eng::View::setGLContextAttrs(attrs);
}

void AppDelegate::fijarRutasRecursos(const std::string& idioma) {
    // Only "es" gets the Spanish folder; any other language, such as "fr", falls back to "en".
    eng::FileUtils::instance().setSearchPaths({"img", "img/logros", "fonts", idioma == "es" ? "es" : "en"});
}

bool AppDelegate::applicationDidFinishLaunching() {
    eng::Director& director = eng::Director::instance();
    // A view that is already there is kept with its own frame size; the scale and design
    // resolution below are set in either case.
    if (!director.hasView()) {
        eng::View* vista = eng::View::create("Vorlindo");
        director.setView(vista);
        vista->setFrameSize(ANCHO_DISENO, ALTO_DISENO);
    }
    director.setContentScaleFactor(1.0f);
    director.setDesignResolutionSize(ANCHO_DISENO, ALTO_DISENO, eng::ResolutionPolicy::EXACT_FIT);

    // Done before the first scene is created, so that its resources are looked for in the right
    // folders.
    fijarRutasRecursos(eng::Device::language());

    BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Arranque);

    // The game's own screens behind the splash's exits and the routes between screens
    // (a test's stand-in still wins).
    Pantallas::setEntrada([] { return PantallaEntrada::createScene(); });
    Pantallas::setPrincipal([] { return PantallaPrincipal::createScene(); });
    Pantallas::setMenu([] { return PantallaMenu::createScene(); });
    Pantallas::setPartida([](PartidaLive* partida) { return PantallaPartida::createScene(partida, false); });
    ponerPantallasEstadisticas();
    // The duel boards, each taking its duel's record over.
    Pantallas::setTablero([](PartidaLive* p) { return PantallaTablero::createScene(p); });
    Pantallas::setTableroAuto([](PartidaLive* p) { return PantallaTableroAuto::createScene(p); });
    Pantallas::setJugarSolo([] { return PantallaJugarSolo::createScene(); });
    Pantallas::setTableroSolo([](PartidaLive* partida) { return PantallaTableroSolo::createScene(partida); });

    director.runWithScene(PantallaSplash::scene());
    return true;
}

// Finds the screen by the tag it carries within its scene. Null when there is no scene or the
// scene has no child with that tag, and both callers then skip the notice.
eng::Node* AppDelegate::pantallaEnCurso(eng::Scene* escena) {
    return escena ? escena->getChildByTag(PantallaBase::TAG_PANTALLA) : nullptr;
}

void AppDelegate::applicationDidEnterBackground() {
    eng::Director& director = eng::Director::instance();
    if (BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO) > 0 && !Constantes::LOGANDO_FB) {
        eng::log("No Es tablero");
        eng::Scene* escena = director.getRunningScene();
        // The screen is told before the director stops, while the scene is still running.
        if (eng::Node* pantalla = pantallaEnCurso(escena)) avisarPantallaAlFondo(pantalla, escena);
    }
    director.stopAnimation();
    director.pause();

    const std::int64_t ahora = eng::Device::unixTime();
    // The stored value is an int, so the 64-bit time is clamped instead of wrapping: with a 32-bit
    // int, 2147483648 is stored as 2147483647. The hour is written even when no user id is stored.
    const int hora = ahora > INT_MAX ? INT_MAX : (ahora < INT_MIN ? INT_MIN : static_cast<int>(ahora));
    BDLocal::setIntForKey(BDLocal::HORA_B, hora);
}

void AppDelegate::applicationWillEnterForeground() {
    eng::Director& director = eng::Director::instance();
    eng::log("ForeGround");
    // The reverse of going to the background: the director runs again before the screen is told,
    // so the screen reacts with the director already resumed.
    director.resume();
    director.startAnimation();
    // For whole numbers this is the same condition as the > 0 used when going to the background;
    // keep the two in step, so that a screen told of leaving is also told of returning.
    if (BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO) >= 1 && !Constantes::LOGANDO_FB) {
        eng::log("No Es tablero");
        eng::Scene* escena = director.getRunningScene();
        if (eng::Node* pantalla = pantallaEnCurso(escena)) avisarPantallaAlVolver(pantalla, escena);
    }
}
