// What the account screens share: an accepted answer that carries no account, the back
// key of the three form screens, and a new player's way from the first launch to the
// main screen by each way in.
#include <functional>
#include <string>
#include <vector>

#include "cuentas_fixture.h"
#include "support/local_game_server.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaNuevoUsuario.h"
#include "screens/PantallaRecuperarClave.h"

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
TYPED_TEST_SUITE(TeclaAtrasFormulario, Formularios);

TYPED_TEST(TeclaAtrasFormulario, ClosesAnAlertIsDeadUnderTheSpinnerAndElseLeadsToTheEntry) {
    TypeParam* pantalla = this->template abrir<TypeParam>();
    ASSERT_NE(pantalla, nullptr);
    eng::EditBox* usuario = this->campo("usuario");
    ASSERT_NE(usuario, nullptr);

    // An alert of the screen: the back key closes it and the boxes come back.
    this->tapText(this->texto(std::is_same<TypeParam, PantallaRecuperarClave>::value ? "recuperar" : "jugar"));
    ASSERT_EQ(this->alertaMostrada(), this->texto("error_campos"));
    ASSERT_FALSE(usuario->isVisible());
    this->java.clear();
    this->pressBack();
    EXPECT_TRUE(this->logged("CANCEL"));
    EXPECT_EQ(this->java.sent("ponerVisibleBanner"), 1u);
    this->advance(Alertas::RETRASO_CIERRE);
    EXPECT_FALSE(this->popupShowing());
    EXPECT_TRUE(usuario->isVisible());
    EXPECT_EQ(this->template showing<TypeParam>(), pantalla);

    // The spinner: nothing.
    pantalla->mostrarCargando();
    this->pressBack();
    this->advance(0.5);
    EXPECT_EQ(this->template showing<TypeParam>(), pantalla);
    pantalla->ocultarCargando();

    // Nothing on show: back to the entry screen, sliding in from the left.
    this->pressBack();
    EXPECT_TRUE(this->logged("ATRAS"));
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInL*>(eng::Director::instance().getNextScene()), nullptr);
    this->pasarPantalla();
    EXPECT_NE(this->template showing<PantallaEntrada>(), nullptr);
}

// ---------------------------------------------------------------- a new player

// One way in from the entry screen, as a new player takes it.
class NuevoJugadorTest;
struct WayIn {
    const char* nombre;
    const char* accion;
    const char* respuesta;
    void (*entrar)(NuevoJugadorTest& f);
};
void PrintTo(const WayIn& w, std::ostream* os) { *os << w.nombre; }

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
    EXPECT_EQ(PrincipalDePrueba::creadas, 1);
    pasarPantalla();
    EXPECT_TRUE(enPrincipal());
    EXPECT_GE(idGuardado(), 1);
    EXPECT_FALSE(textoGuardado(BDLocal::BD_LOCAL_TOKEN).empty());
}

INSTANTIATE_TEST_SUITE_P(
    CaminosDeEntrada, NuevoJugadorTest,
    ::testing::Values(
        WayIn{"guest", "crear_invitado", R"({"correcto":"true","idUsuario":31,"nombre":"Invitado31","token":"tk"})",
              [](NuevoJugadorTest& f) { f.tapText(f.texto("texto_invitado")); }},
        WayIn{"log_in", "login", R"({"correcto":"true","idUsuario":12,"nombre":"ana","mail":"","token":"tk"})",
              [](NuevoJugadorTest& f) {
                  f.tapText(f.texto("texto_acceder"));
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
    LocalGameServer juego;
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

}  // namespace
