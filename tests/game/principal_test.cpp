// The main screen: its layout and buttons, the toggles, the prompts, the server switches,
// the back key and the way in from the splash.
#include <string>
#include <vector>

#include "app/PantallaSplash.h"
#include "screens/PantallaMenu.h"
#include "eng/engine.h"
#include "principal_fixture.h"
#include "services/BDLocal.h"

namespace {

struct Sitio {
    const char* imagen;
    float x;
    float y;
};

}  // namespace

TEST_F(PrincipalTest, LaysItsElementsOutWhereTheBuildPutsThem) {
    for (bool amazon : {false, true}) {
        SCOPED_TRACE(amazon ? "Amazon-store build" : "other builds");
        Constantes::SOY_AMAZON = amazon;
        // The sound button shows sonido_on.png or sonido_off.png after the stored setting, and the
        // table below looks for the first.
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
        // The lower row of icons moves down in the Amazon build to make room for the solo button
        // at 270. The other heights follow from y: the captions stand 60 lower, at 250 or 120, and
        // the dark strip 65 lower, at 245 or 115.
        const float y = amazon ? 180 : 310;
        abrirPrincipal();
        std::vector<Sitio> sitios = {
            {"portada.jpg", 240, 400},         {"bt_jugar.png", 260, 520},     {"bt_jugar_amigos.png", 260, 415},
            {"fondo_oscuro_portada.png", 240, y - 65}, {"ico_ajustes_portada.png", 80, y},
            {"ico_logros_portada.png", 240, y}, {"sonido_on.png", 400, y},      {"marco_idiomas.png", 240, 620},
            {"bt_esp_on.png", 200, 620},        {"bt_eng_on.png", 280, 620},
        };
        if (amazon) sitios.push_back({"bt_solo.png", 253, 270});
        for (const Sitio& s : sitios) {
            eng::Sprite* sp = findByImage(s.imagen);
            ASSERT_NE(sp, nullptr) << s.imagen;
            EXPECT_EQ(sp->getPosition(), eng::Vec2(s.x, s.y)) << s.imagen;
        }
        // Checked in both builds, so a solo button that turns up in the ordinary one fails too.
        EXPECT_EQ(findByImage("bt_solo.png") != nullptr, amazon);
        struct Rotulo {
            const char* clave;
            float x;
            float y;
        };
        std::vector<Rotulo> rotulos = {{"menu", 80, y - 60}, {"logros", 240, y - 60}, {"sonido", 400, y - 60}};
        if (amazon) rotulos.push_back({"jugar_solo", 220, 275});
        for (const Rotulo& r : rotulos) {
            eng::Label* l = findByText(texto(r.clave));
            ASSERT_NE(l, nullptr) << r.clave;
            EXPECT_EQ(l->getPosition(), eng::Vec2(r.x, r.y)) << r.clave;
        }
        // The message log is not cleared between the two passes, so the second pass counts its own
        // registration on top of the first.
        EXPECT_EQ(java.sent("registrarGCM"), amazon ? 2u : 1u) << "once per hub with an account";
    }
}

TEST_F(PrincipalTest, EachButtonLeadsToItsScreen) {
    // The solo button exists only in this build, and the table needs all four buttons on one hub.
    Constantes::SOY_AMAZON = true;
    struct Caso {
        const char* imagen;
        // Evaluated after the tap and the wait, so it asks about the screen on show at that moment
        // and not when the table is built.
        std::function<bool()> llego;
    };
    const Caso casos[] = {
        {"bt_jugar.png", [this] { return showing<EscaleraPrueba>() != nullptr; }},
        {"bt_solo.png", [this] { return showing<JugarSoloPrueba>() != nullptr; }},
        {"ico_ajustes_portada.png", [this] { return showing<MenuPrueba>() != nullptr; }},
        {"ico_logros_portada.png", [this] { return showing<LogrosPrueba>() != nullptr; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.imagen);
        // A successful tap leaves the hub, so each button needs a fresh one.
        abrirPrincipal();
        tapImage(c.imagen);
        advance(0.3);
        EXPECT_TRUE(c.llego());
    }
    // This button stands apart from the table because it leaves the hub on show and opens a popup
    // over it.
    abrirPrincipal();
    tapImage("bt_jugar_amigos.png");
    advance(0.5);
    EXPECT_TRUE(popupShowing()) << "the play-with-friends menu";
    EXPECT_NE(showing<PantallaPrincipal>(), nullptr);
}

TEST_F(PrincipalTest, TheLadderButtonOpensTheSavedLadderOrANewOneInThePanelLanguage) {
    struct Caso {
        const char* guardada;
        const char* idiomaPanel;
        const char* idioma;
        int numGanados;
    };
    // The last case tells the two sources apart: the panel says "en", but the ladder opens in "es"
    // with 3 won, both taken from the saved text. Without a saved ladder the language follows the
    // panel and the count starts at 0.
    const Caso casos[] = {
        {"", "en", "en", 0},
        {"", "es", "es", 0},
        {R"({"idioma":"es","numGanados":3,"contrarios":"5,","tachados":"2,","nombres":"luis,","puntos_tachados":"1,"})",
         "en", "es", 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardada);
        // Both values are written on every pass, before the hub opens, so no case inherits the
        // ladder or language of the one before.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, c.guardada);
        BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, c.idiomaPanel);
        abrirPrincipal();
        tapImage("bt_jugar.png");
        advance(0.3);
        auto* escalera = showing<EscaleraPrueba>();
        ASSERT_NE(escalera, nullptr);
        ASSERT_NE(escalera->partida, nullptr);
        EXPECT_STREQ(escalera->partida->getIdioma(), c.idioma);
        EXPECT_EQ(escalera->partida->numGanados, c.numGanados);
    }
}

