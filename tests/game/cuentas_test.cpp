// What the account screens share: the request cycle of every account request, an
// accepted answer that carries no account, the back key of the three form screens, a
// new player's way from the first launch to the main screen by each way in, and the
// name rule and a lost creation answer against the game server.
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cuentas_fixture.h"
#include "support/local_game_server.h"
#include "screens/PantallaAjustesUsuario.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaNuevoUsuario.h"
#include "screens/PantallaRecuperarClave.h"
#include "services/HacerPeticion.h"

namespace {

eng::Value respuestaFacebook() {
    return eng::Value(eng::ValueMap{{"idFB", eng::Value("fb-5")}, {"nombre", eng::Value("Ana")}});
}

class CuentasComunTest : public CuentasTest {
protected:
    // One way in: the action it sends and how a player starts it from a fresh screen.
    struct Camino {
        const char* nombre;
        const char* accion;
        std::function<void(CuentasComunTest&)> empezar;
    };
    // The lambdas stand inside a member function, which lets them call protected members of the
    // fixture. They take it as a parameter because a static function has no this.
    static std::vector<Camino> caminos() {
        return {
            {"guest", "crear_invitado",
             [](CuentasComunTest& t) {
                 t.abrir<PantallaEntrada>();
                 t.tapText(texto("texto_invitado"));
             }},
            {"Facebook", "login_fb",
             [](CuentasComunTest& t) {
                 t.abrir<PantallaEntrada>();
                 t.tapText(texto("texto_login_fb"));
                 // The tap only starts the log-in on the Java side. The login_fb request follows
                 // from this answer, so the test gives it and runs a frame.
                 t.java.answer("loginFBCompleto", respuestaFacebook());
                 t.frame();
             }},
            {"log-in", "login",
             [](CuentasComunTest& t) {
                 t.abrir<PantallaLogin>();
                 t.escribir("usuario", "ana");
                 t.escribir("clave", "secreta");
                 t.tapText(texto("jugar"));
             }},
            {"new account", "crear_usuario_sin_correo",
             [](CuentasComunTest& t) {
                 t.abrir<PantallaNuevoUsuario>();
                 t.escribir("usuario", "ana");
                 t.escribir("clave", "secreta");
                 t.escribir("clave_repetir", "secreta");
                 t.tapText(texto("jugar"));
             }},
        };
    }
};

// ---------------------------------------------------------------- the request cycle

// Every account request, as the player sends it: how often it may be sent again when no
// answer comes (the log-in, the new account and the guest entry 20 times; the Facebook
// log-in, the recovery and the account settings' changes never), and what an accepted
// answer shows.
class CicloPeticionesTest : public CuentasComunTest {
protected:
    struct Peticion {
        const char* nombre;
        const char* accion;
        std::size_t reenvios;
        std::function<void(CicloPeticionesTest&)> enviar;
        const char* exito;  // the alert of an accepted answer; null: the screen is left
    };
    static std::vector<Peticion> peticiones() {
        std::vector<Peticion> todas;
        for (const Camino& c : caminos()) {
            // The Facebook log-in is never sent again.
            const std::size_t reenvios = std::string(c.accion) == "login_fb" ? 0 : 20;
            todas.push_back({c.nombre, c.accion, reenvios, [e = c.empezar](CicloPeticionesTest& t) { e(t); }, nullptr});
        }
        const auto ajustes = [](CicloPeticionesTest& t, bool invitado) {
            storeAccount(7, "ana", "tk-ana");
            BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, "ana@correo.es");
            BDLocal::setStringForKey(BDLocal::BD_LOCAL_SOY_INVITADO, invitado ? "true" : "false");
            t.abrir<PantallaAjustesUsuario>();
        };
        const std::vector<Peticion> otras = {
            {"password recovery", "recuperar_contrasena_con_correo", 0,
             [](CicloPeticionesTest& t) {
                 t.abrir<PantallaRecuperarClave>();
                 t.escribir("usuario", "ana");
                 t.escribir("correo_desc_mail_rec", "ana@correo.es");
                 t.tapText(texto("recuperar"));
             },
             "texto_recuperar_pass"},
            {"name and e-mail change", "modificar_nombreusuario_con_clave", 0,
             [ajustes](CicloPeticionesTest& t) {
                 ajustes(t, false);
                 t.typeInto(texto("clave"), "secreta");
                 t.tap(350, 455);
             },
             "MAIL_CAMBIADO"},
            {"password change", "modificar_clave_con_clave", 0,
             [ajustes](CicloPeticionesTest& t) {
                 ajustes(t, false);
                 t.typeInto(texto("clave_anterior"), "secreta");
                 t.typeInto(texto("clave_nueva"), "otra");
                 t.typeInto(texto("repetir_pass"), "otra");
                 t.tap(350, 165);
             },
             "CLAVE_CAMBIADA"},
            {"guest conversion", "modificar_nombreusuario_con_clave", 0,
             [ajustes](CicloPeticionesTest& t) {
                 ajustes(t, true);
                 t.typeInto(texto("clave_nueva"), "secreta");
                 t.typeInto(texto("repetir_pass"), "secreta");
                 t.tap(350, 400);
             },
             nullptr},
        };
        todas.insert(todas.end(), otras.begin(), otras.end());
        return todas;
    }

