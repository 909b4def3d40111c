// Facebook log-in from any screen ("loginFB", "guardar_id_fb", what follows it) and the
// screenshot share (capture into the writable folder, "compartirFBcaptura", its answer
// and the share-success picture).
#include <rapidjson/document.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "eng/engine.h"
#include "model/Constantes.h"
#include "platform/java_bridge.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"
#include "support/http_settle.h"
#include "support/render_kit.h"
#include "support/scripted_server.h"
#include "ui_fixture.h"

namespace {

// The name that the capture must have inside the writable folder. The failure test puts a folder
// under this same name to stop it from being written.
const char* const kCaptura = "plovinca_screenshot.png";

// The pairs have a const key, as the elements of a map do, so a braced list goes straight into the
// ValueMap and maps can be nested.
eng::Value mapa(std::initializer_list<std::pair<const std::string, eng::Value>> pares) {
    return eng::Value(eng::ValueMap(pares));
}

// A complete answer of the Java layer. Its "email" is what the request to the server must carry as
// "mail".
eng::Value respuestaLogin() {
    return mapa({{"idFB", "fb-77"}, {"nombre", "Ana"}, {"email", "ana@correo.es"}});
}

// Each test starts with player 42 and no Facebook id stored, a screen of its own and a scripted
// server.
class FacebookTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        server = std::make_unique<ScriptedServer>();
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 42);
        // An empty id makes a share go through the log-in first. Tests that want to share at once
        // store an id themselves.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "");
    }
    void TearDown() override {
        // The reverse of SetUp(): the server goes before what the base fixture set up.
        server.reset();
        UiTest::TearDown();
    }

    std::string idFB() const { return BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB); }
    std::string capturaPath() const { return writablePath() + kCaptura; }

    // The Java layer answers a callback; the answer arrives at the next frame.
    void javaAnswers(const std::string& callback, const eng::Value& v = eng::Value()) {
        java.answer(callback, v);
        frame();
    }

    // The log-in up to the server's answer: the Java layer's success, then the server.
    void loginHastaElServidor(const std::string& respuestaServidor) {
        server->on(Constantes::ACCION_GUARDAR_ID_FB, respuestaServidor);
        // The script has to be in place before this, and the Java layer's answer has to come after
        // it, because it is loginFB() that registers the callbacks.
        pantalla->loginFB();
        javaAnswers("loginFBCompleto", respuestaLogin());
        // A failed ASSERT only ends this helper, not the test that called it.
        ASSERT_TRUE(settleHttp());
    }

    // Every node of the screen showing the share-success picture.
    eng::Sprite* fotoCompartido() const { return findByImage("alerta_acierto.png"); }

    std::unique_ptr<ScriptedServer> server;
};

// ---------------------------------------------------------------- log-in

TEST_F(FacebookTest, ALogInShowsTheSpinnerAndAsksTheJavaLayerUntilItAnswers) {
    pantalla->loginFB();
    EXPECT_TRUE(spinnerShowing());
    EXPECT_TRUE(Constantes::LOGANDO_FB);
    EXPECT_EQ(java.sent("loginFB"), 1u);
    // The request carries no data: the value that went with it is null.
    EXPECT_TRUE(java.last("loginFB").isNull());
    EXPECT_TRUE(platform::JavaBridge::hasCallback("loginFBCompleto"));
    EXPECT_TRUE(platform::JavaBridge::hasCallback("loginFBError"));
    // Nothing moves until the answer comes.
    advance(30);
    // Thirty seconds without an answer change nothing: neither the spinner nor the flag gives up
    // on its own.
    EXPECT_TRUE(spinnerShowing());
    EXPECT_TRUE(Constantes::LOGANDO_FB);
}