TEST_F(PrincipalTest, TheTogglesStoreTheSoundAndTheQuestionLanguage) {
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "");
    // Starts at full volume, so the 0.6 read after opening shows that the hub itself set the level
    // of a track already playing.
    Sonidos::audioId = eng::AudioEngine::play2d("sonido/fondo.mp3", true, 1.0f);
    abrirPrincipal();
    EXPECT_FLOAT_EQ(eng::AudioEngine::getVolume(Sonidos::audioId), 0.6f);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL), "es") << "a Spanish device";

    tapImage("sonido_on.png");
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
    EXPECT_FLOAT_EQ(eng::AudioEngine::getVolume(Sonidos::audioId), 0.0f);
    EXPECT_NE(findByImage("sonido_off.png"), nullptr);
    advance(0.2);
    tapImage("sonido_off.png");
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
    EXPECT_FLOAT_EQ(eng::AudioEngine::getVolume(Sonidos::audioId), 0.6f);

    struct Caso {
        const char* bandera;
        const char* idioma;
        int opacidadEs;
        int opacidadEn;
    };
    // English comes first because the panel already stands at "es"; this way each tap really
    // changes the choice. The chosen flag is opaque at 255 and the other is dimmed to 100.
    for (const Caso& c : {Caso{"bt_eng_on.png", "en", 100, 255}, Caso{"bt_esp_on.png", "es", 255, 100}}) {
        SCOPED_TRACE(c.idioma);
        advance(0.2);
        tapImage(c.bandera);
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL), c.idioma);
        EXPECT_EQ(principal->btIdiomaEs->getOpacity(), c.opacidadEs);
        EXPECT_EQ(principal->btIdiomaEn->getOpacity(), c.opacidadEn);
    }
    // The choice outlives the screen.
    BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "en");
    // The last tap left "es" chosen, so an opaque English flag here can only come from the value
    // written straight to the store.
    abrirPrincipal();
    EXPECT_EQ(principal->btIdiomaEn->getOpacity(), 255);
    EXPECT_EQ(principal->btIdiomaEs->getOpacity(), 100);
}

