// The log-in screen: its client checks, the "login" request with its re-sends of lost
// answers, what an accepted log-in stores, and its ways out.
#include <string>
#include <vector>

#include "cuentas_fixture.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaRecuperarClave.h"

namespace {

// Names the request both when an answer is scripted and when the bodies posted are looked up, so
// the two cannot drift apart.
const char* const kLogin = "login";
// The name is "Ana" while the tests type "ana", so the stored name shows whether it came from the
// answer or from the box.
const char* const kAceptado = R"({"correcto":"true","idUsuario":12,"nombre":"Ana","mail":"ana@correo.es","token":"tk-12"})";

class LoginTest : public CuentasTest {
protected:
    // The stored id is set to 0 before the screen opens, so an id of 12 found later can only come
    // from an accepted log-in. The fatal check matters because a failure in SetUp keeps the test
    // body from running with a null `login`.
    void SetUp() override {
        CuentasTest::SetUp();
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
        login = abrir<PantallaLogin>();
        ASSERT_NE(login, nullptr);
    }

    // Types and taps but does not wait for the answer, so a caller can look at the spinner first
    // and must call esperarRespuestas() before judging what came back.
    void entrar(const std::string& nombre, const std::string& clave) {
        escribir("usuario", nombre);
        escribir("clave", clave);
        tapText(texto("jugar"));
    }
    // True only when both boxes show. A false result may mean that just one is hidden, so the
    // checks for hidden boxes look at each box by itself.
    bool camposVisibles() const { return login->campoUsuario->isVisible() && login->campoClave->isVisible(); }

