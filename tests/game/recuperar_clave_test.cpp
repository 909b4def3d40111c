// The password recovery screen: its client checks, the request and its two answers, and
// its two ways back (the button to the log-in screen, the back key to the entry screen).
#include <string>
#include <vector>

#include "cuentas_fixture.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaRecuperarClave.h"

namespace {

// The same name scripts the server's answer and picks out the requests it received.
const char* const kRecuperar = "recuperar_contrasena_con_correo";

class RecuperarClaveTest : public CuentasTest {
protected:
    // The stored user id is set to 0 before the screen opens, so a later check that it is still 0
    // shows that recovering a password logs nobody in.
    void SetUp() override {
        CuentasTest::SetUp();
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
        pantalla = abrir<PantallaRecuperarClave>();
        ASSERT_NE(pantalla, nullptr);
    }

    // Goes through the fields and the button as a player would. The checks run on the tap, but the
    // server's answer has to be waited for with esperarRespuestas().
    void recuperar(const std::string& nombre, const std::string& correo) {
        escribir("usuario", nombre);
        escribir("correo_desc_mail_rec", correo);
        tapText(texto("recuperar"));
    }
    bool camposVisibles() const { return pantalla->campoUsuario->isVisible() && pantalla->campoCorreo->isVisible(); }

    // The screen last opened, not owned here. The loops open a new one for each case and must
    // store it again, since the old pointer refers to a screen that has been replaced.
    PantallaRecuperarClave* pantalla = nullptr;
};

TEST_F(RecuperarClaveTest, NeedsBothTextsAndSendsThemTrimmed) {
    struct Caso {
        const char* nombre;
        std::string usuario, correo;
        bool envia;
        std::string nombreEnviado, correoEnviado;
    };
    // Trimming comes before the check, so "   " counts as missing while " ana " is sent as "ana".
    // Spaces inside the text are kept, as the last case shows.
    const Caso casos[] = {
        {"both empty", "", "", false, "", ""},
        {"no e-mail", "ana", "", false, "", ""},
        {"no name", "", "ana@correo.es", false, "", ""},
        {"an e-mail of spaces", "ana", "   ", false, "", ""},
        {"a name of spaces", "  ", "ana@correo.es", false, "", ""},
        {"both given", "ana", "ana@correo.es", true, "ana", "ana@correo.es"},
        {"spaces around", " ana ", "  ana@correo.es ", true, "ana", "ana@correo.es"},
        {"the e-mail is not checked", "ana", "no es un correo", true, "ana", "no es un correo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new server for each case, so the request count and the last body cannot come from the
        // case before.
        nuevoServidor();
        server->on(kRecuperar, R"({"correcto":"true"})");
        pantalla = abrir<PantallaRecuperarClave>();
        recuperar(c.usuario, c.correo);
        if (!c.envia) {
            EXPECT_EQ(alertaMostrada(), texto("error_campos"));
            EXPECT_NE(popup().sprite("caution_ico.png"), nullptr);
            // Both fields must be hidden while the alert is up. Negating camposVisibles() would be
            // satisfied with just one of them hidden.
            EXPECT_FALSE(pantalla->campoUsuario->isVisible() || pantalla->campoCorreo->isVisible());
            acceptPopup();
            EXPECT_TRUE(camposVisibles());
            // Gives a request sent by mistake time to arrive; without the wait, the count could be
            // 0 merely because it was read too early.
            esperarRespuestas();
            EXPECT_EQ(server->requestCount(), 0u);
            continue;
        }
        EXPECT_TRUE(spinnerShowing());
        esperarRespuestas();
        // The lists are compared in order, so moving a field within the request fails here just as
        // adding or removing one does.
        EXPECT_EQ(clavesDe(kRecuperar), (std::vector<std::string>{"nombre", "mail", "accion", "version", "deviceID",
                                                                  "token"}));
        const rapidjson::Document b = server->lastBody(kRecuperar);
        EXPECT_EQ(std::string(b["nombre"].GetString()), c.nombreEnviado);
        EXPECT_EQ(std::string(b["mail"].GetString()), c.correoEnviado);
    }
}

TEST_F(RecuperarClaveTest, AnAcceptedRequestInformsAndAFailedOneExplainsWithoutResending) {
    struct Caso {
        const char* nombre;
        std::function<void(ScriptedServer&)> guion;
        std::string mostrado;
        const char* icono;
        // Whether the fields show while the message is up: the information after a success leaves
        // them visible, the error alerts hide them.
        bool camposVisibles;
    };
    // "mail_no_existe" in the server's answer is a key, and the player sees the text it stands
    // for. An unreadable answer and an unreachable server end in the same connection error.
    const Caso casos[] = {
        {"accepted", [](ScriptedServer& s) { s.on(kRecuperar, R"({"correcto":"true"})"); },
         texto("texto_recuperar_pass"), "info_ico.png", true},
        {"refused",
         [](ScriptedServer& s) { s.on(kRecuperar, R"({"correcto":"false","mensaje":"mail_no_existe"})"); },
         texto("mail_no_existe"), "caution_ico.png", false},
        {"garbage", [](ScriptedServer& s) { s.garbage(kRecuperar); }, texto("ERROR_CONEXION"), "caution_ico.png",
         false},
        {"no server", [](ScriptedServer& s) { s.refuse(); }, texto("ERROR_CONEXION"), "caution_ico.png", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        c.guion(*server);
        pantalla = abrir<PantallaRecuperarClave>();
        clearLog();
        recuperar("ana", "ana@correo.es");
        esperarRespuestas();
        // The log was cleared after the screen opened, so a count of exactly one means that the
        // failed request was not sent again.
        EXPECT_EQ(loggedCount("enviamos al servidor"), 1u);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(alertaMostrada(), c.mostrado);
        EXPECT_EQ(popup().image(), "pop_ventana.png");
        EXPECT_NE(popup().sprite(c.icono), nullptr);
        EXPECT_EQ(camposVisibles(), c.camposVisibles);
        acceptPopup();
        EXPECT_TRUE(camposVisibles());
        EXPECT_NE(showing<PantallaRecuperarClave>(), nullptr) << "the player stays";
        // The name typed is still there after the message, so the player can correct the e-mail
        // and try again.
        EXPECT_EQ(pantalla->campoUsuario->getText(), "ana");
        EXPECT_EQ(idGuardado(), 0);
    }
}

TEST_F(RecuperarClaveTest, TheBackButtonLeadsToTheLogInAndTheBackKeyToTheEntry) {
    tapImage("ico_volver.png");
    // The transition has to be read while it is still the pending scene; pasarPantalla() completes
    // it, and then only the new screen is left to check.
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInR*>(eng::Director::instance().getNextScene()), nullptr);
    pasarPantalla();
    EXPECT_NE(showing<PantallaLogin>(), nullptr);

    // The button has already led away from the first screen, so the back key needs a newly opened
    // one.
    pantalla = abrir<PantallaRecuperarClave>();
    pressBack();
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInL*>(eng::Director::instance().getNextScene()), nullptr);
    pasarPantalla();
    EXPECT_NE(showing<PantallaEntrada>(), nullptr);
}

}  // namespace
