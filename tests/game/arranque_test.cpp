// Application start-up and the background / foreground handling.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/PantallaSplash.h"
#include "eng/settings_store.h"
#include "model/Constantes.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "support/game_test.h"
#include "ui/PantallaBase.h"

namespace {

using Arranque = GameTest;

TEST_F(Arranque, SetsTheContextTheCanvasAndAViewOfItsOwn) {
    // Each attribute starts at a value different from the one expected below, 1 bit per channel
    // and 4 samples, so a start-up that set nothing could not pass.
    eng::View::setGLContextAttrs(eng::GLContextAttrs{1, 1, 1, 1, 1, 1, 4});
    ASSERT_FALSE(eng::Director::instance().hasView());
    ASSERT_TRUE(startApp());

    const eng::GLContextAttrs gl = eng::View::getGLContextAttrs();
    EXPECT_EQ(gl.redBits, 8);
    EXPECT_EQ(gl.greenBits, 8);
    EXPECT_EQ(gl.blueBits, 8);
    EXPECT_EQ(gl.alphaBits, 8);
    EXPECT_EQ(gl.depthBits, 24);
    EXPECT_EQ(gl.stencilBits, 8);
    EXPECT_EQ(gl.multisamplingCount, 0);

    eng::Director& d = eng::Director::instance();
    ASSERT_TRUE(d.hasView());
    EXPECT_EQ(d.getView()->getName(), "Vorlindo");
    EXPECT_EQ(d.getView()->getFrameSize().width, 480);
    EXPECT_EQ(d.getView()->getFrameSize().height, 800);
    EXPECT_EQ(d.getContentScaleFactor(), 1.0f);
    EXPECT_EQ(d.getDesignResolutionSize().width, 480);
    EXPECT_EQ(d.getDesignResolutionSize().height, 800);
    EXPECT_EQ(d.getResolutionPolicy(), eng::ResolutionPolicy::EXACT_FIT);
    EXPECT_TRUE(showing<PantallaSplash>());
}

TEST_F(Arranque, KeepsAViewTheEngineAlreadyMadeAndStretchesTheCanvasOverIt) {
    eng::View* vista = eng::View::create("telefono");
    vista->setFrameSize(720, 1280);
    eng::Director::instance().setView(vista);
    // A factor of 2 is planted so that the 1.0 checked below has to come from start-up and not
    // from the engine's default.
    eng::Director::instance().setContentScaleFactor(2.0f);
    ASSERT_TRUE(startApp());
    eng::Director& d = eng::Director::instance();
    EXPECT_EQ(d.getView(), vista);
    EXPECT_EQ(vista->getFrameSize().width, 720);
    EXPECT_EQ(d.getContentScaleFactor(), 1.0f);
    EXPECT_EQ(d.getVisibleSize().width, 480);
    EXPECT_EQ(d.getVisibleSize().height, 800);
    // The axes scale separately: 720 / 480 = 1.5 across and 1280 / 800 = 1.6 down. A policy that
    // kept the proportions would give the same factor twice.
    EXPECT_FLOAT_EQ(vista->getScaleX(), 720.0f / 480.0f);
    EXPECT_FLOAT_EQ(vista->getScaleY(), 1280.0f / 800.0f);
}

TEST_F(Arranque, ResourceSearchOrderFollowsTheDeviceLanguage) {
    // Just the exact lower-case "es" selects the Spanish folder. Another language, an empty one
    // and "ES" all fall back to English.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"es", "es"}, {"en", "en"}, {"fr", "en"}, {"", "en"}, {"ES", "en"},
    };
    for (const auto& [idioma, carpeta] : casos) {
        eng::Device::setLanguage(idioma);
        AppDelegate::fijarRutasRecursos(idioma);
        // The comparison is with the whole list, so each call has to replace the earlier paths. If
        // it appended, the second pass would already find more than four entries.
        const std::vector<std::string> esperado = {"img", "img/logros", "fonts", carpeta};
        EXPECT_EQ(eng::FileUtils::instance().searchPaths(), esperado) << idioma;
    }
    // The loop called the function directly; this part checks that start-up itself passes on the
    // device language.
    eng::Device::setLanguage("en");
    ASSERT_TRUE(startApp());
    const std::vector<std::string> ingles = {"img", "img/logros", "fonts", "en"};
    EXPECT_EQ(eng::FileUtils::instance().searchPaths(), ingles);
    // The splash picture is found through that order.
    EXPECT_NE(findByImage("splash.jpg"), nullptr);
}