    // The screen opened last. A test that opens another one must assign it again, because the box
    // checks go through this pointer.
    PantallaLogin* login = nullptr;
};

TEST_F(LoginTest, ChecksBothBoxesBeforeSending) {
    // The last two fields are compared only when `envia` is true; the refused cases leave them
    // blank.
    struct Caso {
        const char* nombre;
        std::string usuario, clave;
        bool envia;
        std::string nombreEnviado, claveEnviada;
    };
    // Spaces are trimmed at both ends before the check and before sending: "  ana " goes out as
    // "ana", "se creta" keeps its inner space, and a box of three spaces counts as empty.
    const Caso casos[] = {
        {"both empty", "", "", false, "", ""},
        {"no name", "", "secreta", false, "", ""},
        {"no password", "ana", "", false, "", ""},
        {"a name of spaces", "   ", "secreta", false, "", ""},
        {"a password of spaces", "ana", "    ", false, "", ""},
        {"both given", "ana", "secreta", true, "ana", "secreta"},
        {"spaces around both", "  ana ", " secreta  ", true, "ana", "secreta"},
        {"spaces inside are kept", "ana maria", "se creta", true, "ana maria", "se creta"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        // Scripted for the refused cases as well, so finding no request there is the work of the
        // screen's own check and not of a server without an answer.
        server->on(kLogin, kAceptado);
        login = abrir<PantallaLogin>();
        entrar(c.usuario, c.clave);
        if (!c.envia) {
            EXPECT_FALSE(spinnerShowing());
            EXPECT_EQ(alertaMostrada(), texto("error_campos"));
            EXPECT_EQ(popup().images(), (std::vector<std::string>{"pop_ventana.png", "bt_verde.png", "caution_ico.png"}));
            EXPECT_FALSE(login->campoUsuario->isVisible()) << "the boxes go under the alert";
            EXPECT_FALSE(login->campoClave->isVisible());
            acceptPopup();
            EXPECT_TRUE(camposVisibles());
            EXPECT_EQ(login->campoUsuario->getText(), c.usuario) << "the typed texts stay";
            // Gives a request sent by mistake the time to arrive before the count is taken.
            esperarRespuestas();
            EXPECT_EQ(server->requestCount(), 0u);
            continue;
        }
        EXPECT_TRUE(spinnerShowing());
        esperarRespuestas();
        // The vectors are compared whole, so an added, missing or reordered field fails here.
        EXPECT_EQ(clavesDe(kLogin), (std::vector<std::string>{"nombre", "pass", "os", "accion", "version",
                                                              "deviceID", "token"}));
        const rapidjson::Document b = server->lastBody(kLogin);
        EXPECT_EQ(std::string(b["nombre"].GetString()), c.nombreEnviado);
        EXPECT_EQ(std::string(b["pass"].GetString()), c.claveEnviada);
        EXPECT_STREQ(b["os"].GetString(), "android");
        EXPECT_FALSE(logged(c.claveEnviada)) << "the password never reaches the log";
    }
}

TEST_F(LoginTest, TheBoxesHoldThirteenAndFiftyCharactersAndThePasswordIsMasked) {
    // Twenty letters are typed and the first thirteen, a to m, stay; of the sixty x's below, fifty
    // stay. The extra characters are dropped and the rest of the text is kept.
    escribir("usuario", "abcdefghijklmnopqrst");
    escribir("clave", std::string(60, 'x'));
    EXPECT_EQ(login->campoUsuario->getText(), "abcdefghijklm");
    EXPECT_EQ(login->campoClave->getText(), std::string(50, 'x'));
    EXPECT_TRUE(login->campoClave->isPassword());
    EXPECT_FALSE(login->campoUsuario->isPassword());
    // The real text is all x's, so a single unmasked character would be found.
    EXPECT_EQ(login->campoClave->getDisplayedText().find('x'), std::string::npos);
}

TEST_F(LoginTest, AnAcceptedLogInStoresTheAccountTheServerAnswered) {
    struct Caso {
        const char* nombre;
        const char* respuesta;
        std::string nombreGuardado, mailGuardado;
    };
    // A missing name falls back to the one sent, already trimmed from " ana " to "ana". A missing
    // e-mail is stored as empty, as an empty one is, and the id is taken as 12 whether it comes as
    // a number or as a text.
    const Caso casos[] = {
        {"the server's name and e-mail", kAceptado, "Ana", "ana@correo.es"},
        {"an empty e-mail",
         R"({"correcto":"true","idUsuario":12,"nombre":"Ana","mail":"","token":"tk-12"})", "Ana", ""},
        {"no name: the name sent", R"({"correcto":"true","idUsuario":12,"mail":"a@b.es","token":"tk-12"})", "ana",
         "a@b.es"},
        {"an id as a text", R"({"correcto":"true","idUsuario":"12","nombre":"Ana","token":"tk-12"})", "Ana", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
        // Values left by an earlier account. The e-mail must be replaced even when the answer has
        // none, the friends flag must turn true, and the Facebook id and the guest entry must come
        // through untouched.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, "antes@correo.es");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-antes");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_SOY_INVITADO, "guardado");
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
        // The counter is shared by all the cases, so it goes back to zero for each one to expect
        // exactly one main screen.
        PrincipalDePrueba::creadas = 0;
        server->on(kLogin, c.respuesta);
        login = abrir<PantallaLogin>();
        entrar(" ana ", "secreta");
        esperarRespuestas();
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(idGuardado(), 12);
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), c.nombreGuardado);
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_MAIL_USUARIO), c.mailGuardado);
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_TOKEN), "tk-12");
        EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA));
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_ID_FB), "fb-antes");
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_SOY_INVITADO), "guardado");
        EXPECT_TRUE(logged("id FB = fb-antes"));
        // The main screen is already created once the answers are in, but it is checked as the one
        // on show only after the change of screen has run.
        EXPECT_EQ(PrincipalDePrueba::creadas, 1);
        pasarPantalla();
        EXPECT_TRUE(enPrincipal());
    }
}