TEST_F(PrincipalTest, TheRatePromptCountsDownAndNeverReturnsOnceAnswered) {
    struct Caso {
        int puntuar;
        bool abre;
        int queda;
    };
    // The stored number is the count of visits still to wait. At 0 the hub asks, a positive number
    // drops by one without asking (3 becomes 2, 1 becomes 0), and -1 neither asks nor changes.
    const Caso casos[] = {{-1, false, -1}, {0, true, 0}, {1, false, 0}, {3, false, 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE("PUNTUAR_APP " + std::to_string(c.puntuar));
        BDLocal::setIntForKey(BDLocal::PUNTUAR_APP, c.puntuar);
        abrirPrincipal();
        advance(0.5);
        EXPECT_EQ(principal->hayPopup, c.abre);
        EXPECT_EQ(BDLocal::getIntForKey(BDLocal::PUNTUAR_APP), c.queda);
        // Runs after the cases without a prompt as well, so it has to cope with a screen that has
        // no popup open.
        principal->cerrarPopupSinHook();
    }
    // 1 stores 0 at the first visit, and the next visit asks.
    BDLocal::setIntForKey(BDLocal::PUNTUAR_APP, 1);
    abrirPrincipal();
    EXPECT_FALSE(principal->hayPopup);
    abrirPrincipal();
    EXPECT_TRUE(principal->hayPopup);
}

TEST_F(PrincipalTest, TheServerSwitchesSetTheRunAndPromoteOneGameAtATime) {
    // Games 5 and 6 ask for a popup and game 4 does not. An offered game is marked under
    // DESCARGAR_JUEGO_ plus its key, and a marked game is passed over: the first visit offers 5,
    // and the second, given the same list, offers 6.
    const std::string juegos =
        R"("otrosJuegos":[{"key":5,"popUP":1,"urlAndroid":"https://tienda/5","imagen":"https://img/5.jpg",)"
        R"("texto_es":"juega a cinco","texto_en":"play five"},)"
        R"({"key":6,"popUP":1,"urlAndroid":"https://tienda/6","imagen":"https://img/6.jpg","texto_es":"seis"},)"
        R"({"key":4,"popUP":0,"urlAndroid":"https://tienda/4"}])";
    server->on(kOrden, R"({"correcto":"true","ordenPublicidad":"3,2,1",)" + juegos + "}");
    // Starts as true so that the false expected below can only be the work of an answer that lacks
    // the field.
    Constantes::USAR_AUTOMATA = true;
    abrirPrincipal();
    // The answer has to be in, and one frame run after it, before the switches and the popup are
    // read.
    settleHttp();
    frame();
    EXPECT_EQ(Constantes::ORDEN_PUBLICIDAD, "3,2,1");
    EXPECT_FALSE(Constantes::USAR_AUTOMATA) << "no \"automata\": no bot";
    EXPECT_TRUE(BDLocal::getBoolForKey("DESCARGAR_JUEGO_5"));
    EXPECT_FALSE(BDLocal::getBoolForKey("DESCARGAR_JUEGO_6")) << "waits for a later visit";
    EXPECT_FALSE(BDLocal::getBoolForKey("DESCARGAR_JUEGO_4"));
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().alpha(), 230);
    EXPECT_NE(popup().label("juega a cinco"), nullptr);
    EXPECT_EQ(popup().label(texto("atencion"))->getFontName(), "Foo.ttf");
    EXPECT_EQ(server->lastBody(kOrden)["idioma"].GetString(), std::string("es"));

    // The answer that brought the game is long gone when the player taps.
    server->on(kOrden, R"({"correcto":"false","mensaje":"error_servidor"})");
    acceptPopup();
    ASSERT_EQ(eng::Device::openedURLs().size(), 1u);
    EXPECT_EQ(eng::Device::openedURLs()[0], "https://tienda/5");
    EXPECT_FALSE(popupShowing());

    // The next visit offers the second game; a failed answer changes nothing.
    server->on(kOrden, R"({"correcto":"true","automata":1,)" + juegos + "}");
    // This answer gives "automata" as the number 1 where the fixture's gives the boolean true;
    // both turn the bot on.
    abrirPrincipal();
    settleHttp();
    frame();
    EXPECT_TRUE(Constantes::USAR_AUTOMATA);
    EXPECT_EQ(Constantes::ORDEN_PUBLICIDAD, "3,2,1") << "kept without \"ordenPublicidad\"";
    EXPECT_TRUE(BDLocal::getBoolForKey("DESCARGAR_JUEGO_6"));
    // Closes the second offer, so the check for no popup at the end concerns the last visit alone.
    cancelPopup();
    // Carries "automata":0 on purpose: if a failed answer were read for its switches, the bot
    // would go off.
    server->on(kOrden, R"({"correcto":"false","mensaje":"error_servidor","automata":0})");
    abrirPrincipal();
    settleHttp();
    frame();
    EXPECT_TRUE(Constantes::USAR_AUTOMATA);
    EXPECT_FALSE(popupShowing());
}

TEST_F(PrincipalTest, ARatePromptOnShowKeepsThePromotionForLater) {
    BDLocal::setIntForKey(BDLocal::PUNTUAR_APP, 0);
    server->on(kOrden, R"({"correcto":"true","automata":true,"otrosJuegos":[{"key":9,"popUP":1,"urlAndroid":"u"}]})");
    abrirPrincipal();
    settleHttp();
    frame();
    // The rating prompt holds the screen's popup when the answer arrives. Game 9 is then neither
    // offered nor marked, which leaves it free to be offered on another visit.
    EXPECT_TRUE(principal->hayPopup);
    EXPECT_FALSE(BDLocal::getBoolForKey("DESCARGAR_JUEGO_9"));
}

