// The splash screen: its picture, its times and its two exits, and the device identity.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "app/PantallaSplash.h"
#include "app/Pantallas.h"
#include "services/BDLocal.h"
#include "support/game_test.h"

namespace {

// Stand-ins for the two screens the splash leads to, counting how often they are made.
template <int N>
class PantallaDePrueba : public eng::Layer {
public:
    // There is one counter per N, as each instantiation is a class of its own. That also lets
    // showing<Entrada>() and showing<Principal>() tell the screens apart.
    static int creadas;
    static eng::Scene* createScene() {
        ++creadas;
        eng::Scene* s = eng::Scene::create();
        // Goes through new, init and autorelease by hand; addChild takes its own reference, so the
        // layer lives as long as the scene holds it.
        auto* p = new PantallaDePrueba();
        p->init();
        p->autorelease();
        s->addChild(p);
        return s;
    }
};
template <int N>
int PantallaDePrueba<N>::creadas = 0;

using Entrada = PantallaDePrueba<1>;
using Principal = PantallaDePrueba<2>;
// What the game's own screen of an exit would be.
using Propia = PantallaDePrueba<3>;

class Splash : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Entrada::creadas = 0;
        Principal::creadas = 0;
        Propia::creadas = 0;
        Pantallas::sustituirEntrada([] { return Entrada::createScene(); });
        Pantallas::sustituirPrincipal([] { return Principal::createScene(); });
    }
    // Gives just the names, in the order sent, so one comparison covers the whole traffic and
    // notices an extra message.
    std::vector<std::string> nombresEnviados() const {
        std::vector<std::string> v;
        for (const auto& m : java.messages()) v.push_back(m.name);
        return v;
    }
    // A null pointer leaves its key out of the map, while "" puts the key in with an empty text.
    // The tests below use both.
    static eng::Value respuestaUID(const char* locale, const char* uid) {
        eng::ValueMap m;
        if (locale) m.emplace("locale", locale);
        if (uid) m.emplace("UID", uid);
        return eng::Value(std::move(m));
    }
};

TEST_F(Splash, ShowsItsPictureInTheMiddleOfTheCanvasOnAnUntaggedLayer) {
    ASSERT_TRUE(startApp());
    PantallaSplash* splash = showing<PantallaSplash>();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(logged("splash"));
    EXPECT_EQ(splash->getTag(), eng::kInvalidTag);
    eng::Sprite* foto = findByImage("splash.jpg");
    ASSERT_NE(foto, nullptr);
    EXPECT_EQ(foto->getParent(), splash);
    EXPECT_EQ(foto->getLocalZOrder(), 0);
    // (240, 400) is the middle of a canvas of 480 by 800.
    EXPECT_EQ(centreOf(foto), eng::Vec2(240, 400));
    EXPECT_TRUE(isVisibleOnScreen(foto));
    EXPECT_EQ(runningScene()->getChildrenCount(), 1u);
}

