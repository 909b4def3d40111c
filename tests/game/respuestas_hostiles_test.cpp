// Every response handler against a game server that fails or answers what no handler
// expects: a failed exchange, an empty body, an answer past the size limit, a correct
// answer whose counts or ids are out of their range, and one whose values are of the
// wrong type. Whatever comes, the game goes on, each handler takes the failure itself
// (nothing escapes it), the screen shows its own failure path, and nothing of a refused
// answer is kept.
#include <functional>
#include <string>

#include "eng/http_client.h"
#include "eng/list_view.h"
#include "match/PantallaJugarSolo.h"
#include "match/PantallaPartida.h"
#include "principal_fixture.h"
#include "screens/PantallaAjustesEstadisticas.h"
#include "screens/PantallaAjustesUsuario.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaNuevoUsuario.h"
#include "screens/PantallaRecuperarClave.h"
#include "screens/PantallaLogros.h"
#include "screens/PantallaRanking.h"
#include "services/HacerPeticion.h"
#include "support/list_kit.h"

namespace {

class RespuestasHostilesTest : public PrincipalTest, public ListKit {
protected:
    RespuestasHostilesTest() : ListKit(*this) {}

    // A handler, how the game comes to send its request, the answers that are malformed
    // for it, and whether its screen shows its failure path.
    struct Manejador {
        const char* nombre;
        const char* accion;
        std::function<void(RespuestasHostilesTest&)> enviar;
        const char* fueraDeRango;  // a correct answer with a count or id out of range (null: none to have)
        const char* deOtroTipo;    // a correct answer whose values are of other types
        std::function<bool(RespuestasHostilesTest&)> muestraFallo;
        // What comes before, against a server that answers well (none: nothing).
        std::function<void(RespuestasHostilesTest&)> preparar = nullptr;
    };
    // The ways an answer goes wrong; `fallo`: the screen must show its failure path.
    struct Forma {
        const char* nombre;
        bool fallo;
    };

    // The screen of that scene on show.
    template <class T>
    T* mostrar(eng::Scene* escena) {
        eng::Director::instance().replaceScene(escena);
        frame();
        return showing<T>();
    }

    // The hub, its switches answered well.
    PantallaPrincipal* hub() { return abrirPrincipal(); }

    // The player types into the box of that placeholder's text and closes the keyboard.
    void escribir(const char* placeholder, const std::string& texto) {
        typeInto(PopupKit::texto(placeholder), texto);
        pressReturnIn(PopupKit::texto(placeholder));
    }

    bool alertaCon(const char* clave) const { return popupShowing() && popup().text() == texto(clave); }

    // The one row of the search results says this.
    bool filaDeBusqueda(const char* clave) const {
        eng::ListView* l = listOnScreen();
        return l && rowTexts(l) == Textos{texto(clave)};
    }

