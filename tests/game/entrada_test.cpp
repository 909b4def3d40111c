// The entry screen: its four ways in, the first-run settings after a log-out, the guest
// entry with its re-sends, the Facebook entry, and the back key that ends the game.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cuentas_fixture.h"
#include "platform/java_bridge.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaNuevoUsuario.h"

namespace {

// The scripted server files its answers and counts under these action names, so a script, a count
// and a body lookup for one flow have to use the same constant.
const char* const kInvitado = "crear_invitado";
const char* const kLoginFB = "login_fb";
// The id 31, the name and the token here are the values the guest test later reads back from the
// store. "correcto" is a text, not a JSON boolean.
const char* const kInvitadoAceptado = R"({"correcto":"true","idUsuario":31,"nombre":"Invitado31","token":"tk-31"})";
// "mensaje" carries a text key, not a sentence: the alert is expected to show
// texto("error_servidor").
const char* const kRechazo = R"({"correcto":"false","mensaje":"error_servidor"})";

// Builds the map that stands for the Java layer's answer. The key type is const because the list
// is handed straight to the map's own constructor, whose pairs have const keys. Calls can be
// nested, as in the case where the id is itself a map.
eng::Value mapa(std::initializer_list<std::pair<const std::string, eng::Value>> pares) {
    return eng::Value(eng::ValueMap(pares));
}

// Each test starts on an entry screen opened over a logged-out store. Tests that loop over cases
// open it again in every turn, so that no spinner, alert or change of screen is carried over from
// the turn before.
class EntradaTest : public CuentasTest {
protected:
    // The store has to be prepared before the screen is opened, because creating the screen is
    // what writes the first-run settings. After SetUp the saved id is therefore 0, the value that
    // the failing log-ins below expect to find untouched.
    void SetUp() override {
        CuentasTest::SetUp();
        // The store as a log-out leaves it.
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_VALORES_INICIALES);
        // -1 differs from the 0 that the first-run settings write, so a rewritten id can be told
        // from one left alone.
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, -1);
        entrada = abrir<PantallaEntrada>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // null screen.
        ASSERT_NE(entrada, nullptr);
    }

    void tocarInvitado() { tapText(texto("texto_invitado")); }
    void tocarFacebook() { tapText(texto("texto_login_fb")); }

    // The Java layer answers the log-in; the answer arrives at the next frame.
    void javaResponde(const std::string& callback, const eng::Value& v = eng::Value()) {
        // Called without a value, this delivers an empty Value, which the "nothing" case of the
        // failed Facebook answers relies on.
        java.answer(callback, v);
        frame();
    }

    // Set again by each abrir() in the loops. The tests do not delete it.
    PantallaEntrada* entrada = nullptr;
};

// ---------------------------------------------------------------- first-run settings