// Each exit takes a test's stand-in over the game's own screen, whichever was plugged in
// first, so the game plugging its screens in at launch never undoes a test's choice.
TEST_F(Splash, AnExitLeadsToTheStandInOverTheGamesOwnScreenWhicheverCameFirst) {
    using Fabrica = Pantallas::Fabrica;
    // Holds the functions of one exit as pointers, so that the same cases run against both exits.
    struct Salida {
        const char* nombre;
        void (*propia)(Fabrica);
        void (*sustituta)(Fabrica);
        eng::Scene* (*escena)();
        const char* sinPantalla;  // the log line of an exit with nothing plugged in
    };
    const Salida salidas[] = {
        {"entrada", Pantallas::setEntrada, Pantallas::sustituirEntrada, Pantallas::entrada, "no entry screen"},
        {"principal", Pantallas::setPrincipal, Pantallas::sustituirPrincipal, Pantallas::principal, "no main screen"},
    };
    const Fabrica propia = [] { return Propia::createScene(); };
    const Fabrica sustituta = [] { return Entrada::createScene(); };
    const Fabrica nula = [] { return static_cast<eng::Scene*>(nullptr); };
    enum class Muestra { Propia, Sustituta, Vacia };
    struct Caso {
        const char* nombre;
        std::vector<std::pair<bool, Fabrica>> pasos;  // (stand-in?, factory), in order
        Muestra muestra;
    };
    const Caso casos[] = {
        {"nada", {}, Muestra::Vacia},
        {"solo la propia", {{false, propia}}, Muestra::Propia},
        {"sustituta antes del arranque", {{true, sustituta}, {false, propia}}, Muestra::Sustituta},
        {"sustituta despues", {{false, propia}, {true, sustituta}}, Muestra::Sustituta},
        {"sustituta retirada", {{true, sustituta}, {false, propia}, {true, nullptr}}, Muestra::Propia},
        {"sustituta sin escena", {{false, propia}, {true, nula}}, Muestra::Vacia},
    };
    for (const Salida& salida : salidas) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(salida.nombre) + ": " + c.nombre);
            Pantallas::reset();
            Propia::creadas = Entrada::creadas = 0;
            clearLog();
            for (const auto& [esSustituta, fabrica] : c.pasos) (esSustituta ? salida.sustituta : salida.propia)(fabrica);
            eng::Scene* escena = salida.escena();
            // An exit has to give a scene in each row, even with nothing plugged in, so that its
            // caller has something to show.
            ASSERT_NE(escena, nullptr);
            EXPECT_EQ(Propia::creadas, c.muestra == Muestra::Propia ? 1 : 0);
            EXPECT_EQ(Entrada::creadas, c.muestra == Muestra::Sustituta ? 1 : 0);
            if (c.muestra == Muestra::Vacia) {
                EXPECT_EQ(escena->getChildrenCount(), 0u);
                // An empty scene has two causes with a log line each: no factory at all, or a
                // factory that gave no scene.
                EXPECT_TRUE(logged(c.pasos.empty() ? salida.sinPantalla : "could not be made"));
            }
        }
    }
    // The fixture's reset forgets both the game's own screens and the stand-ins.
    Pantallas::setEntrada(propia);
    Pantallas::sustituirPrincipal(sustituta);
    Pantallas::reset();
    clearLog();
    Pantallas::entrada();
    Pantallas::principal();
    EXPECT_TRUE(logged("no entry screen"));
    EXPECT_TRUE(logged("no main screen"));
}

// Without an account: "getUID" at 0.5 s and the fade to the entry screen at once.
struct CasoSinCuenta {
    const char* nombre;
    int idUsuario;  // -2: start-up writes the first-run defaults (0)
};
// GoogleTest finds this by argument-dependent lookup; without it a failure would print the bytes
// of the struct.
void PrintTo(const CasoSinCuenta& c, std::ostream* os) { *os << c.nombre; }


class SplashSinCuenta : public Splash, public ::testing::WithParamInterface<CasoSinCuenta> {};

// Looks just before and at each limit: nothing at 0.49 s, the message and the start of the fade at
// 0.5 s, and the entry screen at 0.5 + 0.5 = 1.0 s.
TEST_P(SplashSinCuenta, AsksForTheDeviceIdAndFadesToTheEntryScreenAtOnce) {
    if (GetParam().idUsuario != -2) {
        // Marks the first-run defaults as written, so that start-up does not put 0 over the id
        // stored on the next line.
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VALORES_INICIALES);
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, GetParam().idUsuario);
    }
    ASSERT_TRUE(startApp());
    advance(0.49);
    EXPECT_TRUE(java.messages().empty());
    EXPECT_TRUE(showing<PantallaSplash>());

    advance(0.01);  // 0.5 s
    EXPECT_EQ(nombresEnviados(), std::vector<std::string>{"getUID"});
    EXPECT_TRUE(java.last("getUID").isNull());
    EXPECT_TRUE(eng::Director::instance().isInTransition());
    // While the screens change, the running scene is the transition itself, so its length and
    // colour are read from there.
    auto* fundido = dynamic_cast<eng::TransitionFade*>(runningScene());
    ASSERT_NE(fundido, nullptr);
    EXPECT_FLOAT_EQ(fundido->getDuration(), 0.5f);
    EXPECT_EQ(fundido->getFadeColor(), eng::Color3B::BLACK);
    // The entry scene is made when the fade begins, although showing<Entrada>() stays null until
    // the fade ends.
    EXPECT_EQ(Entrada::creadas, 1);

    advance(0.49);
    EXPECT_EQ(showing<Entrada>(), nullptr);
    advance(0.01);  // 1.0 s
    EXPECT_NE(showing<Entrada>(), nullptr);
    EXPECT_TRUE(logged("destruye splash"));
    EXPECT_EQ(Principal::creadas, 0);
    EXPECT_EQ(java.sent("mirarNotificacion"), 0u);
    advance(10);
    EXPECT_EQ(Entrada::creadas, 1);
}

