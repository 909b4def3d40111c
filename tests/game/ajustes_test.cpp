// The settings screen: where its rows lead, and the log-out, which leaves nothing of the
// account on the device but the device's own identity, for the next player to log in on.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ajustes_fixture.h"
#include "eng/settings_store.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "platform/java_bridge.h"
#include "platform/realtime/client.h"
#include "realtime/ObjPhoton.h"
#include "services/Despliegue.h"
#include "support/local_game_server.h"

namespace {

namespace rt = platform::rt;

// Everything a player leaves on the device, each value the player's own.
struct Valor {
    const char* clave;
    const char* texto;
};
const Valor kValoresDeAna[] = {
    {BDLocal::BD_LOCAL_NOMBRE_USUARIO, "ana"},
    {BDLocal::BD_LOCAL_TOKEN, "token-ana"},
    {BDLocal::BD_LOCAL_MAIL_USUARIO, "ana@correo.es"},
    {BDLocal::BD_LOCAL_ID_FB, "fb-ana"},
    {BDLocal::BD_LOCAL_SOY_INVITADO, "true"},
    {BDLocal::BD_LOCAL_PARTIDA_10, R"({"idioma":"es","ganadas":3,"contrarios":"11,12,"})"},
    {BDLocal::BD_LOCAL_PARTIDA_SOLO, R"({"puntos":1500})"},
    {BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, R"({"puntos":500})"},
    {BDLocal::BD_LOCAL_ID_ROOM, "ana-417"},
    {BDLocal::BD_LOCAL_LOGROS_NUEVOS, "1,5,"},
    {BDLocal::BD_LOCAL_VIBRACION_JUEGO, "true"},
    {BDLocal::IDIOMA_PANEL, "en"},
    {BDLocal::HAY_PETICION, R"({"accion":"mandar_estadis","idUsuario":7})"},
    {BDLocal::PUNTUAR_APP, "12"},
};
constexpr const char* kDispositivo = "dispositivo-de-ana";
constexpr const char* kPais = "es_ES";

class AjustesCuentaTest : public AjustesTest {
protected:
    // Ana's account as she leaves it, on a device that has told its id and country.
    void cuentaDeAna() {
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VALORES_INICIALES);
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, kMiId);
        for (const Valor& v : kValoresDeAna) BDLocal::setStringForKey(v.clave, v.texto);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, kDispositivo);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PAIS, kPais);
    }

    // Log-outs lead to the game's own entry screen from here on.
    void conLaEntradaDelJuego() {
        Pantallas::sustituirEntrada(nullptr);
        Pantallas::setEntrada([] { return PantallaEntrada::createScene(); });
    }
    // From the settings: the log-out row (a guest accepts its question), and the slide to
    // the entry screen.
    void salirDeLaCuenta() {
        abrir<PantallaAjustes>();
        pedirSalida();
        frame();
        advance(Alertas::TIEMPO_TRANSICION);
        ASSERT_NE(showing<PantallaEntrada>(), nullptr);
    }
    void pedirSalida() {
        tap(400, 375);
        if (!BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO)) return;
        advance(Alertas::TIEMPO_DESLIZAR_POPUP);
        ASSERT_EQ(popup().text(), texto("salir_invitado"));
        acceptPopup();
    }
    // On the entry screen: the log-in row, then the player's name and password.
    void entrar(const std::string& nombre, const std::string& clave) {
        tapText(texto("texto_acceder"));
        frame();
        advance(Alertas::TIEMPO_TRANSICION);
        ASSERT_NE(showing<PantallaLogin>(), nullptr);
        typeInto(texto("usuario"), nombre);
        typeInto(texto("clave"), clave);
        tapText(texto("jugar"));
        ASSERT_TRUE(settleHttp());
        frame();
        advance(Alertas::TIEMPO_TRANSICION);
    }

    // What the store holds after a log-out, in memory and, read back, in its file (a run
    // without a valid settings key has no file).
    void esperarSoloElDispositivo(bool sinFichero = false) {
        for (bool releido : {false, true}) {
            SCOPED_TRACE(releido ? "read back from the file" : "in memory");
            if (releido && sinFichero) break;
            if (releido) eng::SettingsStore::instance().reload();
            if (!sinFichero) {
                EXPECT_EQ(eng::SettingsStore::instance().size(), 4u);
            }
            EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), kDispositivo);
            EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PAIS), kPais);
            EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), -1);
            EXPECT_TRUE(BDLocal::hayValor(BDLocal::BD_LOCAL_VALORES_INICIALES));
            EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES));
            for (const Valor& v : kValoresDeAna) EXPECT_FALSE(BDLocal::hayValor(v.clave)) << v.clave;
        }
    }
};

}  // namespace

