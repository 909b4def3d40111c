// The ladder's search for an opponent and the duel set-up, against a Rival that plays the
// other device at the protocol level, and whole ladders played to their end.
#include <rapidjson/document.h>

#include "escalera_fixture.h"

namespace rt = platform::rt;

namespace {

bool empiezaPor(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

}  // namespace

class EmparejamientoTest : public EscaleraTest {
protected:
    // The ladder with one earlier opponent (15, "luis", marker 4), connected, on show.
    PantallaPartida* escaleraConUnRival() {
        PartidaLive* p = ladder("4,", "luis,", "3,", 0);
        p->contrarios = "15,";
        return abrirEscalera(p);
    }
    // The record the last board opened with.
    rapidjson::Document ultimoTablero() const {
        rapidjson::Document d;
        d.Parse(TableroFinal::registros.empty() ? "{}" : TableroFinal::registros.back().c_str());
        return d;
    }
    static std::string textoDe(const rapidjson::Document& d, const char* k) {
        return d.HasMember(k) && d[k].IsString() ? d[k].GetString() : "";
    }
    static int entero(const rapidjson::Document& d, const char* k) {
        return d.HasMember(k) && d[k].IsInt() ? d[k].GetInt() : -999;
    }
};

TEST_F(EmparejamientoTest, TheJoinerSendsEventOneAndOpensTheBoardOnEventTwo) {
    Rival& r = elRival();
    escaleraConUnRival();
    ASSERT_TRUE(r.crearSalaAleatoria("es"));
    tocarTrampilla(6);
    EXPECT_TRUE(escalera()->haylobby);
    ASSERT_EQ(r.oidos(Rival::UNIDO).size(), 1u);
    // The owner's copy, with lists of its own that are not this ladder's, no kind of duel
    // and one life for the joiner: the joiner knows it looked for a ladder duel.
    r.empezar(R"({"idPartida":900,"idUsuario":42,"nombre":"rival","vidas1":1,"vidas2":0,"master":0,)"
              R"("contrarios":"1,2,3,4,5,6,7,8,9,10,11,","tachados":"1,","nombres":"x,",)"
              R"("preguntas":[{"pregunta":"p","respuesta":"a","respuestaMedia":"_"}]})",
              900);
    advance(0.5);
    ASSERT_EQ(TableroFinal::abiertos, 1);
    const auto d = ultimoTablero();
    EXPECT_EQ(entero(d, "miTurno"), 0);
    EXPECT_EQ(entero(d, "idPartida"), 900);
    ASSERT_TRUE(d.HasMember("aleatoria") && d["aleatoria"].IsBool());
    EXPECT_TRUE(d["aleatoria"].GetBool()) << "a ladder duel ends on the ladder";
    EXPECT_EQ(entero(d, "vidas1"), 3);
    EXPECT_EQ(entero(d, "vidas2"), 3);
    EXPECT_EQ(textoDe(d, "contrarios"), "15,42,");
    EXPECT_EQ(textoDe(d, "tachados"), "4,6,");
    EXPECT_EQ(textoDe(d, "nombres"), "luis,rival,");
    EXPECT_EQ(textoDe(d, "puntos_tachados"), "3,");
}

TEST_F(EmparejamientoTest, WithNoRoomTheLadderOpensItsOwnAndTheBotComesInTime) {
    struct Caso {
        const char* que;
        bool pruebas, automata;
        double antes, despues;  // no bot by `antes`, the bot by `despues` (seconds after the tap)
    };
    const Caso casos[] = {
        {"the bot allowed", false, true, 19.5, 29.6},
        {"trials", true, true, 4.5, 5.6},
        {"no bot", false, false, 60, -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        ObjPhoton::reset();
        Constantes::PRUEBAS = c.pruebas;
        Constantes::USAR_AUTOMATA = c.automata;
        escaleraConUnRival();
        clearLog();
        tocarTrampilla(2);
        const std::string sala = salaDelJuego();
        EXPECT_TRUE(empiezaPor(sala, "ana-")) << sala;
        const auto& props = cliente().joinedRoom().customProperties();
        ASSERT_NE(props.getText("idioma"), nullptr);
        EXPECT_EQ(*props.getText("idioma"), "es");
        EXPECT_EQ(*props.getText("contrarios"), "15,");
        EXPECT_EQ(*props.getInt("idUsuario"), kMiId);
        advance(c.antes - 0.5);
        EXPECT_FALSE(automataPedido());
        if (c.despues > 0) {
            advance(c.despues - c.antes);
            EXPECT_TRUE(automataPedido());
        }
    }
}

TEST_F(EmparejamientoTest, TheOwnerSetsTheDuelUpAndSendsTheJoinerItsCopy) {
    escaleraConUnRival();
    tocarTrampilla(2);
    ASSERT_NO_FATAL_FAILURE(rivalEntraYSeUne(42, "rival"));
    ASSERT_EQ(preguntasPedidas(), 1u);
    EXPECT_EQ(TableroFinal::abiertos, 0);
    ASSERT_TRUE(settleHttp());
    advance(0.1);
    ASSERT_EQ(server->count(kPreguntas), 1u);
    const auto pide = parse(server->bodies(kPreguntas)[0]);
    EXPECT_EQ(pide["idUsuario"].GetInt(), 42);
    EXPECT_EQ(pide["idJugador2"].GetInt(), kMiId);
    EXPECT_STREQ(pide["nombre"].GetString(), "rival");
    EXPECT_STREQ(pide["idioma"].GetString(), "es");
    EXPECT_EQ(pide["vidas1"].GetInt(), 3);

    // The joiner's copy: its own name and id, "master" 0, no token.
    Rival& r = elRival();
    ASSERT_EQ(r.oidos(Rival::EMPEZAR).size(), 1u);
    EXPECT_EQ(r.dispositivo().room().customProperties().getText("contrarios") ? *r.dispositivo().room().customProperties().getText("contrarios") : "", "15,42,");
    ASSERT_EQ(TableroFinal::abiertos, 1);
    const auto d = ultimoTablero();
    EXPECT_EQ(entero(d, "master"), 1);
    EXPECT_EQ(entero(d, "miTurno"), 1);
    EXPECT_TRUE(d["aleatoria"].GetBool());
    EXPECT_EQ(textoDe(d, "contrarios"), "15,42,");
    EXPECT_EQ(textoDe(d, "tachados"), "4,2,");
    EXPECT_EQ(textoDe(d, "nombres"), "luis,rival,");
    // The bot timer was stopped by event 1.
    advance(35);
    EXPECT_FALSE(automataPedido());
}

TEST_F(EmparejamientoTest, OpponentsAlreadyMetAreLeftInEitherDirection) {
    struct Caso {
        const char* que;
        const char* contrariosSala;   // the owner's opponents
        const char* contrariosPropios;  // this ladder's
    };
    const Caso casos[] = {
        {"the owner has met this player", "7,", "15,"},
        {"this player has met the owner", "", "15,42,"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        ObjPhoton::reset();
        Rival& r = elRival();
        r.olvidar();
        PartidaLive* p = ladder("4,", "luis,", "3,", 0);
        p->contrarios = c.contrariosPropios;
        abrirEscalera(p);
        ASSERT_TRUE(r.crearSalaAleatoria("es", c.contrariosSala));
        tocarTrampilla(2);
        advance(0.5);
        EXPECT_TRUE(r.oidos(Rival::UNIDO).empty());
        // The room is open to others again, and this player waits in a room of its own.
        EXPECT_TRUE(r.dispositivo().room().isOpen());
        EXPECT_TRUE(r.dispositivo().room().isVisible());
        EXPECT_TRUE(empiezaPor(salaDelJuego(), "ana-")) << salaDelJuego();
        EXPECT_TRUE(escalera()->haylobby);
        advance(30);
        EXPECT_TRUE(automataPedido());
        r.abandonar();
        advance(6);
    }
}

TEST_F(EmparejamientoTest, ACancelledSearchOpensNoBoardWhenItsAnswerComesLate) {
    escaleraConUnRival();
    tocarTrampilla(2);
    ASSERT_NO_FATAL_FAILURE(rivalEntraYSeUne(42, "rival"));
    ASSERT_EQ(preguntasPedidas(), 1u);
    tapPopupButton(texto("cancelar"));
    advance(0.5);
    ASSERT_TRUE(settleHttp());
    advance(1.0);
    EXPECT_EQ(TableroFinal::abiertos, 0);
    EXPECT_TRUE(elRival().oidos(Rival::EMPEZAR).empty());
    EXPECT_TRUE(showing<PantallaPartida>());
    EXPECT_FALSE(escalera()->hayCargando);
    EXPECT_EQ(cliente().state(), rt::JoinedLobby) << "no new room after the cancel";
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR));
    advance(35);
    EXPECT_FALSE(automataPedido());
}

// A search cancelled at each step of its set-up opens no duel, leaves no room open and
// lets the next marker tap search again.
TEST_F(EmparejamientoTest, ASearchCancelledAtAnyStepOpensNoDuelAndLeavesNoRoom) {
    enum class Paso { ANTES_DEL_AUTOMATA, AUTOMATA_PEDIDO, SALA_CREANDOSE, PREGUNTAS_PEDIDAS };
    struct Caso {
        const char* nombre;
        Paso paso;
    };
    const Caso casos[] = {
        {"before the bot's timer", Paso::ANTES_DEL_AUTOMATA},
        {"while the bot duel's questions request is out", Paso::AUTOMATA_PEDIDO},
        {"while the own room is being made", Paso::SALA_CREANDOSE},
        {"while the live duel's questions request is out", Paso::PREGUNTAS_PEDIDAS},
    };
    Constantes::PRUEBAS = true;  // the bot after 5 s
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ObjPhoton::reset();
        Rival& r = elRival();
        r.abandonar();
        advance(6.0);
        r.olvidar();
        clearLog();
        escaleraConUnRival();
        const auto cancelar = [this] {
            tapPopupButton(texto("cancelar"));
            advance(0.5);
        };
        switch (c.paso) {
            case Paso::ANTES_DEL_AUTOMATA:
                tocarTrampilla(2);
                advance(2.0);
                cancelar();
                break;
            case Paso::AUTOMATA_PEDIDO:
                tocarTrampilla(2);
                advance(5.0);
                ASSERT_TRUE(automataPedido());
                cancelar();
                break;
            case Paso::SALA_CREANDOSE:
                // The cancel reaches the ladder before the room it waits in exists (on a
                // phone the room takes longer than the popup's 0.2 s close): the popup's
                // cancel, as its close runs it.
                tapNode(escalera()->trampillas[1]);
                for (int i = 0; i < 100 && !logged("Creating room"); ++i) advance(0.01);
                ASSERT_TRUE(logged("Creating room"));
                ASSERT_FALSE(logged("room created")) << "the cancel comes before the room";
                escalera()->quitarPopup333();
                escalera()->onCancelPartidaTR();
                advance(0.5);
                r.unirseAleatoria("es");
                advance(0.3);
                EXPECT_NE(r.dispositivo().state(), rt::Joined) << "nobody finds the room";
                break;
            case Paso::PREGUNTAS_PEDIDAS:
                tocarTrampilla(2);
                ASSERT_NO_FATAL_FAILURE(rivalEntraYSeUne(42, "rival"));
                ASSERT_EQ(preguntasPedidas(), 1u);
                cancelar();
                break;
        }
        ASSERT_TRUE(settleHttp());
        advance(1.0);
        EXPECT_NE(escalera(), nullptr) << "the player stays on the ladder";
        EXPECT_EQ(TableroFinal::abiertos, 0);
        if (!escalera()) continue;
        EXPECT_FALSE(escalera()->hayCargando);
        EXPECT_FALSE(escalera()->haylobby);
        EXPECT_NE(cliente().state(), rt::Joined) << "no room left open";
        EXPECT_TRUE(elRival().oidos(Rival::EMPEZAR).empty());
        // The next tap searches again.
        clearLog();
        tocarTrampilla(3);
        EXPECT_TRUE(escalera()->haylobby);
        EXPECT_FALSE(popupShowing() && popup().text() == texto("error_conexion_appwrap"));
        tapPopupButton(texto("cancelar"));
        advance(1.0);
    }
}