TEST_F(EntradaTest, WritesTheFirstRunSettingsOnceAfterALogOut) {
    // escrituras is the exact list of keys written, in order; an empty list means that creating
    // the screen may write nothing.
    struct Caso {
        const char* nombre;
        bool yaEscritos;
        std::vector<std::string> escrituras;
    };
    // The flag that marks the settings as written comes last in the list. A start cut short before
    // that point leaves it false, so the next one writes the whole set again.
    const Caso casos[] = {
        {"after a log-out",
         false,
         {BDLocal::BD_LOCAL_ID_USUARIO, BDLocal::BD_LOCAL_SONIDO, BDLocal::BD_LOCAL_RECIBIR_NOTIS,
          BDLocal::BD_LOCAL_NOTIS_SONIDO, BDLocal::BD_LOCAL_NOTIS_AGRUPAR, BDLocal::BD_LOCAL_NOTIS_CAMPANA,
          BDLocal::BD_LOCAL_NOTIS_LUMINOSO, BDLocal::BD_LOCAL_NOTIS_VIBRACION, BDLocal::ACTUALIZAR_APP,
          BDLocal::PUNTUAR_APP, BDLocal::BD_LOCAL_VALORES_INICIALES}},
        {"already written", true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // SetUp has already opened a screen, which wrote the defaults and set the flag, so each
        // turn puts the store back to a known state first. In the second case the -1 must still be
        // there at the end.
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, -1);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_SOY_INVITADO, "guardado");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_JUEGO_TURNOS, "guardado");
        if (c.yaEscritos) {
            BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VALORES_INICIALES);
        } else {
            BDLocal::setFalseForKey(BDLocal::BD_LOCAL_VALORES_INICIALES);
        }
        std::vector<std::string> escritas;
        // The observer goes in after the turn's own preparation and comes out before the checks,
        // so the list holds just what create() wrote. It must also be removed because the lambda
        // refers to escritas, which dies at the end of the turn.
        BDLocal::observarEscrituras([&](const std::string& k) { escritas.push_back(k); });
        // create() is called directly, without putting the screen on show: building it is enough
        // to write the settings.
        ASSERT_NE(PantallaEntrada::create(), nullptr);
        BDLocal::observarEscrituras(nullptr);
        // Comparing whole vectors catches a wrong order, a key written twice and an extra key, as
        // well as a missing one.
        EXPECT_EQ(escritas, c.escrituras);
        EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES));
        // The entry screen's defaults leave these two alone.
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_SOY_INVITADO), "guardado");
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_JUEGO_TURNOS), "guardado");
        if (!c.yaEscritos) {
            EXPECT_EQ(idGuardado(), 0);
            EXPECT_EQ(BDLocal::getIntForKey(BDLocal::PUNTUAR_APP), 50);
            EXPECT_EQ(BDLocal::getIntForKey(BDLocal::ACTUALIZAR_APP), 0);
            for (const char* k : {BDLocal::BD_LOCAL_SONIDO, BDLocal::BD_LOCAL_RECIBIR_NOTIS,
                                  BDLocal::BD_LOCAL_NOTIS_SONIDO, BDLocal::BD_LOCAL_NOTIS_AGRUPAR,
                                  BDLocal::BD_LOCAL_NOTIS_CAMPANA, BDLocal::BD_LOCAL_NOTIS_LUMINOSO,
                                  BDLocal::BD_LOCAL_NOTIS_VIBRACION}) {
                EXPECT_TRUE(BDLocal::getBoolForKey(k)) << k;
            }
        } else {
            EXPECT_EQ(idGuardado(), -1);
        }
    }
}

// ---------------------------------------------------------------- the menu

TEST_F(EntradaTest, ShowsFourWaysInAndOpensTheLogInAndNewAccountScreens) {
    for (const char* clave : {"texto_login_fb", "texto_crear", "texto_invitado", "texto_acceder", "utilizar_usu_glop"}) {
        EXPECT_NE(findByText(texto(clave)), nullptr) << clave;
    }
    // The loop above looks for five texts, but there are four buttons. The text lookups prove only
    // presence; this count also fails on a surplus button.
    EXPECT_EQ(findAllByImage("bt_menus.png").size(), 4u);
    for (const char* icono : {"ico_amigos_face.png", "ico_add_user.png", "ico_guest.png", "ico_user_normal.png"}) {
        EXPECT_NE(findByImage(icono), nullptr) << icono;
    }

    tapText(texto("texto_acceder"));
    // The transition can be inspected only while it is pending, so this comes before
    // pasarPantalla(). The cast gives null both for no next scene and for another kind of
    // transition.
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInR*>(eng::Director::instance().getNextScene()), nullptr)
        << "deeper: slides in from the right";
    pasarPantalla();
    EXPECT_NE(showing<PantallaLogin>(), nullptr);

    // Going back from the log-in screen returns to the entry screen, which the second half needs
    // before it can tap the other button.
    pressBack();
    pasarPantalla();
    ASSERT_NE(showing<PantallaEntrada>(), nullptr);
    tapText(texto("texto_crear"));
    pasarPantalla();
    EXPECT_NE(showing<PantallaNuevoUsuario>(), nullptr);
    // Moving between these screens is purely local; nothing has been asked of the server.
    EXPECT_EQ(server->requestCount(), 0u);
}

// The back key ends the game, whatever the screen shows.
struct CasoSalir {
    // It also becomes the last part of the test's name, so it must be unique and hold just
    // letters, digits or underscores.
    const char* nombre;
    int muestra;  // 0 nothing, 1 the spinner, 2 an alert
};
// GoogleTest finds this overload by the argument's type and prints the case's name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const CasoSalir& c, std::ostream* os) { *os << c.nombre; }