TEST_F(AjustesTest, EachRowLeadsToItsScreen) {
    struct Caso {
        const char* entrada;
        std::function<void()> paso;
        std::string llegada;
    };
    const Caso casos[] = {
        {"user row", [&] { tap(400, 605); }, "derecha usuario"},
        {"user label", [&] { tap(300, 600); }, "derecha usuario"},
        {"game row", [&] { tap(85, 490); }, "derecha juego"},
        {"back button", [&] { tap(80, 160); }, "izquierda menu"},
        {"back key", [&] { pressBack(); }, "izquierda menu"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        ASSERT_NE(abrir<PantallaAjustes>(), nullptr);
        EXPECT_EQ(moverCon(c.paso), c.llegada);
        EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), kMiId) << "only the log-out row logs out";
    }
}

TEST_F(AjustesCuentaTest, LogOutForgetsTheAccountKeepsTheDeviceAndDisconnectsTheRealtimeClient) {
    struct Caso {
        const char* nombre;
        int estado;  // the realtime client's, -1: no session was ever made
        bool sinClave = false;  // the run keeps its settings in memory
    };
    const Caso casos[] = {
        {"no realtime session", -1},
        {"in the lobby", rt::JoinedLobby},
        {"in a room", rt::Joined},
        {"already disconnected", rt::Disconnected},
        {"without a valid settings key", rt::JoinedLobby, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.sinClave) Despliegue::fijar(Despliegue::CLAVE_AJUSTES, "corta");
        cuentaDeAna();
        bringRealtimeTo(c.estado);
        abrir<PantallaAjustes>();
        eng::Node* dueno = runningScene();
        platform::JavaBridge::addCallback(MensajesJava::GRUPO_REFRESCAR, "refrescar", dueno,
                                          [](eng::Ref*, const eng::Value&) {});
        java.clear();

        // Ana, a guest, accepts the question.
        EXPECT_EQ(moverCon([&] { pedirSalida(); }), "izquierda entrada");
        EXPECT_FALSE(popupShowing());
        ASSERT_EQ(java.sent(MensajesJava::LOGOUT_FB), 1u);
        const eng::Value enviado = java.last(MensajesJava::LOGOUT_FB);
        ASSERT_TRUE(enviado.isMap());
        const eng::Value& id = enviado.member("idUsuario");
        EXPECT_EQ(id.type(), eng::Value::Type::Int);
        EXPECT_EQ(id.asInt(), kMiId);
        EXPECT_FALSE(platform::JavaBridge::hasCallback("refrescar"));

        esperarSoloElDispositivo(c.sinClave);
        if (ObjPhoton* photon = ObjPhoton::getInstance()) {
            EXPECT_EQ(photon->lbl->getClient()->state(), rt::Disconnected);
        }
        ObjPhoton::reset();
    }
}

TEST_F(AjustesCuentaTest, AGuestIsAskedBeforeTheLogOutAndAPlayerWithAPasswordIsNot) {
    struct Caso {
        const char* nombre;
        bool invitado;
        std::function<void(AjustesCuentaTest&)> responder;  // null: nothing is asked
        bool sale;
    };
    const Caso casos[] = {
        {"a guest who accepts", true, [](AjustesCuentaTest& t) { t.acceptPopup(); }, true},
        {"a guest who cancels", true, [](AjustesCuentaTest& t) { t.cancelPopup(); }, false},
        {"a guest who presses back",
         true,
         [](AjustesCuentaTest& t) {
             t.pressBack();
             t.advance(Alertas::RETRASO_CIERRE);
         },
         false},
        {"a player with a name and password", false, nullptr, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        cuentaDeAna();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_SOY_INVITADO, c.invitado ? "true" : "false");
        abrir<PantallaAjustes>();
        java.clear();
        tap(400, 375);
        frame();
        advance(Alertas::TIEMPO_DESLIZAR_POPUP);
        if (c.responder) {
            ASSERT_TRUE(popupShowing()) << "a guest is asked";
            EXPECT_EQ(popup().image(), "pop_ventana.png");
            EXPECT_NE(popup().sprite("caution_ico.png"), nullptr);
            EXPECT_EQ(popup().text(), texto("salir_invitado"));
            EXPECT_EQ(popup().buttonLabels(), (std::vector<std::string>{texto("aceptar"), texto("cancelar")}));
            EXPECT_EQ(java.sent(MensajesJava::LOGOUT_FB), 0u) << "nothing happens before the answer";
            EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), kMiId);
            c.responder(*this);
            frame();
        } else {
            EXPECT_FALSE(popupShowing()) << "nothing is asked";
        }
        advance(Alertas::TIEMPO_TRANSICION);
        EXPECT_FALSE(popupShowing());
        if (c.sale) {
            EXPECT_EQ(pantallaEnCurso(), "entrada");
            EXPECT_EQ(java.sent(MensajesJava::LOGOUT_FB), 1u);
            esperarSoloElDispositivo();
        } else {
            EXPECT_EQ(pantallaEnCurso(), "ajustes");
            EXPECT_EQ(java.sent(MensajesJava::LOGOUT_FB), 0u);
            EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), kMiId);
            for (const Valor& v : kValoresDeAna) EXPECT_EQ(BDLocal::getStringForKey(v.clave), v.texto) << v.clave;
        }
    }
}