TEST_F(EmparejamientoTest, ARivalWhoLeavesDuringTheSetUpIsNotWaitedFor) {
    // As owner: the set-up is dropped and the room waits again, with the bot timer.
    escaleraConUnRival();
    tocarTrampilla(2);
    const std::string sala = salaDelJuego();
    ASSERT_NO_FATAL_FAILURE(rivalEntraYSeUne(42, "rival"));
    Rival& r = elRival();
    r.abandonar();
    advance(0.5);
    ASSERT_TRUE(settleHttp());
    advance(0.5);
    EXPECT_EQ(TableroFinal::abiertos, 0);
    EXPECT_EQ(salaDelJuego(), sala);
    EXPECT_TRUE(cliente().joinedRoom().isOpen());
    advance(30);
    EXPECT_TRUE(automataPedido());

    // As joiner: it leaves and searches on in a room of its own.
    ObjPhoton::reset();
    advance(6);
    clearLog();
    escaleraConUnRival();
    ASSERT_TRUE(r.crearSalaAleatoria("es"));
    tocarTrampilla(3);
    ASSERT_EQ(r.oidos(Rival::UNIDO).size(), 1u);
    r.abandonar();
    advance(1.0);
    EXPECT_TRUE(empiezaPor(salaDelJuego(), "ana-")) << salaDelJuego();
    EXPECT_TRUE(escalera()->haylobby);
    advance(30);
    EXPECT_TRUE(automataPedido());

    // As joiner, with an owner whose connection drops: the same.
    ObjPhoton::reset();
    advance(6);
    clearLog();
    escaleraConUnRival();
    ASSERT_TRUE(r.crearSalaAleatoria("es"));
    tocarTrampilla(5);
    ASSERT_EQ(r.oidos(Rival::UNIDO).size(), 2u);
    r.inactivo();
    advance(1.0);
    EXPECT_TRUE(empiezaPor(salaDelJuego(), "ana-")) << salaDelJuego();
    EXPECT_TRUE(escalera()->haylobby);
}