    // How the server answers: `perdidas` answers lost first (-1: every one), then
    // `cuerpo` (null: unreadable).
    struct Respuesta {
        const char* nombre;
        int perdidas;
        const char* cuerpo;
        const char* mensaje;  // the alert of a failure; null: accepted
    };

    // Lets the request run to its end in game time: each re-send waits its growing delay
    // (the spinner up all the while) and is not sent a moment before it is due.
    void seguirReenvios(const char* accion) {
        ASSERT_TRUE(settleHttp());
        for (int n = 1; HacerPeticion::reenviosEnEspera() > 0; ++n) {
            SCOPED_TRACE("re-send " + std::to_string(n));
            const std::size_t antes = sendsOf(accion);
            const double espera = HacerPeticion::esperaReenvio(n);
            advance(espera - kMargen);
            ASSERT_TRUE(settleHttp());
            EXPECT_EQ(sendsOf(accion), antes) << "still waiting, " << espera << " s";
            EXPECT_TRUE(spinnerShowing());
            advance(2 * kMargen);
            ASSERT_TRUE(settleHttp());
            ASSERT_EQ(sendsOf(accion), antes + 1) << "sent once its " << espera << " s are up";
        }
    }
    static constexpr double kMargen = 0.02;

    // Whether the player was let in: the main screen made, or the converted account's
    // screen in place of the old one.
    bool dentro(const Peticion& p, const Alertas* antes) const {
        if (std::string(p.nombre) == "guest conversion")
            return !BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO) && screen() != antes;
        return PrincipalDePrueba::creadas == 1;
    }
};

TEST_F(CicloPeticionesTest, AnAnswerEndsTheRequestAtOnceAndOnlyALostOneIsSentAgain) {
    const char* const kAceptada = R"({"correcto":"true","idUsuario":12,"nombre":"ana","mail":"","token":"tk-12"})";
    const Respuesta respuestas[] = {
        {"accepted", 0, kAceptada, nullptr},
        {"refused", 0, R"({"correcto":"false","mensaje":"usuario_existe"})", "usuario_existe"},
        {"unreadable", 0, nullptr, "ERROR_CONEXION"},
        {"lost twice, then accepted", 2, kAceptada, nullptr},
        {"lost twice, then refused", 2, R"({"correcto":"false","mensaje":"clave_incorrecta"})", "clave_incorrecta"},
        {"never an answer", -1, nullptr, "ERROR_CONEXION"},
    };
    for (const Peticion& p : peticiones()) {
        for (const Respuesta& r : respuestas) {
            SCOPED_TRACE(std::string(p.nombre) + ", " + r.nombre);
            nuevoServidor();
            BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
            PrincipalDePrueba::creadas = 0;
            if (r.perdidas < 0) {
                server->cutOff(p.accion);
            } else if (r.cuerpo) {
                server->onSequence(p.accion, trasPerder(r.perdidas, r.cuerpo));
            } else {
                server->garbage(p.accion);
            }
            clearLog();
            p.enviar(*this);
            const Alertas* antes = screen();
            EXPECT_TRUE(spinnerShowing()) << "the request is on its way";
            seguirReenvios(p.accion);

            // A lost answer is sent again while the request may; any answer is the last.
            const std::size_t perdidas = r.perdidas < 0 ? 21 : static_cast<std::size_t>(r.perdidas);
            const std::size_t envios = std::min(perdidas, p.reenvios) + 1;
            EXPECT_EQ(sendsOf(p.accion), envios);
            EXPECT_EQ(server->count(p.accion), envios);
            // What the last send got: the answer, or nothing (the connection error).
            const bool respondida = perdidas <= p.reenvios;
            const char* alerta = !respondida ? "ERROR_CONEXION" : r.mensaje ? r.mensaje : p.exito;

            EXPECT_FALSE(spinnerShowing());
            if (alerta) {
                EXPECT_EQ(alertaMostrada(), texto(alerta));
                EXPECT_EQ(loggedCount("Alertas::mostrarAlerta"), 1u) << "one alert, at the end";
                EXPECT_EQ(PrincipalDePrueba::creadas, 0);
            } else {
                EXPECT_TRUE(dentro(p, antes));
            }
        }
    }
}