TEST_F(FacebookTest, ASuccessfulLogInSavesTheIdWithTheServerBehindTheSpinner) {
    server->on(Constantes::ACCION_GUARDAR_ID_FB, R"({"correcto":"true","idFB":"fb-77"})");
    // Marks the log-in as asked from the friends row, which decides what follows once the id is
    // saved.
    pantalla->fbAmigos = true;
    pantalla->loginFB();
    javaAnswers("loginFBCompleto", respuestaLogin());
    // The flag covers only the Java layer's part, so it falls as soon as that answer arrives,
    // before the server has been heard. Either answer ends the log-in, so both callbacks must be
    // gone.
    EXPECT_FALSE(Constantes::LOGANDO_FB);
    EXPECT_FALSE(platform::JavaBridge::hasCallback("loginFBCompleto"));
    EXPECT_FALSE(platform::JavaBridge::hasCallback("loginFBError"));
    EXPECT_TRUE(spinnerShowing()) << "the spinner stays up while the server saves the id";
    EXPECT_TRUE(logged("idFB fb-77"));

    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(server->count(Constantes::ACCION_GUARDAR_ID_FB), 1u);
    rapidjson::Document body;
    body.Parse(server->bodies(Constantes::ACCION_GUARDAR_ID_FB).front().c_str());
    ASSERT_TRUE(body.IsObject());
    std::vector<std::string> claves;
    // rapidjson keeps members in the order of the text, so this checks the order of the keys as
    // well as their names.
    for (auto it = body.MemberBegin(); it != body.MemberEnd(); ++it) claves.push_back(it->name.GetString());
    // Needed before claves.begin() + 5 is formed below. More keys may follow the first five; they
    // are not compared.
    ASSERT_GE(claves.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(claves.begin(), claves.begin() + 5),
              (std::vector<std::string>{"idFB", "idUsuario", "nombre", "mail", "accion"}));
    EXPECT_STREQ(body["idFB"].GetString(), "fb-77");
    EXPECT_EQ(body["idUsuario"].GetInt(), 42);
    EXPECT_STREQ(body["nombre"].GetString(), "Ana");
    EXPECT_STREQ(body["mail"].GetString(), "ana@correo.es");

    EXPECT_EQ(idFB(), "fb-77");
    EXPECT_FALSE(spinnerShowing());
    // Asked from the Facebook friends row: the friends list follows.
    EXPECT_FALSE(pantalla->fbAmigos);
    // The one hook called is that of the friends list. The flag has been used up by then, so a
    // later log-in does not open the list again.
    EXPECT_EQ(takeHooks(), (std::vector<std::string>{"amigosFB"}));
    frame();
    // A log-in that no share asked for must not end in a capture, even after another frame.
    EXPECT_EQ(java.sent("compartirFBcaptura"), 0u);
}

TEST_F(FacebookTest, AnAnswerWithoutTheIdKeepsTheIdThatWasSent) {
    // The server confirms but does not repeat the id, so the "fb-77" stored can only be the one
    // the Java layer gave.
    loginHastaElServidor(R"({"correcto":"true"})");
    EXPECT_EQ(idFB(), "fb-77");
}

TEST_F(FacebookTest, ARefusedLogInEndsWithTheFacebookAlert) {
    pantalla->loginFB();
    javaAnswers("loginFBError", eng::Value("cancelado"));
    EXPECT_FALSE(Constantes::LOGANDO_FB);
    EXPECT_FALSE(spinnerShowing());
    advance(0.3);
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().text(), texto("error_fb"));
    EXPECT_FALSE(platform::JavaBridge::hasCallback("loginFBCompleto"));
    // The refusal ends in the device: the server hears nothing of it and the stored id stays
    // empty.
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(idFB(), "");
}

TEST_F(FacebookTest, AMalformedLogInAnswerEndsWithTheAlertAndSavesNothing) {
    // None of these holds a non-empty text under "idFB", the one field a log-in cannot do without.
    // Name and email alone are not enough.
    const struct {
        const char* nombre;
        eng::Value valor;
    } casos[] = {
        {"nothing", eng::Value()},
        {"a text", eng::Value("fb-77")},
        {"a number", eng::Value(77)},
        {"a list", eng::Value(eng::ValueVector{eng::Value("fb-77")})},
        {"a map without idFB", mapa({{"nombre", "Ana"}, {"email", "ana@correo.es"}})},
        {"an empty idFB", mapa({{"idFB", ""}, {"nombre", "Ana"}})},
        {"an idFB that is a map", mapa({{"idFB", mapa({{"id", "fb-77"}})}})},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case gets a new screen, so the alert of the one before cannot be taken for its own.
        reiniciarPantalla();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "");
        pantalla->loginFB();
        javaAnswers("loginFBCompleto", c.valor);
        EXPECT_FALSE(Constantes::LOGANDO_FB);
        EXPECT_FALSE(spinnerShowing()) << "the screen must not stay frozen";
        advance(0.3);
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().text(), texto("error_fb"));
        // Waits before counting, so that a request sent by mistake would have arrived and be seen.
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(server->count(Constantes::ACCION_GUARDAR_ID_FB), 0u);
        EXPECT_EQ(idFB(), "");
    }
}

