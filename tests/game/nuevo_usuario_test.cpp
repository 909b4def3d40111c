// The new-account screen: its client checks, the "crear_usuario_sin_correo" request with
// its re-sends of lost answers, and what a created account stores.
#include <string>
#include <vector>

#include "cuentas_fixture.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaNuevoUsuario.h"

namespace {

// Drives the new-account form against a scripted server: it fills the four boxes, taps play and
// follows either the alert or the request. Rejected input must stop at an alert without any
// request, while accepted input goes out under the action named here and is repeated on failure,
// up to 21 sends in all. A successful answer must store the account and bring up the main screen;
// a final failure must leave the stored id at 0 and the typed texts in place. The tests share the
// pantalla pointer, which has to follow whichever screen was opened last.
const char* const kAlta = "crear_usuario_sin_correo";
// The id 40 and the token tk-40 are looked for in local storage once this answer has been handled.
const char* const kAceptado = R"({"correcto":"true","idUsuario":40,"token":"tk-40"})";

class NuevoUsuarioTest : public CuentasTest {
protected:
    void SetUp() override {
        CuentasTest::SetUp();
        // Starts with no account, so a later idGuardado() of 0 shows that a failed request stored
        // nothing, and 40 shows that the answer was stored. It is set before the screen opens.
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
        pantalla = abrir<PantallaNuevoUsuario>();
        ASSERT_NE(pantalla, nullptr);
    }

    // Goes through the form as a player would: the boxes are found by their placeholder keys, then
    // the play button is tapped by its translated text. It does not wait for answers, so callers
    // can look at the spinner or the alert first.
    void crear(const std::string& nombre, const std::string& clave, const std::string& repetida,
               const std::string& correo) {
        escribir("usuario", nombre);
        escribir("clave", clave);
        escribir("clave_repetir", repetida);
        escribir("correo_desc_mail", correo);
        tapText(texto("jugar"));
    }
    // True as soon as one box shows, so expecting false demands that all four are hidden. The
    // opposite check, that all are back, cannot use this helper and tests each box.
    bool algunCampoVisible() const {
        for (eng::EditBox* c : {pantalla->campoUsuario, pantalla->campoClave, pantalla->campoRepetirClave,
                                pantalla->campoCorreo})
            if (c->isVisible()) return true;
        return false;
    }

    // Belongs to the screen on show. A test that calls abrir again must assign the result here, or
    // algunCampoVisible would look at the boxes of the earlier screen.
    PantallaNuevoUsuario* pantalla = nullptr;
};

TEST_F(NuevoUsuarioTest, ChecksTheBoxesInOrderBeforeSending) {
    struct Caso {
        const char* nombre;
        std::string usuario, clave, repetida, correo;
        const char* alerta;  // null: sent
    };
    const Caso casos[] = {
        {"all empty", "", "", "", "", "error_campos"},
        {"no name", "", "abc", "abc", "", "error_campos"},
        {"a name of spaces (not too short)", "    ", "abc", "abc", "", "error_campos"},
        {"no password", "ana", "", "abc", "", "error_campos"},
        {"no repeated password", "ana", "abc", "", "", "error_campos"},
        {"a short name that also mismatches", "an", "abc", "xyz", "", "error_usuario_corto_largo"},
        {"two letters", "an", "abc", "abc", "", "error_usuario_corto_largo"},
        {"two letters, three bytes", "\xc3\xb1" "a", "abc", "abc", "", nullptr},
        {"the passwords differ", "ana", "abc", "abd", "", "pass_distintas"},
        {"the passwords differ in case", "ana", "abc", "ABC", "", "pass_distintas"},
        {"only spaces around differ", "ana", " abc", "abc  ", "", nullptr},
        {"no e-mail is fine", "ana", "abc", "abc", "", nullptr},
        {"any e-mail is fine", "ana", "abc", "abc", "no es un correo", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        server->on(kAlta, R"({"correcto":"false","mensaje":"usuario_existe"})");
        pantalla = abrir<PantallaNuevoUsuario>();
        crear(c.usuario, c.clave, c.repetida, c.correo);
        if (c.alerta) {
            EXPECT_FALSE(spinnerShowing());
            EXPECT_EQ(alertaMostrada(), texto(c.alerta));
            EXPECT_EQ(popup().image(), "pop_ventana.png");
            EXPECT_NE(popup().sprite("caution_ico.png"), nullptr);
            EXPECT_FALSE(algunCampoVisible()) << "the four boxes go under the alert";
            acceptPopup();
            EXPECT_TRUE(pantalla->campoUsuario->isVisible() && pantalla->campoClave->isVisible() &&
                        pantalla->campoRepetirClave->isVisible() && pantalla->campoCorreo->isVisible());
            esperarRespuestas();
            EXPECT_EQ(server->requestCount(), 0u);
        } else {
            EXPECT_TRUE(spinnerShowing());
            esperarRespuestas();
            EXPECT_EQ(server->count(kAlta), 1u) << "a refusal is final";
        }
    }
}

TEST_F(NuevoUsuarioTest, SendsAndStoresTheTrimmedNameAndEmail) {
    struct Caso {
        const char* nombre;
        std::string usuario, clave, correo;
        std::string nombreEnviado, claveEnviada, correoEnviado;
    };
    const Caso casos[] = {
        {"as typed", "ana", "abc", "ana@correo.es", "ana", "abc", "ana@correo.es"},
        {"spaces around", " ana  ", "  abc ", "  ana@correo.es ", "ana", "abc", "ana@correo.es"},
        {"no e-mail", "ana", "abc", "", "ana", "abc", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-antes");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_SOY_INVITADO, "guardado");
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
        PrincipalDePrueba::creadas = 0;
        // Two answers lost first: the re-sends carry the same body.
        server->onSequence(kAlta, trasPerder(2, kAceptado));
        pantalla = abrir<PantallaNuevoUsuario>();
        crear(c.usuario, c.clave, c.clave, c.correo);
        esperarRespuestas();

        const auto cuerpos = server->bodies(kAlta);
        ASSERT_EQ(cuerpos.size(), 3u);
        for (const std::string& b : cuerpos) EXPECT_EQ(b, cuerpos.front());
        EXPECT_EQ(ScriptedServer::keysOf(cuerpos.front()),
                  (std::vector<std::string>{"nombre", "pass", "mail", "os", "accion", "version", "deviceID", "token"}));
        const rapidjson::Document b = server->lastBody(kAlta);
        EXPECT_EQ(std::string(b["nombre"].GetString()), c.nombreEnviado);
        EXPECT_EQ(std::string(b["pass"].GetString()), c.claveEnviada);
        EXPECT_EQ(std::string(b["mail"].GetString()), c.correoEnviado);
        EXPECT_FALSE(b.HasMember("clave_repetir") || b.HasMember("idUsuario"));

        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(idGuardado(), 40);
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), c.nombreEnviado);
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_MAIL_USUARIO), c.correoEnviado);
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_TOKEN), "tk-40");
        // What a new account leaves alone.
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_ID_FB), "fb-antes");
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_SOY_INVITADO), "guardado");
        EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA));
        EXPECT_EQ(PrincipalDePrueba::creadas, 1);
        pasarPantalla();
        EXPECT_TRUE(enPrincipal());
    }
}