// ---------------------------------------------------------------- an accepted answer without an account

TEST_F(CuentasComunTest, AnAcceptedAnswerWithoutAnAccountIsAFailure) {
    const struct {
        const char* nombre;
        const char* respuesta;
    } respuestas[] = {
        {"no user id", R"({"correcto":"true","nombre":"Ana","token":"tk"})"},
        {"user id 0", R"({"correcto":"true","idUsuario":0,"nombre":"Ana","token":"tk"})"},
        // (A negative user id makes the answer unreadable: a failure like any other.)
        {"a user id that is no number", R"({"correcto":"true","idUsuario":"abc","nombre":"Ana","token":"tk"})"},
        {"no token", R"({"correcto":"true","idUsuario":9,"nombre":"Ana"})"},
        {"an empty token", R"({"correcto":"true","idUsuario":9,"nombre":"Ana","token":""})"},
        {"a token that is no text", R"({"correcto":"true","idUsuario":9,"nombre":"Ana","token":5})"},
    };
    for (const Camino& camino : caminos()) {
        for (const auto& r : respuestas) {
            SCOPED_TRACE(std::string(camino.nombre) + ", " + r.nombre);
            nuevoServidor();
            BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
            BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "");
            BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, "");
            PrincipalDePrueba::creadas = 0;
            server->on(camino.accion, r.respuesta);
            camino.empezar(*this);
            esperarRespuestas();
            EXPECT_EQ(server->requestCount(), 1u) << "accepted: nothing to send again";
            EXPECT_FALSE(spinnerShowing());
            EXPECT_EQ(alertaMostrada(), texto("error_servidor"));
            EXPECT_EQ(idGuardado(), 0);
            EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_TOKEN), "");
            EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "");
            EXPECT_EQ(PrincipalDePrueba::creadas, 0);
            acceptPopup();
            EXPECT_NE(screen(), nullptr) << "the player stays on the screen";
        }
    }
}

// ---------------------------------------------------------------- the form screens' back key

template <class P>
class TeclaAtrasFormulario : public CuentasTest {};
using Formularios = ::testing::Types<PantallaLogin, PantallaNuevoUsuario, PantallaRecuperarClave>;
// Runs the test below once for each of the three screens, with TypeParam as the screen's class.
TYPED_TEST_SUITE(TeclaAtrasFormulario, Formularios);

TYPED_TEST(TeclaAtrasFormulario, ClosesAnAlertIsDeadUnderTheSpinnerAndElseLeadsToTheEntry) {
    // The fixture depends on TypeParam, so its members are reached through this->, and abrir needs
    // the template keyword before its angle brackets.
    TypeParam* pantalla = this->template abrir<TypeParam>();
    ASSERT_NE(pantalla, nullptr);
    eng::EditBox* usuario = this->campo("usuario");
    ASSERT_NE(usuario, nullptr);

    // An alert of the screen: the back key closes it and the boxes come back.
    this->tapText(this->texto(std::is_same<TypeParam, PantallaRecuperarClave>::value ? "recuperar" : "jugar"));
    // The button was tapped with nothing typed, which is what brings this alert. The edit boxes
    // are hidden as long as it shows, so their visibility tells whether the alert was properly
    // closed.
    ASSERT_EQ(this->alertaMostrada(), this->texto("error_campos"));
    ASSERT_FALSE(usuario->isVisible());
    // Cleared here so that the one ponerVisibleBanner counted below comes from closing the alert.
    this->java.clear();
    this->pressBack();
    EXPECT_TRUE(this->logged("CANCEL"));
    EXPECT_EQ(this->java.sent("ponerVisibleBanner"), 1u);
    this->advance(Alertas::RETRASO_CIERRE);
    EXPECT_FALSE(this->popupShowing());
    EXPECT_TRUE(usuario->isVisible());
    // The same pointer as at the start: the key closed the alert and neither left the screen nor
    // built it again.
    EXPECT_EQ(this->template showing<TypeParam>(), pantalla);

    // The spinner: nothing.
    pantalla->mostrarCargando();
    this->pressBack();
    // Gives a wrongly started change of screen the time to show itself.
    this->advance(0.5);
    EXPECT_EQ(this->template showing<TypeParam>(), pantalla);
    // The spinner has to go first, or the next press would be ignored as well.
    pantalla->ocultarCargando();

    // Nothing on show: back to the entry screen, sliding in from the left.
    this->pressBack();
    EXPECT_TRUE(this->logged("ATRAS"));
    // Read before pasarPantalla(): the change is still pending until the end of a frame, and once
    // the slide is over there is no transition left to look at.
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInL*>(eng::Director::instance().getNextScene()), nullptr);
    this->pasarPantalla();
    EXPECT_NE(this->template showing<PantallaEntrada>(), nullptr);
}