TEST_F(EmparejamientoTest, ARefusedSetUpEventEndsThatSetUpAndTheSearchGoesOn) {
    escaleraConUnRival();
    tocarTrampilla(2);
    const std::string sala = salaDelJuego();
    Rival& r = elRival();
    ASSERT_TRUE(r.unirseAleatoria("es"));
    advance(0.3);
    // A name with a control character cannot be mended.
    ASSERT_TRUE(r.dispositivo().raise(Rival::UNIDO, rt::Table{{1, 42}, {2, "ri\nval"}}));
    advance(1.0);
    EXPECT_EQ(preguntasPedidas(), 0u);
    EXPECT_TRUE(empiezaPor(salaDelJuego(), "ana-"));
    EXPECT_NE(salaDelJuego(), sala) << "a new room of its own";
    EXPECT_TRUE(escalera()->haylobby);
}

TEST_F(EmparejamientoTest, AMendableNameInEventOneIsCleanedAndTheDuelGoesOn) {
    escaleraConUnRival();
    tocarTrampilla(2);
    Rival& r = elRival();
    ASSERT_TRUE(r.unirseAleatoria("es"));
    advance(0.3);
    ASSERT_TRUE(r.dispositivo().raise(Rival::UNIDO, rt::Table{{1, 42}, {2, "ri,val"}}));
    advance(0.3);
    ASSERT_EQ(preguntasPedidas(), 1u);
    ASSERT_TRUE(settleHttp());
    advance(0.1);
    ASSERT_EQ(TableroFinal::abiertos, 1);
    EXPECT_EQ(textoDe(ultimoTablero(), "nombres"), "luis,rival,");
}