TEST_F(LoginTest, AFailedLogInShowsOneAlertAfterItsLastSend) {
    struct Caso {
        const char* nombre;
        std::function<void(ScriptedServer&)> guion;
        std::string mostrado;
        std::size_t envios;  // an answer ends the log-in; only no answer is sent again
    };
    const Caso casos[] = {
        {"wrong password", [](ScriptedServer& s) { s.on(kLogin, R"({"correcto":"false","mensaje":"clave_incorrecta"})"); },
         texto("clave_incorrecta"), 1},
        {"a message no table holds",
         [](ScriptedServer& s) { s.on(kLogin, R"({"correcto":"false","mensaje":"Servidor en obras"})"); },
         "Servidor en obras", 1},
        {"garbage", [](ScriptedServer& s) { s.garbage(kLogin); }, texto("ERROR_CONEXION"), 1},
        {"no server", [](ScriptedServer& s) { s.refuse(); }, texto("ERROR_CONEXION"), 21},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        c.guion(*server);
        login = abrir<PantallaLogin>();
        clearLog();
        entrar("ana", "secreta");
        esperarRespuestas();
        EXPECT_EQ(loggedCount("enviamos al servidor"), c.envios);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(alertaMostrada(), c.mostrado);
        EXPECT_EQ(loggedCount("Alertas::mostrarAlerta"), 1u);
        EXPECT_EQ(popup().image(), "pop_ventana.png");
        EXPECT_NE(popup().sprite("caution_ico.png"), nullptr);
        EXPECT_FALSE(login->campoUsuario->isVisible());
        EXPECT_EQ(idGuardado(), 0);
        EXPECT_EQ(PrincipalDePrueba::creadas, 0);
        acceptPopup();
        EXPECT_TRUE(camposVisibles());
        EXPECT_EQ(login->campoUsuario->getText(), "ana");
    }
}

TEST_F(LoginTest, ALogInThatTimesOutIsSentAgainAndGetsIn) {
    ScriptedServer::Answer callado;
    callado.silent = true;  // the client's read time-out ends the wait
    server->onSequence(kLogin, {callado, con(kAceptado)});
    clearLog();
    entrar("ana", "secreta");
    esperarRespuestas();
    EXPECT_EQ(sendsOf(kLogin), 2u);
    EXPECT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(idGuardado(), 12);
    EXPECT_EQ(PrincipalDePrueba::creadas, 1);
}

TEST_F(LoginTest, EveryResendPostsTheFirstBodyWhateverTheBoxesHoldMeanwhile) {
    server->onSequence(kLogin, trasPerder(2, kAceptado));
    entrar(" ana ", " secreta ");
    ASSERT_TRUE(settleHttpOnce());
    EXPECT_TRUE(spinnerShowing()) << "the spinner stays through the re-sends";
    login->campoUsuario->setText(" otra ");
    login->campoClave->setText("distinta");
    esperarRespuestas();
    const auto cuerpos = server->bodies(kLogin);
    ASSERT_EQ(cuerpos.size(), 3u);
    for (const std::string& c : cuerpos) EXPECT_EQ(c, cuerpos.front());
    EXPECT_STREQ(server->lastBody(kLogin)["nombre"].GetString(), "ana");
    EXPECT_EQ(idGuardado(), 12);
}

TEST_F(LoginTest, TheButtonsLeadBackToTheEntryAndOnToTheRecovery) {
    tapImage("ico_volver.png");
    // The transition can be inspected only while it is pending, so this comes before
    // pasarPantalla(). Going back slides in from the left, and going on to the recovery slides in
    // from the right.
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInL*>(eng::Director::instance().getNextScene()), nullptr);
    pasarPantalla();
    EXPECT_NE(showing<PantallaEntrada>(), nullptr);

    // The tap above left the log-in screen, so it is opened again for the second button.
    login = abrir<PantallaLogin>();
    EXPECT_NE(findByText(texto("t_recuperar_pass")), nullptr);
    EXPECT_NE(findByText(texto("utilizar_usu_glop")), nullptr);
    tapText(texto("recuperar"));
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInR*>(eng::Director::instance().getNextScene()), nullptr);
    pasarPantalla();
    EXPECT_NE(showing<PantallaRecuperarClave>(), nullptr);
    EXPECT_EQ(server->requestCount(), 0u);
}

}  // namespace