// A parameterized suite gives every case its own fixture, so each one begins with no quit
// requested, which a loop inside one test would not ensure.
class EntradaSalir : public EntradaTest, public ::testing::WithParamInterface<CasoSalir> {};

TEST_P(EntradaSalir, TheBackKeyEndsTheGame) {
    // The spinner and the alert are raised directly on the screen, so no request is under way that
    // could change what shows during the test.
    if (GetParam().muestra == 1) entrada->mostrarCargando();
    if (GetParam().muestra == 2) entrada->mostrarAlerta("ERROR_CONEXION", "", "");
    advance(0.3);
    // Checked before any key is pressed: showing a spinner or an alert does not itself end the
    // game.
    EXPECT_FALSE(eng::Device::quitRequested());
    pressKey(eng::KeyCode::MENU);
    EXPECT_FALSE(eng::Device::quitRequested()) << "only the back key";
    pressBack();
    EXPECT_TRUE(eng::Device::quitRequested());
    // No scene is queued either, so the back key leaves the game and does not go to another
    // screen.
    EXPECT_EQ(eng::Director::instance().getNextScene(), nullptr);
}

// The last argument names each test after its case, for example
// LoQueMuestra/EntradaSalir.TheBackKeyEndsTheGame/spinner, where the default would be an index.
INSTANTIATE_TEST_SUITE_P(LoQueMuestra, EntradaSalir,
                         ::testing::Values(CasoSalir{"nothing", 0}, CasoSalir{"spinner", 1}, CasoSalir{"alert", 2}),
                         [](const ::testing::TestParamInfo<CasoSalir>& c) { return std::string(c.param.nombre); });

TEST_F(EntradaTest, TapsAreRefusedWhileTheSpinnerOrAnAlertShows) {
    server->on(kInvitado, kRechazo);
    tocarInvitado();
    ASSERT_TRUE(spinnerShowing());
    // Behind the spinner no tap starts a second flow.
    tocarInvitado();
    tocarFacebook();
    tapText(texto("texto_acceder"));
    tapText(texto("texto_crear"));
    esperarRespuestas();
    EXPECT_EQ(server->count(kInvitado), 1u) << "one request, refused for good, and no second guest entry";
    EXPECT_EQ(java.sent("loginFB"), 0u);
    EXPECT_EQ(eng::Director::instance().getNextScene(), nullptr);

    // Behind the alert neither.
    EXPECT_EQ(alertaMostrada(), texto("error_servidor"));
    tocarInvitado();
    tocarFacebook();
    tapText(texto("texto_acceder"));
    esperarRespuestas();
    EXPECT_EQ(server->count(kInvitado), 1u);
    EXPECT_EQ(java.sent("loginFB"), 0u);
    EXPECT_EQ(eng::Director::instance().getNextScene(), nullptr);

    // Once the alert is closed the buttons answer again.
    acceptPopup();
    server->on(kInvitado, kInvitadoAceptado);
    tocarInvitado();
    esperarRespuestas();
    EXPECT_EQ(server->count(kInvitado), 2u);
}

// ---------------------------------------------------------------- guest

TEST_F(EntradaTest, AGuestEntryIsResentUntilItGetsAnAnswerThenStoresTheGuest) {
    for (int fallos : {0, 5, 20}) {
        SCOPED_TRACE(fallos);
        nuevoServidor();
        entrada = abrir<PantallaEntrada>();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, "antes@correo.es");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-antes");
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
        server->onSequence(kInvitado, trasPerder(fallos, kInvitadoAceptado));
        PrincipalDePrueba::creadas = 0;

        tocarInvitado();
        EXPECT_TRUE(spinnerShowing());
        esperarRespuestas();

        const auto cuerpos = server->bodies(kInvitado);
        ASSERT_EQ(cuerpos.size(), static_cast<std::size_t>(fallos + 1));
        EXPECT_EQ(ScriptedServer::keysOf(cuerpos.front()),
                  (std::vector<std::string>{"accion", "os", "version", "deviceID", "token"}));
        for (const std::string& c : cuerpos) EXPECT_EQ(c, cuerpos.front()) << "every re-send is the first body";
        EXPECT_STREQ(server->lastBody(kInvitado)["os"].GetString(), "android");

        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(idGuardado(), 31);
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "Invitado31");
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_TOKEN), "tk-31");
        EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));
        // What a guest entry leaves alone.
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_MAIL_USUARIO), "antes@correo.es");
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_ID_FB), "fb-antes");
        EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA));

        EXPECT_EQ(PrincipalDePrueba::creadas, 1);
        pasarPantalla();
        EXPECT_TRUE(enPrincipal());
    }
}