TEST_F(EmparejamientoTest, ASetUpThatCannotBeSentIsGivenUpAfterTenResends) {
    server->on(kPreguntas, R"({"correcto":"false","mensaje":"ERROR_CONEXION"})");
    escaleraConUnRival();
    tocarTrampilla(2);
    const std::string sala = salaDelJuego();
    ASSERT_NO_FATAL_FAILURE(rivalEntraYSeUne(42, "rival"));
    ASSERT_TRUE(settleResends());
    advance(0.5);
    EXPECT_EQ(server->count(kPreguntas), 11u) << "the first send and ten resends";
    EXPECT_EQ(TableroFinal::abiertos, 0);
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().text(), texto("ERROR_CONEXION"));
    // The joiner is not left waiting: this player searches on in a new room.
    EXPECT_TRUE(empiezaPor(salaDelJuego(), "ana-"));
    EXPECT_NE(salaDelJuego(), sala);
    EXPECT_TRUE(escalera()->haylobby);
}

TEST_F(EmparejamientoTest, AnOwnRoomThatCouldNotBeMadeEndsTheSearch) {
    escaleraConUnRival();
    tocarTrampilla(2);
    ASSERT_TRUE(escalera()->haylobby);
    // The session answers a refused creation as a failed one: "created", but in no room.
    cliente().opLeaveRoom(false);
    advance(0.3);
    ASSERT_NE(cliente().state(), rt::Joined);
    ListenerPartidas* busqueda = sesion()->getListenerPartidas();
    ASSERT_NE(busqueda, nullptr);
    busqueda->onEsperando();
    advance(0.5);
    EXPECT_FALSE(escalera()->haylobby) << "no search waits for an answer that cannot come";
    EXPECT_FALSE(escalera()->preparacionDuelo().activa());
    EXPECT_EQ(popup().text(), texto("error_conexion_appwrap"));
    advance(35);
    EXPECT_FALSE(automataPedido());
}