TEST_F(NuevoUsuarioTest, ARefusalShowsItsMessageAtOnceAndKeepsTheTexts) {
    server->on(kAlta, R"({"correcto":"false","mensaje":"usuario_existe"})");
    clearLog();
    crear("ana", "abc", "abc", "ana@correo.es");
    esperarRespuestas();
    EXPECT_EQ(loggedCount("enviamos al servidor"), 1u);
    EXPECT_FALSE(spinnerShowing());
    EXPECT_EQ(alertaMostrada(), texto("usuario_existe"));
    EXPECT_NE(popup().sprite("caution_ico.png"), nullptr);
    EXPECT_FALSE(algunCampoVisible());
    EXPECT_EQ(idGuardado(), 0);
    acceptPopup();
    EXPECT_EQ(pantalla->campoCorreo->getText(), "ana@correo.es");
    EXPECT_TRUE(pantalla->campoCorreo->isVisible());
}

TEST_F(NuevoUsuarioTest, OpensWithoutTheBannerAndWithItsBoxes) {
    // The message went out during SetUp, when the screen opened. At least one is asked for, not
    // exactly one, so repeats are allowed.
    EXPECT_GE(java.sent("quitarPublicidad"), 1u);
    struct Caja {
        const char* placeholder;
        int largo;
        eng::EditBox::InputMode modo;
        bool enmascarada;
    };
    const Caja cajas[] = {
        {"usuario", 13, eng::EditBox::InputMode::SINGLE_LINE, false},
        {"clave", 50, eng::EditBox::InputMode::SINGLE_LINE, true},
        {"clave_repetir", 50, eng::EditBox::InputMode::SINGLE_LINE, true},
        {"correo_desc_mail", 50, eng::EditBox::InputMode::EMAIL_ADDRESS, false},
    };
    for (const Caja& c : cajas) {
        SCOPED_TRACE(c.placeholder);
        eng::EditBox* caja = campo(c.placeholder);
        ASSERT_NE(caja, nullptr);
        // Sixty characters exceed both limits, so what remains in the box is the limit itself: 13
        // for the name, 50 for the others. With plain x letters, bytes and characters are the same
        // number.
        escribir(c.placeholder, std::string(60, 'x'));
        EXPECT_EQ(static_cast<int>(caja->getText().size()), c.largo);
        EXPECT_EQ(caja->getInputMode(), c.modo);
        EXPECT_EQ(caja->isPassword(), c.enmascarada);
    }
    tapImage("ico_volver.png");
    pasarPantalla();
    EXPECT_NE(showing<PantallaEntrada>(), nullptr);
    // Filling in the boxes and going back must not contact the server.
    EXPECT_EQ(server->requestCount(), 0u);
}

}  // namespace