TEST_F(PrincipalTest, TheBackKeyQuitsClosesAPopupOrWaits) {
    abrirPrincipal();
    // The three states are tried from the most blocking to the least: spinner, popup, bare hub.
    // Quitting comes last because the earlier steps rely on the quit request still being unset.
    principal->mostrarCargando();
    pressBack();
    advance(0.5);
    EXPECT_FALSE(eng::Device::quitRequested());
    EXPECT_TRUE(principal->hayCargando);
    principal->ocultarCargando();

    principal->mostrarAlerta("rechazo_partida", "pop_ventana.png", "info_ico.png");
    advance(0.5);
    pressBack();
    advance(0.5);
    EXPECT_FALSE(popupShowing());
    EXPECT_FALSE(eng::Device::quitRequested());
    // Closing the alert also brings the banner back. The log is not cleared after opening, hence
    // at least one message and not exactly one.
    EXPECT_GE(java.sent("ponerVisibleBanner"), 1u);

    pressBack();
    EXPECT_TRUE(eng::Device::quitRequested());
}

TEST_F(PrincipalTest, WithoutAnAccountTheHubStaysEmptyButAsksForTheSwitches) {
    // An id of -1 is how the store says that there is no account. The hub then draws nothing and
    // registers nothing, yet its request for the switches still goes out.
    storeAccount(-1, "", "");
    abrirPrincipal();
    settleHttp();
    EXPECT_EQ(server->count(kOrden), 1u);
    EXPECT_EQ(findByImage("portada.jpg"), nullptr);
    EXPECT_EQ(java.sent("registrarGCM"), 0u);
}

// Starting the application with a stored account reaches the game's own hub.
TEST_F(PrincipalTest, TheSplashLeadsAStoredAccountToTheHub) {
    Pantallas::sustituirPrincipal(nullptr);
    Pantallas::sustituirMenu(nullptr);
    BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Arranque);
    // Stored after the initial values, so nothing written by that step can replace the account.
    storeAccount(kMiId, "ana");
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "uid-guardado");
    ASSERT_TRUE(startApp());
    advance(1.0);
    java.answer("recibirNotificacion", eng::Value(""));
    advance(1.5);
    EXPECT_NE(showing<PantallaPrincipal>(), nullptr);
    EXPECT_NE(findByImage("bt_jugar.png"), nullptr);
    // The menu behind it is the game's own.
    settleHttp();
    advance(0.5);
    tapImage("ico_ajustes_portada.png");
    advance(0.3);
    EXPECT_NE(showing<PantallaMenu>(), nullptr);
}

TEST_F(PrincipalTest, CreationRegistersPreloadsAnAdAndTurnsInGameVibrationOn) {
    struct Caso {
        const char* vibracion;  // stored text, nullptr: none
        bool queda;
    };
    const Caso casos[] = {{nullptr, true}, {"false", false}, {"true", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.vibracion ? c.vibracion : "none");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO, c.vibracion ? c.vibracion : "");
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, kMiId);
        Constantes::ORDEN_PUBLICIDAD = "1,2";
        // The counter carries over from case to case, so each opening is measured against the
        // value just before it and must add one.
        const int antes = BDLocal::obtenerPubliCompleta();
        // Empties the log so that the counts of exactly one below belong to this opening.
        java.clear();
        abrirPrincipal();
        EXPECT_EQ(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO), c.queda);
        EXPECT_EQ(java.sent("registrarGCM"), 1u);
        // The id travels to the Java layer as text, not as a number.
        EXPECT_EQ(java.last("registrarGCM").asMap().at("idUsuario").asString(), std::to_string(kMiId));
        ASSERT_EQ(java.sent("cargarPublicidadCompleta"), 1u);
        EXPECT_EQ(java.last("cargarPublicidadCompleta").asMap().at("ordenPublicidad").asString(), "1,2");
        EXPECT_EQ(BDLocal::obtenerPubliCompleta(), antes + 1);
    }
}

TEST_F(PrincipalTest, ThePromotionOpensOnlyAWebAddress) {
    struct Caso {
        const char* url;
        bool abre;
    };
    const Caso casos[] = {
        {"https://tienda/5", true},
        {"http://tienda/5", true},
        {"market://details?id=otro.juego", false},
        {"javascript:alert(1)", false},
        {"file:///data/data/juego/ajustes.xml", false},
        {"intent://tienda#Intent;end", false},
        {"", false},
    };
    int key = 20;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.url);
        clearLog();
        const std::size_t abiertas = eng::Device::openedURLs().size();
        server->on(kOrden, std::string(R"({"correcto":"true","otrosJuegos":[{"key":)") + std::to_string(++key) +
                               R"(,"popUP":1,"urlAndroid":")" + c.url + R"("}]})");
        abrirPrincipal();
        settleHttp();
        frame();
        ASSERT_TRUE(popupShowing());
        acceptPopup();
        EXPECT_FALSE(popupShowing());
        EXPECT_EQ(eng::Device::openedURLs().size() - abiertas, c.abre ? 1u : 0u);
        EXPECT_EQ(logged("direccion web rechazada"), !c.abre);
    }
}