TEST_F(Arranque, FirstRunWritesTheDefaultsBeforeTheSplashShows) {
    std::vector<std::string> escrituras;
    bool splashAntes = false;
    // The observer receives the key of each write. A running scene at that moment would mean that
    // the splash was already up while defaults were still being stored.
    BDLocal::observarEscrituras([&](const std::string& k) {
        escrituras.push_back(k);
        if (eng::Director::instance().getRunningScene()) splashAntes = true;
    });
    ASSERT_TRUE(startApp());
    // The observer holds references to locals of this test, so it is removed before they go out of
    // scope.
    BDLocal::observarEscrituras(nullptr);

    EXPECT_FALSE(splashAntes);
    ASSERT_FALSE(escrituras.empty());
    // The flag goes last because it marks the set as complete. If a run stopped halfway the flag
    // would still be unset, and the next start would write the defaults again.
    EXPECT_EQ(escrituras.back(), BDLocal::BD_LOCAL_VALORES_INICIALES);
    // Twelve settings plus the flag itself make 13 writes.
    EXPECT_EQ(escrituras.size(), 13u);
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES));
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 0);
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
    EXPECT_EQ(BDLocal::getIntForKey("PUNTUAR_APP"), 50);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_SOY_INVITADO), "false");
    EXPECT_TRUE(showing<PantallaSplash>());
}

TEST_F(Arranque, ALaterRunLeavesThePlayersSettingsAlone) {
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VALORES_INICIALES);
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SONIDO);
    // The values chosen here differ from the defaults of a first run (sound on, 50, account 0), so
    // a default written over one of them would show.
    BDLocal::setIntForKey("PUNTUAR_APP", -1);
    storeAccount(42);
    std::vector<std::string> escrituras;
    // Registered after the set-up writes above, so the list holds just what start-up writes.
    BDLocal::observarEscrituras([&](const std::string& k) { escrituras.push_back(k); });
    ASSERT_TRUE(startApp());
    EXPECT_TRUE(escrituras.empty());
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
    EXPECT_EQ(BDLocal::getIntForKey("PUNTUAR_APP"), -1);
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 42);
}

TEST_F(Arranque, AfterLogOutTheDefaultsAreWrittenAgain) {
    // What log-out leaves: an empty store but for these two.
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_VALORES_INICIALES);
    // The -1 of a closed account has to become the 0 of a first run, which shows that the defaults
    // replace a value that is already stored.
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, -1);
    ASSERT_TRUE(startApp());
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES));
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 0);
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_NOTIS_AGRUPAR));
}

// --- background and foreground ---

struct CasoFondo {
    const char* nombre;
    int idUsuario;  // -2: nothing stored
    bool logandoFB;
    bool avisaPantalla;
};
// GoogleTest finds this overload through the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const CasoFondo& c, std::ostream* os) { *os << c.nombre; }


class FondoTabla : public GameTest, public ::testing::WithParamInterface<CasoFondo> {};