TEST_F(EntradaTest, AFailedGuestEntryEndsInOneAlertAfterItsLastSend) {
    struct Caso {
        const char* nombre;
        std::function<void(ScriptedServer&)> guion;
        std::string texto;
        std::size_t envios;  // an answer ends the entry; only no answer is sent again
    };
    const Caso casos[] = {
        {"refused", [](ScriptedServer& s) { s.on(kInvitado, kRechazo); }, "error_servidor", 1},
        {"refused without a message", [](ScriptedServer& s) { s.on(kInvitado, R"({"correcto":"false"})"); },
         "ERROR_CONEXION", 1},
        {"expired session",
         [](ScriptedServer& s) { s.on(kInvitado, R"({"correcto":"false","mensaje":"old_token"})"); }, "old_token", 1},
        {"garbage", [](ScriptedServer& s) { s.garbage(kInvitado); }, "ERROR_CONEXION", 1},
        {"every answer lost", [](ScriptedServer& s) { s.cutOff(kInvitado); }, "ERROR_CONEXION", 21},
        {"no server", [](ScriptedServer& s) { s.refuse(); }, "ERROR_CONEXION", 21},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        entrada = abrir<PantallaEntrada>();
        c.guion(*server);
        clearLog();
        tocarInvitado();
        esperarRespuestas();
        EXPECT_EQ(loggedCount("enviamos al servidor"), c.envios);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(alertaMostrada(), texto(c.texto));
        EXPECT_EQ(loggedCount("Alertas::mostrarAlerta"), 1u);
        EXPECT_EQ(popup().image(), "alerta_error_generico.png");
        EXPECT_EQ(idGuardado(), 0);
        EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));
        EXPECT_EQ(PrincipalDePrueba::creadas, 0);
        acceptPopup();
        EXPECT_NE(showing<PantallaEntrada>(), nullptr);
    }
}

// ---------------------------------------------------------------- Facebook