// ---------------------------------------------------------------- a new player

// One way in from the entry screen, as a new player takes it.
class NuevoJugadorTest;
// NuevoJugadorTest is declared ahead because the two types need each other: this one names it in a
// function pointer, and the fixture takes WayIn as its parameter type.
struct WayIn {
    const char* nombre;
    const char* accion;
    const char* respuesta;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*entrar)(NuevoJugadorTest& f);
};
void PrintTo(const WayIn& w, std::ostream* os) { *os << w.nombre; }

// The using lines make protected members public. The table's lambdas stand outside any class, so
// without them f.escribir() or f.tapText() would not compile there; a new way in that needs
// another helper has to add it to the list.
class NuevoJugadorTest : public CuentasTest, public ::testing::WithParamInterface<WayIn> {
public:
    // What the table's ways in do.
    using CuentasTest::escribir;
    using CuentasTest::pasarPantalla;
    using EngineTest::tapText;
    using PopupKit::texto;
};

TEST_P(NuevoJugadorTest, ReachesTheMainScreenFromTheFirstLaunch) {
    server->on(GetParam().accion, GetParam().respuesta);
    ASSERT_TRUE(startApp());
    EXPECT_EQ(idGuardado(), 0) << "the first-run settings";
    advance(1.1);  // the splash, then its fade
    EXPECT_EQ(java.sent("getUID"), 1u);
    ASSERT_NE(showing<PantallaEntrada>(), nullptr);

    GetParam().entrar(*this);
    esperarRespuestas();
    EXPECT_EQ(server->count(GetParam().accion), 1u);
    // The main screen is made once the answer is in, but it is the running screen only after the
    // slide, so enPrincipal() is asked after pasarPantalla().
    EXPECT_EQ(PrincipalDePrueba::creadas, 1);
    pasarPantalla();
    EXPECT_TRUE(enPrincipal());
    EXPECT_GE(idGuardado(), 1);
    EXPECT_FALSE(textoGuardado(BDLocal::BD_LOCAL_TOKEN).empty());
}

// The names use underscores because GoogleTest takes only letters, digits and underscores in them.
// The new_account answer carries no name and is accepted all the same, since it has a positive id
// and a token.
INSTANTIATE_TEST_SUITE_P(
    CaminosDeEntrada, NuevoJugadorTest,
    ::testing::Values(
        WayIn{"guest", "crear_invitado", R"({"correcto":"true","idUsuario":31,"nombre":"Invitado31","token":"tk"})",
              [](NuevoJugadorTest& f) { f.tapText(f.texto("texto_invitado")); }},
        WayIn{"log_in", "login", R"({"correcto":"true","idUsuario":12,"nombre":"ana","mail":"","token":"tk"})",
              [](NuevoJugadorTest& f) {
                  f.tapText(f.texto("texto_acceder"));
                  // The boxes belong to the screen being opened, so typing has to wait until the
                  // change is done.
                  f.pasarPantalla();
                  f.escribir("usuario", "ana");
                  f.escribir("clave", "secreta");
                  f.tapText(f.texto("jugar"));
              }},
        WayIn{"new_account", "crear_usuario_sin_correo", R"({"correcto":"true","idUsuario":40,"token":"tk"})",
              [](NuevoJugadorTest& f) {
                  f.tapText(f.texto("texto_crear"));
                  f.pasarPantalla();
                  f.escribir("usuario", "ana");
                  f.escribir("clave", "secreta");
                  f.escribir("clave_repetir", "secreta");
                  f.escribir("correo_desc_mail", "ana@correo.es");
                  f.tapText(f.texto("jugar"));
              }}),
    [](const ::testing::TestParamInfo<WayIn>& c) { return std::string(c.param.nombre); });