TEST_P(FondoTabla, StoresTheTimeAlwaysAndReachesTheScreenOnlyWithAnAccountOutsideAFacebookLogIn) {
    const CasoFondo& c = GetParam();
    ASSERT_TRUE(startApp());
    // Start-up has already written its defaults, so skipping this write for -2 leaves the account
    // id at 0, not absent.
    if (c.idUsuario != -2) BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, c.idUsuario);
    Constantes::LOGANDO_FB = c.logandoFB;
    advance(0.2);
    // Drops what start-up logged, so the checks below see just the lines of the move to the
    // background.
    clearLog();

    eng::Device::setUnixTime(1700000123);
    goBackground();
    eng::Director& d = eng::Director::instance();
    EXPECT_FALSE(d.isAnimating());
    EXPECT_TRUE(d.isPaused());
    EXPECT_EQ(BDLocal::getIntForKey("HORA_B"), 1700000123);
    // The log line stands for the call reaching the screen: it has to appear exactly when the case
    // expects the screen to be told, and be absent otherwise.
    EXPECT_EQ(logged("No Es tablero"), c.avisaPantalla);

    clearLog();
    // With the clock 30 s on, a second store on return would leave 1700000153 and fail the last
    // check.
    eng::Device::advanceUnixTime(30);
    goForeground();
    EXPECT_TRUE(d.isAnimating());
    EXPECT_FALSE(d.isPaused());
    EXPECT_TRUE(logged("ForeGround"));
    EXPECT_EQ(logged("No Es tablero"), c.avisaPantalla);
    // Coming back stores nothing.
    EXPECT_EQ(BDLocal::getIntForKey("HORA_B"), 1700000123);
}

// Ids -1 and 0 count as no account and 1 is the smallest that does. The case with id 7 has an
// account, so the Facebook log-in flag alone must keep the call from the screen.
INSTANTIATE_TEST_SUITE_P(
    Casos, FondoTabla,
    ::testing::Values(CasoFondo{"sin_nada", -2, false, false}, CasoFondo{"cerrada", -1, false, false},
                      CasoFondo{"primera_vez", 0, false, false}, CasoFondo{"cuenta", 1, false, true},
                      CasoFondo{"cuenta_grande", 98765, false, true}, CasoFondo{"logando_fb", 7, true, false},
                      CasoFondo{"logando_fb_sin_cuenta", 0, true, false}),
    [](const ::testing::TestParamInfo<CasoFondo>& caso) { return std::string(caso.param.nombre); });

// A screen layer as the common screen base tags it.
class PantallaEtiquetada : public eng::Layer {
public:
    static eng::Scene* createScene() {
        eng::Scene* s = eng::Scene::create();
        auto* p = new PantallaEtiquetada();
        p->init();
        p->setTag(PantallaBase::TAG_PANTALLA);
        // Gives up the reference taken by new. The layer is then added to the scene in the same
        // call, before the pool can be drained, and lives as long as the scene keeps it.
        p->autorelease();
        s->addChild(p);
        return s;
    }
};

TEST_F(Arranque, TheScreenOnShowIsTheRunningScenesChildTaggedForTheHooks) {
    ASSERT_TRUE(startApp());
    EXPECT_EQ(AppDelegate::pantallaEnCurso(runningScene()), nullptr);  // the splash carries no tag
    EXPECT_EQ(AppDelegate::pantallaEnCurso(nullptr), nullptr);

    eng::Director::instance().replaceScene(PantallaEtiquetada::createScene());
    // The replacement scene has to become the running one before it is looked up, hence the frame
    // between the two.
    frame();
    eng::Node* pantalla = AppDelegate::pantallaEnCurso(runningScene());
    ASSERT_NE(pantalla, nullptr);
    EXPECT_NE(dynamic_cast<PantallaEtiquetada*>(pantalla), nullptr);

    // A deeper node with the tag is not the screen.
    eng::Scene* s = eng::Scene::create();
    // The tag sits two levels down, scene to layer to node, so a recursive search would find it
    // and fail the check below.
    eng::Layer* capa = eng::Layer::create();
    eng::Node* hijo = eng::Node::create();
    hijo->setTag(PantallaBase::TAG_PANTALLA);
    capa->addChild(hijo);
    s->addChild(capa);
    eng::Director::instance().replaceScene(s);
    frame();
    EXPECT_EQ(AppDelegate::pantallaEnCurso(runningScene()), nullptr);
}

TEST_F(Arranque, NothingMovesWhileInTheBackground) {
    ASSERT_TRUE(startApp());
    advance(0.3);
    goBackground();
    // Five seconds would be ample for the splash to ask for the UID if its timers still ran in the
    // background.
    advance(5.0);
    EXPECT_TRUE(showing<PantallaSplash>());
    EXPECT_EQ(java.sent("getUID"), 0u);
    goForeground();
    // Time in the foreground adds up across the pause: 0.3 + 0.19 = 0.49 s is still too early, and
    // the next 0.02 s makes 0.51 s, past the half second at which the request goes out.
    advance(0.19);
    EXPECT_EQ(java.sent("getUID"), 0u);
    advance(0.02);
    EXPECT_EQ(java.sent("getUID"), 1u);
}