INSTANTIATE_TEST_SUITE_P(Cuentas, SplashSinCuenta,
                         ::testing::Values(CasoSinCuenta{"primera_vez", -2}, CasoSinCuenta{"tras_cerrar_sesion", -1},
                                           CasoSinCuenta{"sin_cuenta", 0}),
                         [](const ::testing::TestParamInfo<CasoSinCuenta>& caso) {
                             // The text becomes part of the test's name, so it must be unique and
                             // free of blanks.
                             return std::string(caso.param.nombre);
                         });

TEST_F(Splash, ADeviceIdAnsweredDuringTheFadeIsStored) {
    ASSERT_TRUE(startApp());
    advance(0.5);
    java.answer("getUID", respuestaUID("es_ES", "uid-123"));
    // The time is now 0.6 s, inside the fade that runs from 0.5 to 1.0, so the answer is handled
    // while the scenes change.
    advance(0.1);
    EXPECT_TRUE(eng::Director::instance().isInTransition());
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), "uid-123");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PAIS), "es_ES");
    EXPECT_TRUE(logged("locale es_ES"));
    EXPECT_TRUE(logged("UID uid-123"));
    EXPECT_TRUE(logged("pais es_ES"));
    EXPECT_FALSE(platform::JavaBridge::hasCallback("getUID"));
}

// The splash is already destroyed when the answer comes, so storing the id must not depend on the
// screen that asked for it.
TEST_F(Splash, ADeviceIdAnsweredAfterTheSplashHasGoneIsStoredToo) {
    ASSERT_TRUE(startApp());
    advance(1.1);
    ASSERT_NE(showing<Entrada>(), nullptr);
    ASSERT_TRUE(logged("destruye splash"));
    advance(30);
    java.answer("getUID", respuestaUID("en_GB", "uid-tarde"));
    frame();
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), "uid-tarde");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PAIS), "en_GB");
    // Kept once: a second answer is dropped.
    java.answer("getUID", respuestaUID("fr_FR", "otro"));
    frame();
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), "uid-tarde");
}