TEST_F(FacebookTest, AFailedSaveShowsItsTextAndKeepsTheStoredId) {
    // Each case has its way to make the save fail and the key of the text expected: the server's
    // own message when there is one, the connection error when the answer is unreadable or never
    // comes.
    const struct {
        const char* nombre;
        std::function<void(ScriptedServer&)> guion;
        std::string texto;
    } casos[] = {
        {"refused",
         [](ScriptedServer& s) {
             s.on(Constantes::ACCION_GUARDAR_ID_FB, R"({"correcto":"false","mensaje":"fb_ya_usado"})");
         },
         "fb_ya_usado"},
        {"garbage", [](ScriptedServer& s) { s.garbage(Constantes::ACCION_GUARDAR_ID_FB); }, "ERROR_CONEXION"},
        {"no server", [](ScriptedServer& s) { s.refuse(); }, "ERROR_CONEXION"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        reiniciarPantalla();
        server.reset();  // the old one gives the server address back when it goes
        server = std::make_unique<ScriptedServer>();
        // Different from the "fb-77" of the log-in, so a save that failed and still wrote the new
        // id would show.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-antiguo");
        c.guion(*server);
        pantalla->fbAmigos = true;
        pantalla->loginFB();
        javaAnswers("loginFBCompleto", respuestaLogin());
        // The Java layer's part went well; what fails in every case is the save, so the checks
        // come after the server's turn.
        ASSERT_TRUE(settleHttp());
        EXPECT_TRUE(logged("ERROR no controlado"));
        EXPECT_FALSE(spinnerShowing());
        advance(0.3);
        ASSERT_TRUE(popupShowing());
        // The outer texto is the fixture's lookup by key, the inner one the field of the case.
        EXPECT_EQ(popup().text(), texto(c.texto));
        EXPECT_EQ(idFB(), "fb-antiguo");
        EXPECT_TRUE(pantalla->fbAmigos) << "nothing followed the failed log-in";
        EXPECT_TRUE(takeHooks().empty());
    }
}

TEST_F(FacebookTest, TheLogInEndsWhenItsScreenGoesBeforeTheAnswer) {
    pantalla->loginFB();
    ASSERT_TRUE(Constantes::LOGANDO_FB);
    // The flag outlives the screen, so the screen that raised it has to lower it when it goes.
    // Otherwise a log-in would seem to be running with nobody waiting for it.
    reiniciarPantalla();  // the old screen is released
    EXPECT_FALSE(Constantes::LOGANDO_FB);
    // The late answer reaches nobody and sends nothing.
    javaAnswers("loginFBCompleto", respuestaLogin());
    // Gives a request that should not exist the time to arrive before the count is taken.
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(FacebookTest, AScreenThatGoesLeavesTheNextScreensLogInRunning) {
    pantalla->loginFB();
    // The next screen starts its own log-in before the old one is gone.
    PantallaPrueba* siguiente = PantallaPrueba::create();
    // The order is the point of the test. The new screen starts its log-in while the old one still
    // lives, and the frame then releases the old one. Its clean-up runs last and must leave alone
    // the callbacks and the flag, which by now belong to the new screen.
    eng::Director::instance().replaceScene(Alertas::escenaCon(siguiente));
    siguiente->loginFB();
    frame();
    // The old screen is gone after the frame, so the fixture's pointer must move to the one on
    // show.
    pantalla = siguiente;
    EXPECT_TRUE(Constantes::LOGANDO_FB);
    EXPECT_TRUE(platform::JavaBridge::hasCallback("loginFBCompleto"));
    server->on(Constantes::ACCION_GUARDAR_ID_FB, R"({"correcto":"true","idFB":"fb-77"})");
    javaAnswers("loginFBCompleto", respuestaLogin());
    ASSERT_TRUE(settleHttp());
    // One log-in was answered, so one save is sent, although two screens had asked.
    EXPECT_EQ(server->count(Constantes::ACCION_GUARDAR_ID_FB), 1u);
}

// ---------------------------------------------------------------- sharing

TEST_F(FacebookTest, ShareWithAStoredIdCapturesTheScreenWithItsHeaderAndHandsItOver) {
    // With an id stored the share starts at once, without a log-in.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-77");
    pantalla->compartirPantalla(pantalla, eng::Vec2(240, 195), 1);
    // The banner goes and the header is put up in the call itself, so that the frame drawn next is
    // already the one to capture.
    EXPECT_EQ(java.sent("quitarPublicidad"), 1u);
    ASSERT_NE(pantalla->cabeceraCompartir.get(), nullptr);
    EXPECT_EQ(java.sent("compartirFBcaptura"), 0u) << "the capture waits for the frame to be drawn";

    frame();
    ASSERT_TRUE(std::filesystem::exists(capturaPath()));
    // The picture is the screen: its button where the screen puts it, and the header.
    testkit::Shot shot = testkit::readPng(capturaPath());
    ASSERT_FALSE(shot.empty());
    testkit::Shot cabecera = testkit::readPng(packageDir() + "/img/cabecera_texto.png", 400, 100);
    testkit::Shot boton = testkit::readPng(packageDir() + "/img/bt_azul.png", 190, 70);
    ASSERT_FALSE(cabecera.empty());
    ASSERT_FALSE(boton.empty());
    // The header is 400 by 100, so its middle pixel (200, 50) must be found at (240, 195), the
    // point given to compartirPantalla(). The 2 is the difference allowed in colour.
    EXPECT_TRUE(testkit::near(shot.at(240, 195), eng::Color3B(cabecera.at(200, 50)), 2));
    // A pixel 15 in from the button's edge, found at x 160: the left edge is then at 145 and the
    // middle at 145 + 95 = 240, half the width of the screen.
    EXPECT_TRUE(testkit::near(shot.at(160, 630), eng::Color3B(boton.at(15, 15)), 2));

    ASSERT_EQ(java.sent("compartirFBcaptura"), 1u);
    const eng::Value enviado = java.last("compartirFBcaptura");
    ASSERT_TRUE(enviado.isMap());
    EXPECT_EQ(enviado.asMap().size(), 1u) << "only the text travels";
    EXPECT_EQ(enviado.asMap().at("texto").asString(), Utilidades::obtenerCadenaIdioma("TXT_COMPARTIR_RESULTADO"));
    EXPECT_TRUE(spinnerShowing());
    EXPECT_EQ(java.last("trackGoogleAnalytics").asMap().at("myId").asString(), "COMPARTIR FB");
    EXPECT_TRUE(platform::JavaBridge::hasCallback("compartidoCorrecto"));

    // Ends the share: spinner, header and callback all go before the picture shows.
    javaAnswers("compartidoCorrecto", mapa({{"resul", 1}}));
    EXPECT_FALSE(spinnerShowing());
    EXPECT_EQ(pantalla->cabeceraCompartir.get(), nullptr);
    EXPECT_EQ(findByImage("cabecera_texto.png"), nullptr);
    EXPECT_FALSE(platform::JavaBridge::hasCallback("compartidoCorrecto"));
    eng::Sprite* foto = fotoCompartido();
    ASSERT_NE(foto, nullptr);
    EXPECT_EQ(centreOf(foto), eng::Vec2(240, 520));
    // Over a fully black screen, without a button, and the popup flags untouched.
    auto* negro = dynamic_cast<eng::LayerColor*>(foto->getParent()->getParent());
    // The picture sits in a holder inside the black layer, hence the two steps up. A null here
    // means that this nesting has changed.
    ASSERT_NE(negro, nullptr);
    EXPECT_EQ(negro->getParent(), pantalla);
    EXPECT_EQ(negro->getLocalZOrder(), Alertas::Z_POPUP);
    EXPECT_EQ(negro->getFillColor(), eng::Color4B(0, 0, 0, 255));
    EXPECT_EQ(negro->getContentSize(), eng::Size(480, 800));
    EXPECT_FALSE(pantalla->hayPopup);
    // The layer's colour and size do not prove that it covers what is beneath, so the screen is
    // drawn and its pixels looked at. The button's colour must not appear anywhere.
    testkit::Shot exito = testkit::renderScreen(writablePath() + "exito.png");
    EXPECT_TRUE(testkit::near(exito.at(20, 20), eng::Color3B::BLACK, 0));
    EXPECT_TRUE(testkit::near(exito.at(240, 100), eng::Color3B::BLACK, 0));
    EXPECT_EQ(exito.count(eng::Color3B(boton.at(15, 15)), 2), 0u) << "the screen's button shows through";

    // The two steps bracket the time the picture stays: still there after 1.7 seconds, gone by
    // 1.8.
    advance(1.7);
    EXPECT_NE(fotoCompartido(), nullptr);
    advance(0.1);
    EXPECT_EQ(fotoCompartido(), nullptr);
    EXPECT_EQ(findAllByImage("alerta_acierto.png", true).size(), 0u);
}

TEST_F(FacebookTest, ShareWithoutAStoredIdLogsInFirstThenCapturesWithoutAHeader) {
    server->on(Constantes::ACCION_GUARDAR_ID_FB, R"({"correcto":"true","idFB":"fb-77"})");
    // Left over from an earlier visit to the friends row. The share has to clear it, or the log-in
    // would open the friends list; the empty hooks at the end confirm that it does not.
    pantalla->fbAmigos = true;
    pantalla->compartirPantalla(pantalla, eng::Vec2(240, 195), 1);
    EXPECT_FALSE(pantalla->fbAmigos);
    EXPECT_EQ(java.sent("loginFB"), 1u);
    EXPECT_EQ(java.sent("quitarPublicidad"), 0u);
    javaAnswers("loginFBCompleto", respuestaLogin());
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(idFB(), "fb-77");
    // The capture waits for a drawn frame here too, so one is needed after the server's answer.
    frame();
    ASSERT_EQ(java.sent("compartirFBcaptura"), 1u);
    EXPECT_EQ(pantalla->cabeceraCompartir.get(), nullptr);
    EXPECT_EQ(java.sent("quitarPublicidad"), 0u) << "the log-in path leaves the banner";
    EXPECT_TRUE(std::filesystem::exists(capturaPath()));
    // Ending the share with no header to remove is harmless.
    javaAnswers("compartidoCorrecto", mapa({{"resul", 1}}));
    EXPECT_FALSE(spinnerShowing());
    EXPECT_NE(fotoCompartido(), nullptr);
    EXPECT_TRUE(takeHooks().empty());
}

TEST_F(FacebookTest, OnlyAShareThatWorkedShowsTheSuccessPicture) {
    // Only a map whose "resul" is 1, as number or as text, counts as shared. Any other answer here
    // still ends the share and cleans up, but shows no picture.
    const struct {
        const char* nombre;
        eng::Value respuesta;
        bool exito;
    } casos[] = {
        {"shared", mapa({{"resul", 1}}), true},
        {"shared, as text", mapa({{"resul", "1"}}), true},
        {"not shared", mapa({{"resul", 0}}), false},
        {"not shared, as text", mapa({{"resul", "0"}}), false},
        {"no resul", mapa({{"otro", 1}}), false},
        {"not a map", eng::Value("ok"), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        reiniciarPantalla();
        // Stored again for each case, so that the share goes straight to the capture and not
        // through a log-in.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-77");
        pantalla->compartirPantalla(pantalla, eng::Vec2(240, 195), 1);
        // The callback is registered once the capture has been taken, so the answer cannot be
        // given before this frame.
        frame();
        ASSERT_TRUE(platform::JavaBridge::hasCallback("compartidoCorrecto"));
        javaAnswers("compartidoCorrecto", c.respuesta);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(pantalla->cabeceraCompartir.get(), nullptr);
        EXPECT_EQ(findByImage("cabecera_texto.png"), nullptr);
        EXPECT_EQ(fotoCompartido() != nullptr, c.exito);
        EXPECT_FALSE(platform::JavaBridge::hasCallback("compartidoCorrecto"));
        // Longer than the success picture stays, so it is over before the next case.
        advance(2);
    }
}

TEST_F(FacebookTest, AShareAnsweredAsNotLoggedInStartsALogInAndSharesAgainAfterIt) {
    // The id stored is enough to start the share; it is the Java layer's answer that tells it no
    // longer serves.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-caducado");
    server->on(Constantes::ACCION_GUARDAR_ID_FB, R"({"correcto":"true","idFB":"fb-77"})");
    pantalla->fbAmigos = true;
    pantalla->compartirPantalla(pantalla, eng::Vec2(240, 195), 1);
    frame();
    // Called without a value, so the answer is null. That means "not logged in", unlike a text or
    // a map without "resul", which just end the share.
    javaAnswers("compartidoCorrecto");
    EXPECT_TRUE(logged("COMPARTIDO CORRECTO"));
    EXPECT_FALSE(pantalla->fbAmigos);
    EXPECT_EQ(java.sent("loginFB"), 1u);
    EXPECT_TRUE(Constantes::LOGANDO_FB);
    EXPECT_TRUE(spinnerShowing());
    EXPECT_EQ(fotoCompartido(), nullptr);

    javaAnswers("loginFBCompleto", respuestaLogin());
    ASSERT_TRUE(settleHttp());
    frame();
    EXPECT_EQ(idFB(), "fb-77");
    // Counted over the whole test: the share that was turned away and the one repeated after the
    // log-in.
    EXPECT_EQ(java.sent("compartirFBcaptura"), 2u);
    javaAnswers("compartidoCorrecto", mapa({{"resul", 1}}));
    EXPECT_NE(fotoCompartido(), nullptr);
    EXPECT_FALSE(spinnerShowing());
}

TEST_F(FacebookTest, AFailedCaptureBringsTheBannerBackAndSharesNothing) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-77");
    // A folder where the picture should go: the file cannot be written.
    std::filesystem::create_directories(capturaPath());
    // The share begins as usual and hides the banner; it is the writing of the file that fails, in
    // the frame that follows.
    pantalla->compartirPantalla(pantalla, eng::Vec2(240, 195), 1);
    frame();
    EXPECT_TRUE(logged("Capture screen failed."));
    // Undoes the hiding of the banner, since no answer from the Java layer will come to end this
    // share.
    EXPECT_EQ(java.sent("ponerVisibleBanner"), 1u);
    EXPECT_EQ(java.sent("compartirFBcaptura"), 0u);
    EXPECT_FALSE(spinnerShowing());
    EXPECT_FALSE(popupShowing());
    EXPECT_FALSE(platform::JavaBridge::hasCallback("compartidoCorrecto"));
    EXPECT_EQ(findByImage("cabecera_texto.png"), nullptr) << "the header stayed over the screen";

    // A second try, once the picture can be written, shares with one header only.
    std::filesystem::remove_all(capturaPath());
    pantalla->compartirPantalla(pantalla, eng::Vec2(240, 195), 1);
    // Counted before the frame, while the header is up: one left from the failed try would make
    // two.
    EXPECT_EQ(findAllByImage("cabecera_texto.png").size(), 1u);
    frame();
    // The failed try sent none, so this one belongs to the second.
    EXPECT_EQ(java.sent("compartirFBcaptura"), 1u);
}

TEST_F(FacebookTest, ACaptureForAScreenThatIsGoneIsDropped) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-77");
    // Within one frame the share starts and the screen is replaced: the screen is gone
    // by the time the frame is over and the picture would be taken.
    PantallaPrueba* vieja = pantalla;
    // Posted so that both steps run inside one frame. The raw pointer is good there because the
    // old screen is still on show when the task runs; the capture falls due only after it has been
    // replaced.
    eng::MainQueue::post([vieja] {
        vieja->compartirPantalla(vieja, eng::Vec2(240, 195), 1);
        eng::Director::instance().replaceScene(PantallaAtras::createScene());
    });
    // The screen is about to be released, so the fixture must not keep a pointer to it.
    pantalla = nullptr;
    frames(3);
    ASSERT_NE(showing<PantallaAtras>(), nullptr);
    // Shows that the share did start, so the zeros below mean that the capture was dropped, not
    // that it was never asked for.
    EXPECT_EQ(java.sent("quitarPublicidad"), 1u);
    EXPECT_EQ(java.sent("compartirFBcaptura"), 0u);
    // A dropped capture is not a failed one: it does not ask for the banner either.
    EXPECT_EQ(java.sent("ponerVisibleBanner"), 0u);
    EXPECT_FALSE(std::filesystem::exists(capturaPath()));
}

}  // namespace