// A deployment file that is missing or unreadable reads as an empty settings key. What a
// run enciphered under such a key could never be read back once the file is fixed, and
// would stay in the store for good: such a run stores nothing, keeps its values for
// itself and says so once.
struct CasoSinClave {
    const char* nombre;
    std::string clave;
};
void PrintTo(const CasoSinClave& c, std::ostream* os) { *os << c.nombre; }

class SinClaveValida : public GameTest, public ::testing::WithParamInterface<CasoSinClave> {};

TEST_P(SinClaveValida, ARunStoresNothingAndKeepsItsSettingsInMemory) {
    // The key has to be in place before start-up, since the defaults of a first run are the first
    // thing that would be stored under it.
    Despliegue::fijar(Despliegue::CLAVE_AJUSTES, GetParam().clave);
    // The answer gives the run a UID to save, so the test covers a value that arrives later as
    // well as the defaults.
    java.autoAnswer("getUID", "getUID", eng::Value(eng::ValueMap{{"locale", eng::Value("es_ES")},
                                                                  {"UID", eng::Value("uid-1")}}));
    ASSERT_TRUE(startApp());
    // Long enough for the splash to send its request, about half a second in, and for the answer
    // to be handled.
    advance(1.0);
    goBackground();
    goForeground();

    // By now the run has tried to save the defaults, the UID and the background time. None of them
    // may reach the store or create its file.
    EXPECT_EQ(eng::SettingsStore::instance().size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(eng::SettingsStore::instance().filePath()));
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES)) << "the run goes on with its values";
    EXPECT_EQ(BDLocal::getIntForKey("PUNTUAR_APP"), 50);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), "uid-1");
    EXPECT_EQ(BDLocal::getIntForKey("HORA_B"), testkit::kStartUnixTime);
    // One line for the whole run, although many writes were held back.
    EXPECT_EQ(loggedCount("no valid settings key"), 1u);

    // The file fixed, the next run finds an empty store and writes its defaults there.
    Despliegue::recargar();
    ASSERT_TRUE(Despliegue::claveAjustesValida());
    // The flag read true a moment ago from the values held in memory. Once the key is valid those
    // values no longer count, so the defaults are due again.
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES));
    EXPECT_TRUE(BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Arranque));
    // The same 13 entries as a first run. The UID and HORA_B of the earlier run have not slipped
    // in, or there would be more.
    EXPECT_EQ(eng::SettingsStore::instance().size(), 13u);
}

// The first three keys have 0, 5 and 16 bytes. The last two have 32 bytes each, so it is their
// characters that rule them out: a punctuation mark in one, a two-byte letter in the other.
INSTANTIATE_TEST_SUITE_P(
    Claves, SinClaveValida,
    ::testing::Values(CasoSinClave{"sin_fichero_o_ilegible", ""}, CasoSinClave{"corta", "corta"},
                      CasoSinClave{"de_16_bytes", "0123456789abcdef"},
                      CasoSinClave{"con_un_signo", "0123456789abcdefghijABCDEFGHIJ9!"},
                      // 32 bytes, 31 characters.
                      CasoSinClave{"con_utf8", "0123456789abcdefghijABCDEFGHIJ\xc3\xb1"}),
    [](const ::testing::TestParamInfo<CasoSinClave>& caso) { return std::string(caso.param.nombre); });

TEST_F(Arranque, AnUnixTimeBeyondTheIntegerRangeIsStoredAtTheEnd) {
    ASSERT_TRUE(startApp());
    // 2^40 seconds is 1099511627776, far above the 32-bit maximum of 2147483647. Cutting it to its
    // low 32 bits would store 0, so the expected value shows that the time is clamped.
    eng::Device::setUnixTime(int64_t{1} << 40);
    goBackground();
    EXPECT_EQ(BDLocal::getIntForKey("HORA_B"), 2147483647);
}

}  // namespace