// An answer that is not a map changes neither value, and nor does a UID of 5000 characters: the
// locale that came with it is dropped too. Inside a map the keys differ: a missing locale stores
// "", while a missing UID keeps the old one. A number is stored as its text, "12345".
TEST_F(Splash, DeviceIdAnswersThatAreNotWhatTheGameExpects) {
    struct Caso {
        const char* nombre;
        eng::Value respuesta;
        const char* uid;   // what is stored afterwards
        const char* pais;
    };
    const std::string largo(5000, 'x');
    const std::vector<Caso> casos = {
        {"no_values", eng::Value(), "previo", "XX"},
        {"a_text", eng::Value("uid"), "previo", "XX"},
        {"a_list", eng::Value(eng::ValueVector{eng::Value("a")}), "previo", "XX"},
        {"no_locale", respuestaUID(nullptr, "uid-1"), "uid-1", ""},
        {"no_uid_keeps_the_stored_one", respuestaUID("es_ES", nullptr), "previo", "es_ES"},
        {"number_uid", [] {
             // Filled in by hand because respuestaUID takes texts only.
             eng::ValueMap m;
             m.emplace("UID", 12345);
             m.emplace("locale", "es_ES");
             return eng::Value(std::move(m));
         }(), "12345", "es_ES"},
        {"huge_uid", respuestaUID("es_ES", largo.c_str()), "previo", "XX"},
    };
    for (const Caso& c : casos) {
        // Both values are set again for each row, so "previo" and "XX" afterwards mean untouched
        // and not left over from the row before.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "previo");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PAIS, "XX");
        // Called without a splash on screen. It has to register the callback anew for each row, as
        // the answer removes it.
        PantallaSplash::pedirUID();
        java.answer("getUID", c.respuesta);
        frame();
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), c.uid) << c.nombre;
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PAIS), c.pais) << c.nombre;
        EXPECT_FALSE(platform::JavaBridge::hasCallback("getUID")) << c.nombre;
    }
    // The entry screen is reached as usual after a bad answer.
    java.clear();
    java.autoAnswer("getUID", "getUID", eng::Value("basura"));
    ASSERT_TRUE(startApp());
    advance(1.1);
    EXPECT_NE(showing<Entrada>(), nullptr);
}

TEST_F(Splash, AFirstRunGetsAnEmptyDeviceIdStoredWhenTheAnswerCarriesNone) {
    java.autoAnswer("getUID", "getUID", respuestaUID("es_ES", ""));
    ASSERT_TRUE(startApp());
    advance(1.1);
    // hayValor tells a stored empty text from a key that was never written, which the text alone
    // may not show.
    EXPECT_TRUE(BDLocal::hayValor(BDLocal::BD_LOCAL_UID));
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), "");
}

// With an account: "mirarNotificacion" at 0.5 s, and the main screen once it is answered.
class SplashConCuenta : public Splash {
protected:
    // The defaults go in before the account, so start-up finds them written and leaves account 42
    // in place. The stored device id keeps "getUID" out of the traffic these tests compare.
    void SetUp() override {
        Splash::SetUp();
        BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Arranque);
        storeAccount(42, "ana", "tok-secreto-42");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "uid-guardado");
    }
};

TEST_F(SplashConCuenta, WaitsForTheNotificationAnswerWithoutATimeOut) {
    ASSERT_TRUE(startApp());
    advance(0.49);
    EXPECT_TRUE(java.messages().empty());
    advance(0.01);
    EXPECT_EQ(nombresEnviados(), std::vector<std::string>{"mirarNotificacion"});
    EXPECT_TRUE(java.last("mirarNotificacion").isNull());
    // Question and answer have different names: the game sends "mirarNotificacion" and waits on
    // "recibirNotificacion".
    EXPECT_TRUE(platform::JavaBridge::hasCallback("recibirNotificacion"));

    // After ten minutes without an answer the splash is still there, has not asked again and has
    // taken neither exit.
    advance(600);
    EXPECT_NE(showing<PantallaSplash>(), nullptr);
    EXPECT_EQ(nombresEnviados(), std::vector<std::string>{"mirarNotificacion"});
    EXPECT_EQ(Principal::creadas + Entrada::creadas, 0);
}

TEST_F(SplashConCuenta, FadesToTheMainScreenHalfASecondAfterTheAnswer) {
    ASSERT_TRUE(startApp());
    advance(2.0);
    // The arrival of the answer is what starts the fade: here it carries a meaningless text, and
    // in later tests no value at all.
    java.answer("recibirNotificacion", eng::Value("lo que sea"));
    frame();
    EXPECT_TRUE(eng::Director::instance().isInTransition());
    EXPECT_EQ(Principal::creadas, 1);
    advance(0.49);
    EXPECT_EQ(showing<Principal>(), nullptr);
    advance(0.01);
    EXPECT_NE(showing<Principal>(), nullptr);
    EXPECT_EQ(Entrada::creadas, 0);
    EXPECT_TRUE(logged("destruye splash"));
    EXPECT_FALSE(platform::JavaBridge::hasCallback("recibirNotificacion"));
}