TEST_F(AjustesCuentaTest, AfterALogOutTheJavaLayerHoldsTheNotificationSwitchesAsTheyReadAgain) {
    // Each switch the Java layer applies: its stored value and the message, with its
    // value key, that the game settings screen sends for it.
    const struct {
        const char* clave;
        const char* mensaje;
        const char* valor;
    } interruptores[] = {
        {BDLocal::BD_LOCAL_RECIBIR_NOTIS, MensajesJava::GRABAR_PREFS_NOTIS, "notis"},
        {BDLocal::BD_LOCAL_NOTIS_SONIDO, MensajesJava::GRABAR_PREFS_SONIDO, "sonido"},
        {BDLocal::BD_LOCAL_NOTIS_VIBRACION, MensajesJava::GRABAR_PREFS_VIBRACION, "vibracion"},
        {BDLocal::BD_LOCAL_NOTIS_LUMINOSO, MensajesJava::GRABAR_PREFS_LUMINOSO, "luminoso"},
        {BDLocal::BD_LOCAL_NOTIS_AGRUPAR, MensajesJava::GRABAR_PREFS_AGRUPAR, "agrupar"},
    };
    cuentaDeAna();
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SOY_INVITADO);
    for (const auto& i : interruptores) BDLocal::setFalseForKey(i.clave);  // Ana switched them all off
    conLaEntradaDelJuego();
    java.clear();
    salirDeLaCuenta();

    for (const auto& i : interruptores) {
        SCOPED_TRACE(i.mensaje);
        EXPECT_TRUE(BDLocal::getBoolForKey(i.clave)) << "the first-run value";
        ASSERT_EQ(java.sent(i.mensaje), 1u);
        EXPECT_EQ(java.last(i.mensaje).member(i.valor).asString(), "1");
    }
    // What the game settings screen shows is what the Java layer holds.
    abrir<PantallaAjustesJuego>();
    std::vector<eng::Vec2> encendidos;
    for (eng::Sprite* check : findAllByImage("bt_check_on.png")) encendidos.push_back(centreOf(check));
    for (const PantallaAjustesJuego::Interruptor& s : PantallaAjustesJuego::interruptores()) {
        if (!s.mensaje) continue;
        EXPECT_NE(std::find(encendidos.begin(), encendidos.end(), eng::Vec2(s.xCheck, s.yCheck)), encendidos.end())
            << s.etiqueta << " shows on";
    }
}

TEST_F(AjustesCuentaTest, AfterALogOutTheNextPlayerLogsInWithNothingOfTheFirstLeft) {
    cuentaDeAna();
    bringRealtimeTo(rt::JoinedLobby);
    conLaEntradaDelJuego();
    abrir<PantallaMenu>();
    ASSERT_EQ(moverCon([&] { tap(400, 625); }), "derecha ajustes");
    salirDeLaCuenta();

    server->on("login", R"({"correcto":"true","idUsuario":8,"nombre":"berta","mail":"berta@correo.es",)"
                        R"("token":"token-berta"})");
    entrar("berta", "clave-de-berta");
    EXPECT_EQ(pantallaEnCurso(), "principal");

    // The log-in went out as a stranger's: none of Ana's session, the device's id.
    rapidjson::Document login = server->lastBody("login");
    EXPECT_STREQ(login["token"].GetString(), "");
    EXPECT_STREQ(login["deviceID"].GetString(), kDispositivo);
    EXPECT_FALSE(login.HasMember("idUsuario"));

    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 8);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "berta");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), kDispositivo);
    for (const Valor& v : kValoresDeAna) {
        EXPECT_NE(BDLocal::getStringForKey(v.clave), v.texto) << v.clave << " still holds Ana's value";
    }
    EXPECT_EQ(ObjPhoton::getInstance()->lbl->getClient()->state(), rt::Disconnected)
        << "the realtime client no longer plays as Ana";

    // Berta's own account settings: her name and e-mail, and her requests carry her account.
    abrir<PantallaAjustesUsuario>();
    ASSERT_NE(findEditBox(texto(PantallaAjustesUsuario::EJEMPLO_CORREO)), nullptr);
    EXPECT_EQ(findEditBox(texto("usuario"))->getText(), "berta");
    EXPECT_EQ(findEditBox(texto(PantallaAjustesUsuario::EJEMPLO_CORREO))->getText(), "berta@correo.es");
    typeInto(texto("clave_anterior"), "clave-de-berta");
    typeInto(texto("clave_nueva"), "otra");
    typeInto(texto("repetir_pass"), "otra");
    server->on("modificar_clave_con_clave", R"({"correcto":"true"})");
    tap(350, 165);
    ASSERT_TRUE(settleHttp());
    rapidjson::Document cambio = server->lastBody("modificar_clave_con_clave");
    EXPECT_STREQ(cambio["nombre"].GetString(), "berta");
    EXPECT_EQ(cambio["idUsuario"].GetInt(), 8);
    EXPECT_STREQ(cambio["token"].GetString(), "token-berta");
}