TEST_F(EntradaTest, TheFacebookAnswerBecomesTheLogInBody) {
    struct Caso {
        const char* nombre;
        eng::Value respuesta;
        std::vector<std::string> claves;
        std::string mail;
        const char* idRed;  // null: no such key
    };
    // The order of the keys matters as well as their presence. The two lists differ just in
    // idFBBrenquidos, which goes right after the mail.
    const std::vector<std::string> conRed{"idFB", "nombre", "mail", "idFBBrenquidos", "os", "accion",
                                          "version", "deviceID", "token"};
    const std::vector<std::string> sinRed{"idFB", "nombre", "mail", "os", "accion", "version", "deviceID", "token"};
    // The network id is sent whenever its key exists, even with an empty text, and is left out
    // when the key is absent. A missing e-mail is treated differently: "mail" stays in the body as
    // an empty text. Note that the Java layer calls it "email" and the server "mail".
    const Caso casos[] = {
        {"network id absent", mapa({{"idFB", "fb-5"}, {"nombre", "Ana"}, {"email", "ana@correo.es"}}), sinRed,
         "ana@correo.es", nullptr},
        {"network id empty",
         mapa({{"idFB", "fb-5"}, {"nombre", "Ana"}, {"email", "ana@correo.es"}, {"idFBBrenquidos", ""}}), conRed,
         "ana@correo.es", ""},
        {"network id present",
         mapa({{"idFB", "fb-5"}, {"nombre", "Ana"}, {"email", "ana@correo.es"}, {"idFBBrenquidos", "red-9"}}),
         conRed, "ana@correo.es", "red-9"},
        {"no e-mail", mapa({{"idFB", "fb-5"}, {"nombre", "Ana"}}), sinRed, "", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        entrada = abrir<PantallaEntrada>();
        // A refusal is enough here, since the test looks at the request and not at what follows
        // it.
        server->on(kLoginFB, R"({"correcto":"false","mensaje":"error_servidor"})");
        tocarFacebook();
        EXPECT_TRUE(logged("hace login FB"));
        EXPECT_TRUE(spinnerShowing());
        EXPECT_TRUE(Constantes::LOGANDO_FB);
        ASSERT_EQ(java.sent("loginFB"), 1u);
        // The Java log is not renewed with the server, so it is emptied for the next turn to count
        // exactly one call again.
        java.clear();
        javaResponde("loginFBCompleto", c.respuesta);
        EXPECT_FALSE(Constantes::LOGANDO_FB);
        // Either answer ends the wait for both: the success callback has arrived, and the failure
        // one must be gone too.
        EXPECT_FALSE(platform::JavaBridge::hasCallback("loginFBError"));
        EXPECT_TRUE(spinnerShowing()) << "the spinner stays while the server answers";
        esperarRespuestas();

        EXPECT_EQ(clavesDe(kLoginFB), c.claves);
        const rapidjson::Document b = server->lastBody(kLoginFB);
        // rapidjson allows lookups by name only on an object, so anything else has to stop the
        // test here.
        ASSERT_TRUE(b.IsObject());
        EXPECT_STREQ(b["idFB"].GetString(), "fb-5");
        EXPECT_STREQ(b["nombre"].GetString(), "Ana");
        EXPECT_EQ(std::string(b["mail"].GetString()), c.mail);
        EXPECT_STREQ(b["os"].GetString(), "android");
        // For a null idRed the key list above has already shown that the member is absent, and
        // looking up a missing member would trip a rapidjson assertion.
        if (c.idRed) {
            EXPECT_EQ(std::string(b["idFBBrenquidos"].GetString()), c.idRed);
        }
    }
}

TEST_F(EntradaTest, AFacebookAnswerWithoutAnIdEndsTheSpinnerWithTheFacebookAlert) {
    struct Caso {
        const char* nombre;
        const char* callback;
        eng::Value respuesta;
    };
    // To count as a log-in, the answer must be a map whose idFB is a non-empty text. "fb-5" given
    // as a bare text, in a list or inside a nested map is turned down in the same way as the
    // failure callback.
    const Caso casos[] = {
        {"the Java layer's failure", "loginFBError", eng::Value("cancelado")},
        {"nothing", "loginFBCompleto", eng::Value()},
        {"a text", "loginFBCompleto", eng::Value("fb-5")},
        {"a list", "loginFBCompleto", eng::Value(eng::ValueVector{eng::Value("fb-5")})},
        {"no id", "loginFBCompleto", mapa({{"nombre", "Ana"}, {"email", "ana@correo.es"}})},
        {"an empty id", "loginFBCompleto", mapa({{"idFB", ""}, {"nombre", "Ana"}})},
        {"an id that is a map", "loginFBCompleto", mapa({{"idFB", mapa({{"id", "fb-5"}})}})},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The server is not renewed between turns: no case may send anything, so its total has to
        // stay at 0 through the whole loop.
        entrada = abrir<PantallaEntrada>();
        tocarFacebook();
        javaResponde(c.callback, c.respuesta);
        EXPECT_FALSE(Constantes::LOGANDO_FB);
        EXPECT_FALSE(platform::JavaBridge::hasCallback("loginFBCompleto"));
        EXPECT_FALSE(platform::JavaBridge::hasCallback("loginFBError"));
        EXPECT_FALSE(spinnerShowing());
        // The alert is the same for every case; the failure's own text, "cancelado", is not what
        // the player sees.
        EXPECT_EQ(alertaMostrada(), texto("error_fb"));
        // Waiting first gives a request sent by mistake the time to arrive before the count is
        // read.
        esperarRespuestas();
        EXPECT_EQ(server->requestCount(), 0u);
        EXPECT_EQ(idGuardado(), 0);
        acceptPopup();
    }
}

TEST_F(EntradaTest, TheFacebookLogInStoresTheAccountOrShowsWhyNot) {
    struct Caso {
        const char* nombre;
        std::function<void(ScriptedServer&)> guion;
        std::string alerta;  // "": accepted
    };
    const Caso casos[] = {
        {"accepted",
         [](ScriptedServer& s) {
             s.on(kLoginFB, R"({"correcto":"true","idUsuario":8,"nombre":"AnaF","idFB":"fb-5","token":"tk-8"})");
         },
         ""},
        {"refused", [](ScriptedServer& s) { s.on(kLoginFB, R"({"correcto":"false","mensaje":"usuario_existe"})"); },
         "usuario_existe"},
        {"expired session", [](ScriptedServer& s) { s.on(kLoginFB, R"({"correcto":"false","mensaje":"old_token"})"); },
         "old_token"},
        {"garbage", [](ScriptedServer& s) { s.garbage(kLoginFB); }, "ERROR_CONEXION"},
        {"no server", [](ScriptedServer& s) { s.refuse(); }, "ERROR_CONEXION"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        // The accepted case leaves its account in the store, and opening the screen again does not
        // clear it because the first-run flag is already set. Without these resets the failing
        // cases would find id 8 and "fb-5" from the turn before.
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, "antes@correo.es");
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SOY_INVITADO);
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
        PrincipalDePrueba::creadas = 0;
        entrada = abrir<PantallaEntrada>();
        c.guion(*server);
        clearLog();
        tocarFacebook();
        javaResponde("loginFBCompleto", mapa({{"idFB", "fb-5"}, {"nombre", "Ana"}, {"email", "ana@correo.es"}}));
        esperarRespuestas();
        EXPECT_FALSE(spinnerShowing());
        // Unlike the guest entry, a failed Facebook log-in is sent once and goes straight to its
        // alert.
        EXPECT_EQ(loggedCount("enviamos al servidor"), 1u) << "no re-send";
        if (c.alerta.empty()) {
            EXPECT_EQ(idGuardado(), 8);
            // The stored name is the server's "AnaF", not the "Ana" that the Java layer gave.
            EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "AnaF");
            EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_ID_FB), "fb-5");
            EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_TOKEN), "tk-8");
            EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA));
            EXPECT_TRUE(logged("va a la principal"));
            pasarPantalla();
            EXPECT_TRUE(enPrincipal());
        } else {
            EXPECT_TRUE(logged("ERROR no controlado"));
            EXPECT_EQ(alertaMostrada(), texto(c.alerta));
            EXPECT_EQ(idGuardado(), 0);
            EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_ID_FB), "");
            EXPECT_EQ(PrincipalDePrueba::creadas, 0);
        }
        // What the Facebook way leaves alone either way.
        EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_MAIL_USUARIO), "antes@correo.es");
        EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));
    }
}