TEST_F(SplashConCuenta, AJavaLayerThatAnswersAtOnceStillShowsTheSplashForHalfASecond) {
    java.autoAnswer("mirarNotificacion", "recibirNotificacion");
    ASSERT_TRUE(startApp());
    advance(0.5);
    frame();  // the answer comes at the next frame
    advance(0.49);
    EXPECT_EQ(showing<Principal>(), nullptr);
    // Adds one frame to the 0.01 s that remain, so the check does not hang on the exact frame in
    // which the fade began.
    advance(0.01 + 1.0 / 60);
    EXPECT_NE(showing<Principal>(), nullptr);
}

TEST_F(SplashConCuenta, ASecondNotificationAnswerBuildsNoSecondMainScreen) {
    // Twice at once, then once more during the fade.
    java.autoAnswer("mirarNotificacion", "recibirNotificacion");
    // Registered a second time, so that one "mirarNotificacion" draws two answers.
    java.autoAnswer("mirarNotificacion", "recibirNotificacion");
    ASSERT_TRUE(startApp());
    advance(0.5);
    frame();
    EXPECT_EQ(Principal::creadas, 1);
    advance(0.2);
    java.answer("recibirNotificacion");
    // 0.2 + 0.5 = 0.7 s is past the end of the fade, so a second main screen caused by the third
    // answer would have been counted by now.
    advance(0.5);
    EXPECT_EQ(Principal::creadas, 1);
    Principal* principal = showing<Principal>();
    ASSERT_NE(principal, nullptr);
    advance(2.0);
    // Compares the object and not just its type, since a replacement would also be a Principal.
    EXPECT_EQ(showing<Principal>(), principal);
    EXPECT_EQ(Principal::creadas, 1);
}

// "getUID" goes out first but is not waited for: the main screen appears while the device id is
// still unanswered.
TEST_F(SplashConCuenta, AStartUpWithoutAStoredDeviceIdAsksForItAgain) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "");
    java.autoAnswer("mirarNotificacion", "recibirNotificacion");
    ASSERT_TRUE(startApp());
    advance(0.5);
    // The outer parentheses are needed, as the macro would take the comma inside the braces for
    // one between its arguments.
    EXPECT_EQ(nombresEnviados(), (std::vector<std::string>{"getUID", "mirarNotificacion"}));
    advance(1.0);
    ASSERT_NE(showing<Principal>(), nullptr);
    // The answer comes long after the splash has gone, and is kept.
    advance(20);
    java.answer("getUID", respuestaUID("es_ES", "uid-nuevo"));
    frame();
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), "uid-nuevo");
}

// Two callbacks wait at once under their own names. Answering "getUID" must leave the other
// registered, or the splash would never be left.
TEST_F(SplashConCuenta, ADeviceIdAnswerDoesNotCancelTheWaitForNotifications) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "");
    ASSERT_TRUE(startApp());
    advance(0.5);
    java.answer("getUID", respuestaUID("es_ES", "uid-x"));
    advance(1.0);
    EXPECT_TRUE(platform::JavaBridge::hasCallback("recibirNotificacion"));
    java.answer("recibirNotificacion");
    // 0.6 s covers the half second of the fade with a little to spare.
    advance(0.6);
    EXPECT_NE(showing<Principal>(), nullptr);
}

// Goes through start-up, the change of screen, the background and the return, so the lines written
// along the way are searched for the token that SetUp stored.
TEST_F(SplashConCuenta, TheLogNeverShowsTheSessionToken) {
    java.autoAnswer("mirarNotificacion", "recibirNotificacion");
    ASSERT_TRUE(startApp());
    advance(2.0);
    goBackground();
    goForeground();
    ASSERT_NE(showing<Principal>(), nullptr);
    for (const std::string& l : logLines()) EXPECT_EQ(l.find("tok-secreto-42"), std::string::npos) << l;
}

}  // namespace