// Against the game server of this machine: a guest enters, becomes a full user and
// changes the password, logs out, and another player logs in on the same device and
// works with an account of her own.
TEST_F(AjustesCuentaTest, AGuestConvertsLogsOutAndTheNextPlayerWorksWithHerOwnAccountOnTheGameServer) {
    LocalGameServer real;
    ASSERT_TRUE(real.ready()) << real.log();
    ASSERT_EQ(real.post(R"({"accion":"crear_usuario_sin_correo","nombre":"berta","pass":"clave-b",)"
                        R"("mail":"berta@correo.es","version":"1"})")
                  .status,
              200);
    real.pointTheGame();
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, kDispositivo);
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, -1);
    conLaEntradaDelJuego();
    const auto alertaTras = [&](eng::Vec2 boton) {
        tap(boton);
        EXPECT_TRUE(settleHttp());
        advance(0.3);
        const std::string texto = popup().text();
        if (popupShowing()) acceptPopup();
        return texto;
    };

    abrir<PantallaEntrada>();
    tapText(texto("texto_invitado"));
    ASSERT_TRUE(settleHttp());
    frame();
    advance(Alertas::TIEMPO_TRANSICION);
    ASSERT_EQ(pantallaEnCurso(), "principal");
    const std::string invitado = BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO);
    ASSERT_FALSE(invitado.empty());
    ASSERT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));

    // The guest takes a name and a password, then changes the password.
    abrir<PantallaAjustesUsuario>();
    clearEditBox(texto("usuario"));
    typeInto(texto("usuario"), " carla ");
    typeInto(texto("clave_nueva"), "clave-c");
    typeInto(texto("repetir_pass"), "clave-c");
    tap(350, 400);
    ASSERT_TRUE(settleHttp());
    advance(Alertas::TIEMPO_TRANSICION);
    ASSERT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "carla");
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));
    typeInto(texto("clave_anterior"), "clave-c");
    typeInto(texto("clave_nueva"), "clave-c2");
    typeInto(texto("repetir_pass"), "clave-c2");
    EXPECT_EQ(alertaTras({350, 165}), texto("CLAVE_CAMBIADA"));
    const std::string tokenCarla = BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN);

    // Log-out from the settings, and Berta logs in.
    salirDeLaCuenta();
    entrar("berta", "clave-b");
    EXPECT_EQ(pantallaEnCurso(), "principal");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "berta");
    EXPECT_NE(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), tokenCarla);
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID), kDispositivo);

    // Her account settings hold her details, and the server takes her changes as hers.
    abrir<PantallaAjustesUsuario>();
    EXPECT_EQ(findEditBox(texto("usuario"))->getText(), "berta");
    EXPECT_EQ(findEditBox(texto(PantallaAjustesUsuario::EJEMPLO_CORREO))->getText(), "berta@correo.es");
    clearEditBox(texto("usuario"));
    typeInto(texto("usuario"), "berta2");
    typeInto(texto("clave"), "clave-b");
    EXPECT_EQ(alertaTras({350, 455}), texto("MAIL_CAMBIADO"));
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "berta2");
    // The password change names the account by its new stored name.
    typeInto(texto("clave_anterior"), "clave-b");
    typeInto(texto("clave_nueva"), "clave-b2");
    typeInto(texto("repetir_pass"), "clave-b2");
    EXPECT_EQ(alertaTras({350, 165}), texto("CLAVE_CAMBIADA"));
}