TEST_F(EntradaTest, TheFacebookLogInEndsWhenTheScreenGoesBeforeTheAnswer) {
    tocarFacebook();
    ASSERT_TRUE(Constantes::LOGANDO_FB);
    ASSERT_TRUE(platform::JavaBridge::hasCallback("loginFBCompleto"));
    // The screen is replaced while the Java layer still owes its answer. Leaving must clear the
    // flag and both callbacks, or a late answer would be handled for a screen that is gone.
    eng::Director::instance().replaceScene(PrincipalDePrueba::createScene());
    frame();
    EXPECT_FALSE(Constantes::LOGANDO_FB);
    EXPECT_FALSE(platform::JavaBridge::hasCallback("loginFBCompleto"));
    EXPECT_FALSE(platform::JavaBridge::hasCallback("loginFBError"));
    // The late answer holds a valid id, so the zero requests below come from the missing callback
    // and not from a rejected answer.
    javaResponde("loginFBCompleto", mapa({{"idFB", "fb-5"}, {"nombre", "Ana"}}));
    esperarRespuestas();
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(EntradaTest, ItsFacebookLogInNeverReachesThePopupLayersLogIn) {
    server->on(kLoginFB, R"({"correcto":"true","idUsuario":8,"nombre":"AnaF","idFB":"fb-5","token":"tk-8"})");
    tocarFacebook();
    javaResponde("loginFBCompleto", mapa({{"idFB", "fb-5"}, {"nombre", "Ana"}}));
    esperarRespuestas();
    EXPECT_EQ(server->count(kLoginFB), 1u);
    // Three traces would give away the other log-in: this action at the server, its line in the
    // log, and a second loginFB call to the Java layer.
    EXPECT_EQ(server->count(Constantes::ACCION_GUARDAR_ID_FB), 0u);
    EXPECT_FALSE(logged("Alertas::loginFB"));
    EXPECT_EQ(java.sent("loginFB"), 1u);
}

}  // namespace