    static std::vector<Manejador> manejadores();
    static std::vector<Manejador> delHub();
    static std::vector<Manejador> deEstadisticas();
    static std::vector<Manejador> deCuentas();
    static std::vector<Manejador> deJuego();
};

// The hub and its friends popups.
std::vector<RespuestasHostilesTest::Manejador> RespuestasHostilesTest::delHub() {
    using T = RespuestasHostilesTest;
    return {
        {"the server switches", "orden_publicidad", [](T& t) { t.hub(); },
         R"({"correcto":"true","ordenPublicidad":"2,1","automata":false,"otrosJuegos":[{"key":-4,"popUP":1}],)"
         R"("newToken":"robado"})",
         R"({"correcto":"true","ordenPublicidad":7,"automata":{},"otrosJuegos":{"key":1},"newToken":5})",
         // Nothing changes and no game is promoted.
         [](T& t) {
             return Constantes::ORDEN_PUBLICIDAD == "1,2" && Constantes::USAR_AUTOMATA && !t.popupShowing() &&
                    !BDLocal::getBoolForKey(BDLocal::claveDescargarJuego(-4).c_str());
         }},
        {"the user search", "buscar_posibles_amigos",
         [](T& t) {
             t.hub()->mostrarAlertaBuscarUsuariosNuevaPartida();
             t.typeInto(texto("buscar_usu"), "abe");
             t.tapImage("ico_amigos_buscar.png");
         },
         R"({"correcto":"true","listaUsuariosEncontrados":[{"idUsuario":-2,"nombre":"abel"}],"newToken":"robado"})",
         R"({"correcto":"true","listaUsuariosEncontrados":[{"idUsuario":{},"nombre":7},"abel"]})",
         [](T& t) { return t.filaDeBusqueda("ERROR_CONEXION"); }},
        {"the friends list", "listar_amigos", [](T& t) { t.hub()->mostrarAlertaAmigosNuevaPartida(); },
         R"({"correcto":"true","listaAmigosEncontrados":[{"idUsuario":"99999999999","nombre":"ana"}],)"
         R"("newToken":"robado"})",
         R"({"correcto":"true","listaAmigosEncontrados":[{"idUsuario":[],"nombre":{},"idFB":3}]})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
        {"the player network list", "listar_amigos_gloptera",
         [](T& t) { t.hub()->mostrarAlertaAmigosBrenquidosNuevaPartida(); },
         R"({"correcto":"true","listaAmigosEncontrados":[{"idUsuario":-1,"nombre":"ana"}],"newToken":"robado"})",
         R"({"correcto":"true","listaAmigosEncontrados":"ana"})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
        // The Facebook friend picked: the name of the room to open for the duel.
        {"a Facebook friend's name", "partida_nombrefb",
         [](T& t) {
             Usuario pide;
             pide.setInt("idUsuario", kMiId);
             pide.setString("idFB", "fb-5");
             pide.setString("accion", Constantes::ACCION_PARTIDA_NOMBREFB);
             HacerPeticion::peticion(pide.serialize(), {static_cast<Alertas*>(t.hub()), &Alertas::recibirNombreFB});
         },
         R"({"correcto":"true","nombre":"eva","idFB":"fb-5","idUsuario":-40,"newToken":"robado"})",
         R"({"correcto":"true","nombre":{},"idFB":5,"idUsuario":[40]})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION") && !t.enSala(); }},
        // A player of the network told that the player waits: whatever comes back.
        {"the player network notice", "avisar_gloptera_ahora",
         [](T& t) {
             Usuario pide;
             pide.setInt("idUsuario", kMiId);
             pide.setInt("idJugador2", 40);
             pide.setString("accion", Constantes::ACCION_AVISO_GLOPTERA);
             HacerPeticion::peticionGloptera(pide.serialize(),
                                             {static_cast<Alertas*>(t.hub()), &Alertas::recibirAvisoAmigoGloptera});
         },
         nullptr, nullptr, [](T& t) { return t.alertaCon("avisado_amigo"); }},
        {"a friend duel's questions", "dame_pregunta",
         // The friend's event 1 starts the set-up's request.
         [](T& t) {
             t.elRival().unido();
             t.advance(0.3);
         },
         R"({"correcto":"true","idPartida":-900,"idUsuario":42,"nombre":"rival","newToken":"robado",)"
         R"("preguntas":[{"pregunta":"capital de francia","respuesta":"paris","respuestaMedia":"p___s"}]})",
         nullptr,  // a record of odd types is the duel set-up's own to judge
         [](T& t) { return t.alertaCon("ERROR_CONEXION") && TableroVivoPrueba::creadas == 0; },
         // The challenge under way: the friend is in the room meant for him.
         [](T& t) {
             if (!ObjPhoton::getInstance()) t.bringRealtimeTo(platform::rt::JoinedLobby);
             Rival& r = t.elRival();
             r.abandonar();
             t.advance(6.0);
             t.hub();
             t.retar("rival", "es");
             t.advance(0.5);
             r.unirsePorNombre("rival", "es");
             t.advance(0.3);
         }},
    };
}

// The statistics, rankings and achievements.
std::vector<RespuestasHostilesTest::Manejador> RespuestasHostilesTest::deEstadisticas() {
    using T = RespuestasHostilesTest;
    return {
        {"the own statistics", "obtener_estadis_totales",
         [](T& t) { t.mostrar<PantallaAjustesEstadisticas>(PantallaAjustesEstadisticas::createScene()); },
         R"({"correcto":"true","duelosGanados":4294967296,"duelosPerdidos":-1,"newToken":"robado"})",
         R"({"correcto":"true","duelosGanados":{},"duelosPerdidos":[1],"puntos":"muchos"})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION") && !t.findByText("4294967296") && !t.findByText("-1"); }},
        {"a friend's statistics", "obtener_estadis_totales",
         [](T& t) {
             PantallaPrincipal* p = t.hub();
             p->idUsuarioEstadis = 40;
             p->ocultarAlerta(nullptr, Alertas::CODIGO_ESTADIS);
         },
         R"({"correcto":"true","duelosGanados":2147483647,"duelosPerdidos":"2147483648","newToken":"robado"})",
         R"({"correcto":"true","duelosGanados":true,"preguntasAcertadas":null})",
         [](T& t) { return t.alertaCon("error_obtener_estadis_totales"); }},
        {"a ranking", "obtener_estadis_top_partidas",
         [](T& t) { t.mostrar<PantallaRanking>(PantallaRanking::createScene(1)); },
         R"({"correcto":"true","listaNombres":["ana"],"listaNumPartidasGanadas":["9223372036854775808"],)"
         R"("totalUsu":3,"newToken":"robado"})",
         R"({"correcto":"true","listaNombres":{"0":"ana"},"listaNumPartidasGanadas":"1","totalUsu":[]})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION") && !t.listOnScreen(); }},
        {"the friends ranking", "obtener_estadis_ganadas_perdidas_amigos",
         [](T& t) { t.mostrar<PantallaRanking>(PantallaRanking::createScene(6)); },
         R"({"correcto":"true","listaNombres":["ana"],"listaNumGanadas":[9223372036854775808],)"
         R"("listaNumPerdidas":[-2],"newToken":"robado"})",
         R"({"correcto":"true","listaNombres":[["ana"]],"listaNumGanadas":[{}],"listaNumPerdidas":null})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION") && !t.listOnScreen(); }},
        {"the achievements", "obtener_logros",
         [](T& t) { t.mostrar<PantallaLogros>(PantallaLogros::createScene()); }, nullptr,
         R"({"correcto":"true","duelosGanados1":{},"partidasGanadas10":[true]})",
         // The screen shows nothing for a failure.
         [](T& t) { return !t.popupShowing() && !t.spinnerShowing() && t.showing<PantallaLogros>(); }},
    };
}