// ---------------------------------------------------------------- against the game server

// The screens against this machine's own game server: what they send is understood and
// what they store from its answers is an account it knows.
TEST_F(CuentasTest, EachWayInWorksAgainstTheGameServer) {
    server.reset();
    // The Facebook way in needs a server that takes Facebook ids unchecked.
    LocalGameServer juego(LocalGameServer::Options{"", {"--unverified-facebook-ids"}});
    ASSERT_TRUE(juego.ready()) << juego.log();
    juego.pointTheGame();

    // A guest.
    abrir<PantallaEntrada>();
    tapText(texto("texto_invitado"));
    esperarRespuestas();
    const int invitado = idGuardado();
    EXPECT_GE(invitado, 1);
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));
    EXPECT_FALSE(textoGuardado(BDLocal::BD_LOCAL_TOKEN).empty());
    EXPECT_EQ(PrincipalDePrueba::creadas, 1);

    // A new account, typed with spaces around the name and the e-mail address.
    abrir<PantallaNuevoUsuario>();
    escribir("usuario", " Marisa ");
    escribir("clave", "secreta1");
    escribir("clave_repetir", "secreta1");
    escribir("correo_desc_mail", " marisa@correo.es ");
    tapText(texto("jugar"));
    esperarRespuestas();
    const int cuenta = idGuardado();
    ASSERT_GE(cuenta, 1);
    EXPECT_NE(cuenta, invitado);
    EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "Marisa");
    EXPECT_EQ(PrincipalDePrueba::creadas, 2);

    // The same account logged in again, and a wrong password refused.
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "");
    abrir<PantallaLogin>();
    escribir("usuario", "Marisa");
    escribir("clave", "otra");
    tapText(texto("jugar"));
    esperarRespuestas();
    EXPECT_EQ(idGuardado(), 0);
    ASSERT_FALSE(alertaMostrada().empty());
    acceptPopup();
    clearEditBox(texto("clave"));
    escribir("clave", "secreta1");
    tapText(texto("jugar"));
    esperarRespuestas();
    EXPECT_EQ(idGuardado(), cuenta);
    EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "Marisa");
    EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_MAIL_USUARIO), "marisa@correo.es");
    EXPECT_EQ(PrincipalDePrueba::creadas, 3);

    // A Facebook player.
    abrir<PantallaEntrada>();
    tapText(texto("texto_login_fb"));
    java.answer("loginFBCompleto", eng::Value(eng::ValueMap{{"idFB", eng::Value("fb-1234")},
                                                            {"nombre", eng::Value("Ana Face")},
                                                            {"email", eng::Value("ana@face.es")}}));
    frame();
    esperarRespuestas();
    EXPECT_GE(idGuardado(), 1);
    EXPECT_NE(idGuardado(), cuenta);
    EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_ID_FB), "fb-1234");
    EXPECT_EQ(PrincipalDePrueba::creadas, 4);
}

// The game and its server hold one rule for a new user name: at least 3 bytes, as the
// game counts before it sends, at most the 13 characters its box holds. Each name is
// tried as a player types it (what the game sends goes on to the game server), and
// then sent to the server as it is.
TEST_F(CuentasTest, TheGameAndTheGameServerAgreeOnANewNamesLength) {
    LocalGameServer juego;
    ASSERT_TRUE(juego.ready()) << juego.log();
    ScriptedServer::Answer pasa;
    pasa.relay = [&juego](const std::string& cuerpo) { return juego.post(cuerpo).body; };
    server->on("crear_usuario_sin_correo", pasa);
    const struct {
        const char* que;
        const char* nombre;
        bool vale;
    } nombres[] = {
        {"two plain letters", "ab", false},
        {"three plain letters", "abc", true},
        {"one accented letter, two bytes", "\xc3\xb1", false},
        {"an accented and a plain letter, three bytes", "\xc3\xb1" "a", true},
        {"one three-byte character", "\xe6\x97\xa5", true},
        {"thirteen plain letters", "abcdefghijklm", true},
        {"thirteen characters with accents", "\xc3\x91" "and\xc3\xba P\xc3\xa9rez 1", true},
        {"thirteen three-byte characters", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac"
                                           "\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5"
                                           "\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5",
         true},
    };
    for (const auto& n : nombres) {
        SCOPED_TRACE(n.que);
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);
        PrincipalDePrueba::creadas = 0;
        // The game's side: the new-account screen as the player fills it in.
        abrir<PantallaNuevoUsuario>();
        clearLog();
        escribir("usuario", n.nombre);
        escribir("clave", "secreta");
        escribir("clave_repetir", "secreta");
        tapText(texto("jugar"));
        esperarRespuestas();
        if (n.vale) {
            EXPECT_EQ(PrincipalDePrueba::creadas, 1) << "the server made the account: " << alertaMostrada();
            EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), n.nombre);
        } else {
            EXPECT_EQ(sendsOf("crear_usuario_sin_correo"), 0u) << "the game refuses it first";
            EXPECT_EQ(alertaMostrada(), texto("error_usuario_corto_largo"));
        }
        // The server's side: the name sent as it is, whatever the game would say.
        const LocalGameServer::Reply r = juego.post(std::string(R"({"accion":"crear_usuario_sin_correo","nombre":")") +
                                                   n.nombre + R"(","pass":"secreta","mail":"","version":"1"})");
        ASSERT_EQ(r.status, 200) << r.body;
        rapidjson::Document d;
        d.Parse(r.body.c_str());
        ASSERT_TRUE(d.IsObject()) << r.body;
        // A name the game let through is the account just made, logged in again.
        EXPECT_EQ(std::string(d["correcto"].GetString()) == "true", n.vale) << r.body;
        if (!n.vale) {
            EXPECT_STREQ(d["mensaje"].GetString(), "error_usuario_corto_largo");
        }
    }
}