TEST_F(EmparejamientoTest, TheBotTimerAndEventOneStartOneSetUpBetweenThem) {
    Constantes::PRUEBAS = true;  // the bot after 5 s
    // The bot first: a later event 1 sets nothing up.
    escaleraConUnRival();
    tocarTrampilla(2);
    advance(5.0);
    ASSERT_TRUE(automataPedido());
    // The bot duel has begun and left the search room: a late player finds nobody there.
    const std::size_t pedidas = preguntasPedidas();
    Rival& tarde = elRival();
    tarde.cambiarIdentidad({42, "rival", ""});
    tarde.unirseAleatoria("es");
    advance(0.3);
    EXPECT_LT(tarde.dispositivo().room().playerCount(), 2);
    EXPECT_EQ(preguntasPedidas(), pedidas) << "no live duel is set up";
    tarde.abandonar();
    // Event 1 first: the bot never comes.
    ObjPhoton::reset();
    advance(6);
    clearLog();
    escaleraConUnRival();
    tocarTrampilla(3);
    ASSERT_NO_FATAL_FAILURE(rivalEntraYSeUne(43, "otro"));
    EXPECT_EQ(preguntasPedidas(), 1u);
    advance(10);
    EXPECT_FALSE(automataPedido());
}

TEST_F(EmparejamientoTest, ALostConnectionIsRepairedUnlessTheServiceIsUnreachable) {
    escaleraConUnRival();
    clearLog();
    sesion()->onPerdidoConexion(1040);
    EXPECT_TRUE(logged("ESTADO "));
    EXPECT_EQ(java.sent("quitarNotificaciones"), 1u);
    clearLog();
    sesion()->onPerdidoConexion(rt::code::ConnectFailed);
    EXPECT_FALSE(logged("ESTADO "));
    EXPECT_EQ(java.sent("quitarNotificaciones"), 2u);
    // A rejoin event in a search room stops nothing.
    EXPECT_TRUE(sesion()->onRejoin(true));
    EXPECT_TRUE(showing<PantallaPartida>());
}

// ---------------------------------------------------------------- whole ladders

class LadderEnteroTest : public EmparejamientoTest {
protected:
    // One duel from the tap on marker n against a new rival, to the ladder back on show.
    void duelo(int n) {
        SCOPED_TRACE("marker " + std::to_string(n));
        tocarTrampilla(n);
        ASSERT_TRUE(escalera()->haylobby);
        ASSERT_NO_FATAL_FAILURE(rivalEntraYSeUne(100 + n, "rival" + std::to_string(n)));
        ASSERT_TRUE(settleHttp());
        advance(1.6);  // the board decides its duel after 1 s
        elRival().abandonar();
        advance(0.4);
        ASSERT_NE(escalera(), nullptr);
    }
};