// The account screens.
std::vector<RespuestasHostilesTest::Manejador> RespuestasHostilesTest::deCuentas() {
    using T = RespuestasHostilesTest;
    return {
        {"the log-in", "login",
         [](T& t) {
             t.mostrar<PantallaLogin>(PantallaLogin::createScene());
             t.escribir("usuario", "ana");
             t.escribir("clave", "secreta");
             t.tapText(texto("jugar"));
         },
         R"({"correcto":"true","idUsuario":9223372036854775808,"nombre":"Eva","token":"tk","newToken":"robado"})",
         R"({"correcto":"true","idUsuario":{},"nombre":["Eva"],"token":7})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
        {"a new account", "crear_usuario_sin_correo",
         [](T& t) {
             t.mostrar<PantallaNuevoUsuario>(PantallaNuevoUsuario::createScene());
             t.escribir("usuario", "ana");
             t.escribir("clave", "secreta");
             t.escribir("clave_repetir", "secreta");
             t.tapText(texto("jugar"));
         },
         R"({"correcto":"true","idUsuario":"-8","nombre":"ana","token":"tk","newToken":"robado"})",
         R"({"correcto":"true","idUsuario":[8],"nombre":8,"token":{}})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
        {"the Facebook log-in", "login_fb",
         [](T& t) {
             t.mostrar<PantallaEntrada>(PantallaEntrada::createScene());
             t.tapText(texto("texto_login_fb"));
             t.java.answer("loginFBCompleto",
                           eng::Value(eng::ValueMap{{"idFB", eng::Value("fb-5")}, {"nombre", eng::Value("Eva")}}));
             t.frame();
         },
         R"({"correcto":"true","idUsuario":2147483648,"nombre":"Eva","token":"tk","newToken":"robado"})",
         R"({"correcto":"true","idUsuario":null,"nombre":true,"token":[]})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
        {"the password recovery", "recuperar_contrasena_con_correo",
         [](T& t) {
             t.mostrar<PantallaRecuperarClave>(PantallaRecuperarClave::createScene());
             t.escribir("usuario", "ana");
             t.escribir("correo_desc_mail_rec", "ana@correo.es");
             t.tapText(texto("recuperar"));
         },
         R"({"correcto":"true","idUsuario":-1,"newToken":"robado"})", R"({"correcto":"true","mensaje":{}})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
        {"the guest entry", "crear_invitado",
         [](T& t) {
             t.mostrar<PantallaEntrada>(PantallaEntrada::createScene());
             t.tapImage("ico_guest.png");
         },
         R"({"correcto":"true","idUsuario":-12,"nombre":"invitado1","token":"tk","newToken":"robado"})",
         R"({"correcto":"true","idUsuario":"doce","nombre":{},"token":[]})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
        {"an account's new name", "modificar_nombreusuario_con_clave",
         [](T& t) {
             t.mostrar<PantallaAjustesUsuario>(PantallaAjustesUsuario::createScene());
             t.clearEditBox(texto("usuario"));
             t.typeInto(texto("usuario"), "eva");
             t.typeInto(texto(PantallaAjustesUsuario::EJEMPLO_CORREO), "eva@correo.es");
             t.typeInto(texto("clave"), "secreta");
             t.tap(350, 455);
         },
         R"({"correcto":"true","idUsuario":-7,"nombre":"eva","newToken":"robado"})",
         R"({"correcto":"true","nombre":["eva"],"mail":{}})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
    };
}

// Solo play, the bot duel and the statistics upload.
std::vector<RespuestasHostilesTest::Manejador> RespuestasHostilesTest::deJuego() {
    using T = RespuestasHostilesTest;
    return {
        {"the solo results", "obtener_estadis_totales",
         [](T& t) { t.mostrar<PantallaJugarSolo>(PantallaJugarSolo::createScene()); },
         R"({"correcto":"true","maxPreguntasAcertadasSolo":-5,"ultimaPreguntasAcertadasSolo":3,"newToken":"robado"})",
         R"({"correcto":"true","maxPreguntasAcertadasSolo":{},"ultimaPreguntasAcertadasSolo":[3]})",
         [](T& t) { return t.alertaCon("ERROR_CONEXION"); }},
        {"a bot duel's questions", "dame_pregunta",
         [](T& t) { t.showing<PantallaPartida>()->crearPartidaAuto(); },
         R"({"correcto":"true","idPartida":-3,"idUsuario":2087,"nombre":"bot","newToken":"robado",)"
         R"("preguntas":[{"pregunta":"capital de francia","respuesta":"paris","respuestaMedia":"p___s"}]})",
         nullptr,
         [](T& t) { return t.alertaCon("ERROR_CONEXION") && t.showing<PantallaPartida>(); },
         // The ladder on show, its start over.
         [](T& t) {
             BDLocal::setTrueForKey(BDLocal::BD_LOCAL_AYUDA_MOSTRADA);
             if (!ObjPhoton::getInstance()) t.bringRealtimeTo(platform::rt::JoinedLobby);
             t.mostrar<PantallaPartida>(PantallaPartida::createScene(new PartidaLive(), false));
             t.advance(2.5);
         }},
        {"the solo questions", "dame_pregunta_solo", [](T& t) { t.tapImage("new_game_ico.png"); },
         R"({"correcto":"true","idPartida":4294967295,"newToken":"robado",)"
         R"("preguntas":[{"pregunta":"capital de francia","respuesta":"paris","respuestaMedia":"p___s"}]})",
         nullptr,
         [](T& t) {
             return t.alertaCon("ERROR_CONEXION") && t.showing<PantallaJugarSolo>() &&
                    BDLocal::getStringForKey("HAY_PETICION").empty();
         },
         // The solo entry with its results, the play button in.
         [](T& t) {
             t.mostrar<PantallaJugarSolo>(PantallaJugarSolo::createScene());
             EXPECT_TRUE(settleHttp());
             t.advance(1.0);
         }},
        {"the statistics upload", "mandar_estaditicas",
         [](T& t) {
             t.abrir(duelo(false), false);
             t.tablero->estadisticas->setDuelosGanados(1);
             t.tablero->mandarEstadisticas();
         },
         R"({"correcto":"true","duelosGanados":-1,"logros":"duelosGanados1","newToken":"robado"})",
         R"({"correcto":"true","logros":["duelosGanados1"]})",
         // Given up without a word once its re-sends are spent, and its body forgotten;
         // no achievement of a refused answer is kept.
         [](T& t) {
             return !t.popupShowing() && BDLocal::getStringForKey("HAY_PETICION").empty() &&
                    BDLocal::getStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS).empty();
         }},
    };
}

std::vector<RespuestasHostilesTest::Manejador> RespuestasHostilesTest::manejadores() {
    std::vector<Manejador> todos;
    for (const auto& parte : {delHub(), deEstadisticas(), deCuentas(), deJuego()})
        todos.insert(todos.end(), parte.begin(), parte.end());
    return todos;
}

}  // namespace

TEST_F(RespuestasHostilesTest, NoAnswerEndsTheGameAndEachHandlerShowsItsFailureAndKeepsNothing) {
    const Forma formas[] = {
        {"a failed exchange", true},
        {"an empty body", true},
        {"an answer past the size limit", true},
        {"a count or id out of range", true},
        {"values of other types", false},
    };
    const std::string relleno(4096, 'x');
    for (const Manejador& m : manejadores()) {
        for (const Forma& f : formas) {
            SCOPED_TRACE(std::string(m.nombre) + ", " + f.nombre);
            const std::string forma = f.nombre;
            if (forma == "a count or id out of range" && !m.fueraDeRango) continue;
            if (forma == "values of other types" && !m.deOtroTipo) continue;

            server.reset();  // the old one gives the server address back when it goes
            server = std::make_unique<ScriptedServer>();
            server->on(kOrden, R"({"correcto":"true","ordenPublicidad":"1,2","automata":true})");
            server->on("obtener_estadis_totales", R"({"correcto":"true"})");
            Constantes::reiniciar();
            // A phone past its first run, with an account.
            BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Arranque);
            storeAccount(kMiId, "ana");
            TableroVivoPrueba::creadas = 0;
            // A small limit, so that a modest answer is past it (the client goes with the test).
            eng::HttpClient::getInstance()->setMaxResponseBytes(1024);
            if (m.preparar) {
                m.preparar(*this);
                server->clearReceived();
            }
            if (forma == "a failed exchange") server->refuse();
            else if (forma == "an empty body") server->on(m.accion, "");
            else if (forma == "an answer past the size limit")
                server->on(m.accion, R"({"correcto":"true","relleno":")" + relleno + "\"}");
            else if (forma == "a count or id out of range") server->on(m.accion, m.fueraDeRango);
            else server->on(m.accion, m.deOtroTipo);
            clearLog();

            m.enviar(*this);
            ASSERT_TRUE(settleResends());
            advance(0.5);
            ASSERT_TRUE(settleHttp(30));

            if (forma != "a failed exchange") {
                EXPECT_GE(server->count(m.accion), 1u) << "the game sent it";
            }
            EXPECT_FALSE(logged("dejo escapar")) << "the handler takes its own failure";
            EXPECT_TRUE(showing<Alertas>()) << "the game goes on";
            if (f.fallo) {
                EXPECT_TRUE(m.muestraFallo(*this)) << ::testing::PrintToString(textsOnScreen());
            }
            // Nothing of a refused answer is kept: the account and its session stay.
            EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "token-de-prueba");
            if (f.fallo) {
                EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), kMiId);
                EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "ana");
            }
            BDLocal::setStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS, "");
        }
    }
}