// The answer to a new account is lost on the way back; the game sends the creation again,
// and the server takes it for the log-in of the account it made: one account, and the
// player is in it.
TEST_F(CuentasTest, ALostCreationAnswerAndItsResendMakeOneAccountThePlayerIsIn) {
    LocalGameServer juego;
    ASSERT_TRUE(juego.ready()) << juego.log();
    std::mutex m;
    std::vector<std::string> respuestas;  // what the game server answered, lost or not
    ScriptedServer::Answer pasa;
    pasa.relay = [&](const std::string& cuerpo) {
        const std::string r = juego.post(cuerpo).body;
        std::lock_guard<std::mutex> lock(m);
        respuestas.push_back(r);
        return r;
    };
    ScriptedServer::Answer pasaYSePierde = pasa;
    pasaYSePierde.cutOff = true;
    server->onSequence("crear_usuario_sin_correo", {pasaYSePierde, pasa});
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 0);

    abrir<PantallaNuevoUsuario>();
    escribir("usuario", "Ramona");
    escribir("clave", "secreta");
    escribir("clave_repetir", "secreta");
    escribir("correo_desc_mail", "ramona@correo.es");
    tapText(texto("jugar"));
    esperarRespuestas();

    ASSERT_EQ(server->count("crear_usuario_sin_correo"), 2u) << "the first and its re-send";
    ASSERT_EQ(respuestas.size(), 2u);
    rapidjson::Document hecha, reenviada;
    hecha.Parse(respuestas[0].c_str());
    reenviada.Parse(respuestas[1].c_str());
    ASSERT_TRUE(hecha.IsObject() && reenviada.IsObject());
    ASSERT_STREQ(hecha["correcto"].GetString(), "true") << respuestas[0];
    ASSERT_STREQ(reenviada["correcto"].GetString(), "true") << respuestas[1];
    const int cuenta = hecha["idUsuario"].GetInt();
    EXPECT_EQ(reenviada["idUsuario"].GetInt(), cuenta) << "the same account";

    // The player is in that account, with a session the server knows.
    EXPECT_FALSE(spinnerShowing());
    EXPECT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(PrincipalDePrueba::creadas, 1);
    EXPECT_EQ(idGuardado(), cuenta);
    EXPECT_EQ(textoGuardado(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "Ramona");
    const LocalGameServer::Reply logros =
        juego.post(R"({"accion":"obtener_logros","idUsuario":)" + std::to_string(cuenta) + R"(,"version":"1","token":")" +
                   textoGuardado(BDLocal::BD_LOCAL_TOKEN) + R"("})");
    EXPECT_NE(logros.body.find(R"("correcto":"true")"), std::string::npos) << logros.body;
    // And the name belongs to that one account.
    const LocalGameServer::Reply login =
        juego.post(R"({"accion":"login","nombre":"Ramona","pass":"secreta","os":"android","version":"1"})");
    EXPECT_NE(login.body.find(R"("idUsuario":)" + std::to_string(cuenta)), std::string::npos) << login.body;
}

}  // namespace