TEST_F(LadderEnteroTest, TenWonDuelsEndOnTheTenWinsScreen) {
    abrirEscalera();
    for (int n = 1; n <= 10; ++n) {
        ASSERT_NO_FATAL_FAILURE(duelo(n));
        EXPECT_EQ(imagenTrampilla(n), "oponent_off.png");
        if (n < 10) {
            advance(5.0);  // the win animation and the count-up
            EXPECT_NE(guardada(), "");
            // The ladder's own leave of the duel's room opened no new one.
            EXPECT_EQ(cliente().state(), rt::JoinedLobby);
        }
    }
    advance(6.0);
    PantallaPartida* e = escalera();
    EXPECT_EQ(TableroFinal::abiertos, 10);
    EXPECT_EQ(e->datosPartidaLive->numGanados, 10);
    EXPECT_EQ(e->lblPuntos->getString(), "17002");
    EXPECT_EQ(guardada(), "") << "the ended ladder is erased";
    EXPECT_TRUE(findByImage("ico_ten_win.png"));
    EXPECT_EQ(e->btNuevaPartida->getPosition(), eng::Vec2(340, 250));
    EXPECT_EQ(e->btSalir->getPosition(), eng::Vec2(140, 250));
    EXPECT_EQ(java.sent("mostrarPublicidadCompleta"), 0u) << "no ad due";
    // A new ladder in the same language.
    tapNode(e->btNuevaPartida);
    advance(2.5);
    ASSERT_NE(escalera(), nullptr);
    EXPECT_EQ(escalera()->datosPartidaLive->tachados, "");
    EXPECT_STREQ(escalera()->datosPartidaLive->getIdioma(), "es");
}

TEST_F(LadderEnteroTest, ALostDuelEliminatesThePlayer) {
    abrirEscalera();
    ASSERT_NO_FATAL_FAILURE(duelo(5));
    advance(5.0);
    TableroFinal::gana = false;
    ASSERT_NO_FATAL_FAILURE(duelo(8));
    advance(3.0);
    PantallaPartida* e = escalera();
    EXPECT_EQ(guardada(), "");
    EXPECT_EQ(e->accionAlerta, "GANADO");
    EXPECT_EQ(imagenTrampilla(8), "oponent_on.png");
    EXPECT_EQ(imagenTrampilla(5), "oponent_off.png");
    EXPECT_TRUE(e->btSalir->isVisible());
    // No marker plays on a lost ladder.
    tapNode(e->trampillas[0]);
    advance(0.5);
    EXPECT_FALSE(e->haylobby);
    tapNode(e->btSalir);
    advance(0.5);
    EXPECT_TRUE(showing<PrincipalPrueba>());
}

TEST_F(LadderEnteroTest, AFullScreenAdBlocksTheLadderUntilItIsAnswered) {
    BDLocal::resetearPubliCompleta();
    BDLocal::actualizarPubliCompleta();  // 2: an ad is due
    abrirEscalera();
    ASSERT_NO_FATAL_FAILURE(duelo(1));
    EXPECT_FALSE(logged("ESTADO ")) << "the connection waits for the ad";
    for (int i = 0; i < 600 && !java.sent("mostrarPublicidadCompleta"); ++i) advance(testkit::kFrame);
    EXPECT_EQ(java.sent("mostrarPublicidadCompleta"), 1u) << "after the count-up";
    EXPECT_FALSE(escalera()->dejamosPulsarPartida);
    tapNode(escalera()->trampillas[1]);
    EXPECT_FALSE(escalera()->haylobby) << "no search while the ad is on its way";
    clearLog();
    java.answer("resetearPubliCompleta");
    frame();
    EXPECT_EQ(BDLocal::obtenerPubliCompleta(), 1);
    EXPECT_TRUE(escalera()->dejamosPulsarPartida);
    EXPECT_TRUE(logged("ESTADO "));
    advance(40);
    EXPECT_EQ(cliente().state(), rt::JoinedLobby) << "the leave after the ad opens no room";
    EXPECT_FALSE(automataPedido());
}
