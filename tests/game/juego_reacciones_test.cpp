// The realtime reactions of the match screens, against a Rival that plays the other
// device at the protocol level.
#include <string>
#include <vector>

#include "eng/engine.h"
#include "juego_fixture.h"
#include "match/PantallaTablero.h"
#include "realtime/EventosPartida.h"
#include "support/board_kit.h"

namespace {

using Base = PantallaJuegoBase;
namespace rt = platform::rt;

// Counts whole strings equal to the given one, so a hook must match exactly, trailing space
// included, as in "crearPartida 42 rival ".
std::size_t cuantas(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<std::size_t>(std::count(v.begin(), v.end(), s));
}

}  // namespace

class ReaccionesTest : public JuegoTest {
protected:
    // A live duel on show: the room the game shares with the rival, then the board.
    void dueloEnVivo(bool aleatoria, bool miTurno = true) {
        // A fresh session for each duel; the rival starts a new room.
        ObjPhoton::reset();
        rt::Service::shared()->setReachable(true);
        rt::Service::shared()->setConnectRefusal(0);
        enSalaConRival(aleatoria);
        PartidaLive* p = duelo(aleatoria);
        p->setMiTurno(miTurno ? 1 : 0);
        abrir(p);
        takeHooks();
        clearLog();
    }
    // Both devices out of the duel's room, and the room gone (rooms named for a duel are
    // named alike).
    void olvidarSala() {
        ObjPhoton::reset();
        elRival().abandonar();
        advance(6.0);
    }
    // A decided duel (a friend duel, or a ladder duel this player joined) whose room both
    // have left, then the rematch's connection: the rival's room found (rivalPrimero: by the
    // duel's name, or for a ladder duel by kind), or, for a friend duel, the player's own
    // made and joined by the rival. The opponent was on his last life.
    void revancha(bool aleatoria, bool rivalPrimero) {
        dueloEnVivo(aleatoria);
        tablero->datosPartidaLive->setVidas2(1);
        if (aleatoria) tablero->datosPartidaLive->setMaster(0);
        tablero->abandonadoYo = true;
        tablero->salirDeSala();
        advance(0.5);
        Rival& r = elRival();
        r.abandonar();
        advance(6.0);
        const std::string sala = aleatoria ? "" : std::to_string(kIdPartida);
        if (rivalPrimero) {
            ASSERT_TRUE(r.crearSalaPara(sala, "es"));
        }
        r.olvidar();
        clearLog();
        sesion()->connect("ana");
        advance(0.5);
        if (!rivalPrimero) {
            ASSERT_TRUE(conectadoEnSala()) << "no room of that name: made";
            ASSERT_TRUE(r.unirsePorNombre(sala, "es"));
            advance(0.3);
        }
        takeHooks();
    }
    static std::string inicioRevancha(bool aleatoria) {
        return std::string(R"({"idPartida":901,"nombre":"rival","idUsuario":42,"miTurno":1,"vidas1":1,"vidas2":0,)") +
               R"("aleatoria":)" + (aleatoria ? "true" : "false") +
               R"(,"preguntas":[{"pregunta":"rio de egipto","respuesta":"nilo","respuestaMedia":"n__o"}]})";
    }
    bool conectadoEnSala() const { return cliente().state() == rt::Joined; }
    std::string textoPopup() const { return popupShowing() ? popup().text() : std::string(); }
};

// ---------------------------------------------------------------- what the rival sends

// On the game's own live board: the rival's letters fill the boxes, his miss gives the
// player the rebound, his batch is appended; his set-up events in the middle of the duel
// (event 1 joined, event 2 start) are dropped and the duel in play goes on.
TEST_F(ReaccionesTest, LettersMovesAndExtraQuestionsReachTheBoard) {
    BoardKit kit(static_cast<JuegoTest&>(*this));
    server->on("dame_pregunta", R"({"correcto":"true","idPartida":901,"idUsuario":42,"nombre":"rival","vidas1":3,)"
                                R"("idioma":"es","preguntas":[{"pregunta":"p","respuesta":"a","respuestaMedia":"_"}]})");
    ObjPhoton::reset();
    enSalaConRival(true);
    PartidaLive* p = duelo(true);
    p->setMiTurno(0);
    auto* t = PantallaTablero::create(p);
    ASSERT_NE(t, nullptr);
    eng::Director::instance().runWithScene(Alertas::escenaCon(t));
    frame();
    advance(3.2);  // the ready message, then the rival's question
    ASSERT_EQ(kit.question(), "capital de francia");
    const std::string vacias = kit.boxes();
    Rival& r = elRival();
    r.letra("a");
    r.letra("r");
    r.letra("BORRAR");
    r.letra("r");
    advance(0.1);
    EXPECT_NE(kit.boxes(), vacias);
    EXPECT_NE(kit.boxes().find("PAR"), std::string::npos) << kit.boxes();
    r.preguntas(R"({"peticion":1,"preguntas":[{"pregunta":"rio de egipto","respuesta":"nilo","respuestaMedia":"n__o"},)"
                R"({"pregunta":"dos mas dos","respuesta":"4","respuestaMedia":"_"}]})");
    advance(0.1);
    EXPECT_EQ(p->getPeticion(), 1) << "one batch, however many questions";
    ASSERT_EQ(p->countPreguntas(), 3);
    Pregunta* q = p->getPreguntas(2);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->getRespuesta(), "4");
    q->release();
    r.movimiento(false);
    advance(0.1);
    EXPECT_TRUE(t->rebote) << "the rival missed: the player's rebound";
    EXPECT_EQ(p->getMiTurno(), 1);

    // Set-up events in the middle of the duel.
    const std::string enJuego = p->serialize();
    r.unido();
    r.empezar(R"({"idPartida":901,"idUsuario":42,"nombre":"rival","vidas1":3,"vidas2":3,)"
              R"("preguntas":[{"pregunta":"p","respuesta":"a","respuestaMedia":"_"}]})",
              901);
    advance(0.5);
    ASSERT_TRUE(settleHttp());
    advance(0.5);
    EXPECT_EQ(server->count("dame_pregunta"), 0u) << "no new duel is asked for";
    EXPECT_TRUE(r.oidos(Rival::EMPEZAR).empty());
    EXPECT_EQ(TableroVivoPrueba::creadas, 0);
    EXPECT_EQ(showing<PantallaTablero>(), t) << "the duel in play goes on";
    EXPECT_EQ(p->serialize(), enJuego);
    EXPECT_TRUE(logged("evento 1 fuera de su fase"));
    // The game cleared what it handled from the room cache.
    auto sala = rt::Service::shared()->room(cliente().joinedRoom().name());
    ASSERT_TRUE(sala.has_value());
    for (const auto& e : sala->cache) ADD_FAILURE() << "event " << int(e.code) << " still cached";
}

TEST_F(ReaccionesTest, OffTheLiveBoardOnlyLettersAndQuestionsAct) {
    enSalaConRival(true);
    PartidaLive* p = duelo(true);
    // The board is opened directly instead of through dueloEnVivo, with false as its second
    // argument, which is what makes it a board that is not live.
    abrir(p, false);
    takeHooks();
    Rival& r = elRival();
    r.letra("b");
    r.movimiento(true);
    r.unido();
    r.inactivo();
    // 11 s is longer than the 10 s wait for an absent opponent. Had the inactive event started
    // that wait, the popup or the bot would be there by now.
    advance(11.0);
    EXPECT_EQ(takeHooks(), Textos{"letra b"});
    EXPECT_FALSE(popupShowing());
    EXPECT_FALSE(tablero->contrarioAutomata);
}

TEST_F(ReaccionesTest, EachPingIsAnsweredOnceByTheGamesSession) {
    // One ping and three pings tell one answer per ping apart from one answer per burst.
    for (int pings : {1, 3}) {
        SCOPED_TRACE(std::to_string(pings) + " pings");
        dueloEnVivo(true);
        Rival& r = elRival();
        // The rival's own replies to pings are switched off, so the REJOIN events it hears come
        // from the game's side.
        r.contestarPing(false);
        for (int i = 0; i < pings; ++i) r.ping();
        advance(0.5);
        // Two counts work together: three pings must give three REJOIN events and also three
        // events in total, which leaves no room for a second kind of answer.
        EXPECT_EQ(r.oidos(Rival::REJOIN).size(), static_cast<std::size_t>(pings));
        EXPECT_EQ(r.oidos().size(), static_cast<std::size_t>(pings)) << "nothing else comes back";
        EXPECT_TRUE(takeHooks().empty());
        EXPECT_FALSE(popupShowing());
    }
}

// ---------------------------------------------------------------- the opponent away

TEST_F(ReaccionesTest, AnInactiveOpponentWhoComesBackResumesTheDuel) {
    struct Caso {
        const char* nombre;
        bool aleatoria;
        bool miTurno;
    };
    const Caso casos[] = {
        {"a ladder duel, the player's turn", true, true},
        {"a ladder duel, the opponent's turn", true, false},
        {"a friend duel, the opponent's turn", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        dueloEnVivo(c.aleatoria, c.miTurno);
        // The step is due at 6 s, after the opponent's absence from 1 s to 4 s. It shows up in the
        // last stretch only if the pause leaves the board's scheduled steps alone.
        tablero->programarPaso(6.0f);
        // The script's times count from here. The checks come just behind them, at 1.2 s and 4.2
        // s, and the absence of 3 s stays well under the 10 s limit.
        elRival().guion({{1.0, [](Rival& r) { r.inactivo(); }}, {4.0, [](Rival& r) { r.volver(); }}});
        advance(1.2);
        EXPECT_EQ(takeHooks(), Textos{"desconectado"});
        EXPECT_TRUE(tablero->contrarioDesconectado);
        EXPECT_EQ(textoPopup(), texto("usuario_perdido_conexion"));
        // While the opponent is away the game asks after it with a ping.
        EXPECT_TRUE(logged("mandarPing"));

        advance(3.0);
        EXPECT_EQ(takeHooks(), Textos{"reconectado"}) << "the clock ran before the pause: it runs again";
        EXPECT_FALSE(tablero->contrarioDesconectado);
        // On the player's own turn the lost-connection popup just closes. On the opponent's turn a
        // notice of the return takes its place, and it has to be accepted or it would still be
        // showing at the final popup check.
        EXPECT_EQ(textoPopup(), c.miTurno ? "" : texto("usuario_reconexion"));
        if (!c.miTurno) acceptPopup();

        // This runs from 4.2 s to 14.2 s, across the step at 6 s and the moment at 11 s when a
        // wait begun at 1 s would have run out.
        advance(10.0);
        EXPECT_EQ(takeHooks(), Textos{"paso"}) << "the duel's own steps went on";
        EXPECT_FALSE(popupShowing()) << "the 10 s wait was called off";
        EXPECT_FALSE(tablero->contrarioAutomata);
        EXPECT_TRUE(conectadoEnSala());
    }
}

// The same rule is checked from both sides of a break, the opponent's and the own one. The
// "reconectado" hook stands for the clock starting again, so with the clock stopped beforehand it
// must be absent although the duel has resumed.
TEST_F(ReaccionesTest, AResumedDuelRestartsTheClockOnlyWhenItRanBeforeThePause) {
    struct Caso {
        const char* nombre;
        bool reloj;
        bool propia;  // the own connection lost, else the opponent away
    };
    const Caso casos[] = {
        {"the opponent back, the clock running", true, false},
        {"the opponent back, between two questions", false, false},
        {"the own rejoin, the clock running", true, true},
        {"the own rejoin, between two questions", false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        dueloEnVivo(true);
        // Sets the clock's state as it is before the break; the same value is expected afterwards,
        // whichever side was lost.
        tablero->reloj = c.reloj;
        if (c.propia) {
            // The service drops the client without a farewell, so the session has to find its own
            // way back into the stored room.
            rt::Service::shared()->cutConnection(cliente());
        } else {
            elRival().guion({{1.0, [](Rival& r) { r.inactivo(); }}, {3.0, [](Rival& r) { r.volver(); }}});
        }
        // Long enough for both kinds of return: the scripted one at 3 s, and the own rejoin, which
        // takes about 1 s.
        advance(4.0);
        EXPECT_EQ(takeHooks(), c.reloj ? (Textos{"desconectado", "reconectado"}) : Textos{"desconectado"});
        EXPECT_EQ(tablero->reloj, c.reloj);
        EXPECT_FALSE(tablero->contrarioDesconectado);
        EXPECT_TRUE(conectadoEnSala());
    }
}

// Two things decide what a completed connection leads to: whether a room is stored and whether the
// duel is over. The outcomes exclude each other, so one flag per case gives the expected value of
// all the checks.
TEST_F(ReaccionesTest, AConnectionThatCompletesEitherRejoinsTheDuelsRoomOrSeeksTheRematch) {
    struct Caso {
        const char* nombre;
        bool salaGuardada;
        bool dueloTerminado;
        bool reune;
    };
    const Caso casos[] = {
        {"a room still the player's, the duel running: back into it, nothing else", true, false, true},
        {"a room of a duel that is over: forgotten, the rematch", true, true, false},
        {"no room: the rematch", false, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ObjPhoton::reset();
        // The client stops in the lobby, connected but in no room, so the report made below is
        // what sets off the next move.
        bringRealtimeTo(rt::JoinedLobby);
        abrir(duelo(false));
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, c.salaGuardada ? "900" : "");
        tablero->abandonadoYo = c.dueloTerminado;
        clearLog();
        // The session reports the connection as it does when one completes.
        sesion()->onConectado(true, false);
        EXPECT_EQ(logged("uniendose a partida activa"), c.reune);
        // The search names 900 in the last case too, where no room was stored, so the name comes
        // from the duel and not from the stored entry.
        EXPECT_EQ(logged("busca partida para 900"), !c.reune) << "the rematch joins by the duel's name";
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), c.reune ? "900" : "");
        ASSERT_NE(sesion()->getListenerPartidas(), nullptr);
        advance(1.0);
        // Given a second to act, the running duel makes exactly one attempt to enter its room, and
        // the rematch cases make none by this route.
        EXPECT_EQ(loggedCount("conectarRoom "), c.reune ? 1u : 0u);
    }
}

TEST_F(ReaccionesTest, AnOpponentAwayTenSecondsIsReplacedByTheBotOrReportedGone) {
    for (bool aleatoria : {true, false}) {
        SCOPED_TRACE(aleatoria ? "a ladder duel" : "a friend duel");
        dueloEnVivo(aleatoria);
        // The absence starts at 1 s, so the 10 s wait ends at 11 s and the return at 12 s comes
        // too late. The checks at 10.9 s and 11.1 s stand on either side of the limit.
        elRival().guion({{1.0, [](Rival& r) { r.inactivo(); }}, {12.0, [](Rival& r) { r.volver(); }}});
        advance(10.9);
        EXPECT_EQ(takeHooks(), Textos{"desconectado"});
        advance(0.2);
        if (aleatoria) {
            EXPECT_TRUE(tablero->contrarioAutomata);
            EXPECT_FALSE(tablero->contrarioDesconectado);
            EXPECT_EQ(takeHooks(), Textos{"reconectado"}) << "the bot plays on";
            EXPECT_FALSE(popupShowing()) << "on the player's turn no alert";
            EXPECT_FALSE(conectadoEnSala()) << "the room was left for good";
            // The opponent comes back too late, and the own connection drops later on:
            // the duel goes on off line.
            advance(2.0);
            rt::Service::shared()->cutConnection(cliente());
            // 12 s outlast the 10 s watchdog of a lost connection. With the bot playing, the cut
            // must start neither a pause nor an alert, and the same board must still be showing.
            advance(12.0);
            EXPECT_TRUE(takeHooks().empty());
            EXPECT_FALSE(popupShowing());
            EXPECT_EQ(showing<TableroPrueba>(), tablero);
            continue;
        }
        EXPECT_EQ(textoPopup(), texto("usuario_desconexion"));
        // The pending action decides what accepting the alert does: here it sends the statistics
        // and then goes to the main screen.
        EXPECT_EQ(tablero->accionAlerta, Base::DESCONECTADO);
        acceptPopup();
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(server->count(kEstadis), 1u) << "an opponent gone with lives left: statistics only";
        advance(1.0);
        EXPECT_NE(showing<PrincipalPrueba>(), nullptr);
    }
}

TEST_F(ReaccionesTest, AnOpponentWhoLeavesIsReplacedByTheBotOrReportedGone) {
    for (bool aleatoria : {true, false}) {
        SCOPED_TRACE(aleatoria ? "a ladder duel" : "a friend duel");
        // The report of the friend duel is counted as exactly one, so requests of the pass before
        // must not add to it.
        server->clearReceived();
        dueloEnVivo(aleatoria);
        // Leaving differs from being inactive in that there is no wait: 0.2 s after the event the
        // bot is in place or the alert is up.
        elRival().guion({{1.0, [](Rival& r) { r.abandonar(); }}});
        advance(1.2);
        if (aleatoria) {
            EXPECT_TRUE(tablero->contrarioAutomata);
            EXPECT_EQ(takeHooks(), Textos{"reconectado"});
            EXPECT_FALSE(popupShowing());
            advance(0.5);
            EXPECT_EQ(cliente().state(), rt::JoinedLobby) << "left the room, still connected";
            continue;
        }
        // Stops the test here when there is no popup, since the next lines read its picture and
        // accept it.
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().image(), "alerta_opo_retirado.png");
        EXPECT_EQ(tablero->accionAlerta, Base::SALIR);
        acceptPopup();
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(server->count(kEstadis), 1u);
        advance(1.0);
        EXPECT_NE(showing<PrincipalPrueba>(), nullptr) << "the room left, the connection closed, the main screen";
    }
}

// ---------------------------------------------------------------- the own connection

TEST_F(ReaccionesTest, TheOwnLostConnectionComesBackIntoTheRoomWithWhatWasSentMeanwhile) {
    dueloEnVivo(true);
    // Due 4 s after the cut, well past the rejoin at about 1 s, so it shows whether losing and
    // regaining the room keeps the board's steps.
    tablero->programarPaso(4.0f);
    Rival& r = elRival();
    rt::Service::shared()->cutConnection(cliente());
    // A moment is enough for the pause and the alert, but too short for the first rejoin attempt,
    // which comes after 1 s.
    advance(0.05);
    EXPECT_EQ(takeHooks(), Textos{"desconectado"});
    EXPECT_TRUE(tablero->esperandoReconexion);
    EXPECT_EQ(textoPopup(), texto("yo_perdido_conexion"));
    // Sent while the player is away: it waits in the room for him.
    r.letra("z");
    advance(1.1);
    EXPECT_TRUE(conectadoEnSala()) << "back into the stored room after 1 s";
    EXPECT_EQ(r.oidos(Rival::REJOIN).size(), 1u) << "the rival is told to resume";
    EXPECT_FALSE(tablero->esperandoReconexion);
    EXPECT_FALSE(tablero->contrarioDesconectado);
    EXPECT_FALSE(popupShowing());
    // The pending action is back to that of a running duel, so nothing from the lost-connection
    // alert stays armed.
    EXPECT_EQ(tablero->accionAlerta, Base::PARTIDA_TR);
    // The waiting letter is handled before the clock starts again; "reconectado" follows within
    // the next half second.
    EXPECT_EQ(takeHooks(), Textos{"letra z"});
    advance(0.5);
    EXPECT_EQ(takeHooks(), Textos{"reconectado"});
    // Ends about 13.7 s after the cut, beyond both the step at 4 s and the watchdog at 10 s.
    advance(12.0);
    EXPECT_EQ(takeHooks(), Textos{"paso"}) << "the duel's own steps were not called off";
    EXPECT_FALSE(popupShowing()) << "the watchdog was called off";
}

TEST_F(ReaccionesTest, ARejoinThatIsAlwaysRefusedEndsThroughTheWatchdog) {
    struct Caso {
        const char* nombre;
        std::function<void()> rechazar;
    };
    const Caso casos[] = {
        {"the service cannot be reached", [] { rt::Service::shared()->setReachable(false); }},
        {"the service refuses the connection",
         [] { rt::Service::shared()->setConnectRefusal(32767, "too many connections"); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EscaleraPrueba::creadas = 0;
        server->clearReceived();
        dueloEnVivo(true);
        PartidaLive* p = tablero->datosPartidaLive;
        // Has to come after dueloEnVivo, which makes the service reachable again and needs it to
        // join the room. The refusal then meets just the rejoin attempts.
        c.rechazar();
        rt::Service::shared()->cutConnection(cliente());
        advance(9.9);
        // Another popup may well be showing, the one about the own lost connection, so the check
        // rules out the final text and not popups in general.
        EXPECT_FALSE(popupShowing() && textoPopup() == texto("usuario_desconexion"));
        // Counted just before the watchdog at 10 s and compared again some 10 s after it: an equal
        // number means the retries have stopped.
        const std::size_t intentos = loggedCount("conectarRoom ");
        EXPECT_GE(intentos, 1u);
        advance(0.2);
        EXPECT_EQ(textoPopup(), texto("usuario_desconexion"));
        EXPECT_EQ(tablero->accionAlerta, Base::RECUPERAR);
        advance(10.0);
        EXPECT_EQ(loggedCount("conectarRoom "), intentos) << "no attempt after the watchdog";
        rt::Service::shared()->setReachable(true);
        rt::Service::shared()->setConnectRefusal(0);
        // Accepted: a ladder duel whose opponent had three lives is dropped from the ladder.
        acceptPopup();
        advance(1.0);
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(server->count(kEstadis), 0u);
        ASSERT_NE(showing<EscaleraPrueba>(), nullptr);
        // Compares pointers: the ladder screen is handed the very object the board played with, so
        // the mark in tachados can be read through p.
        EXPECT_EQ(showing<EscaleraPrueba>()->partida, p);
        EXPECT_EQ(p->tachados, "4,");
    }
}

// ---------------------------------------------------------------- the end of a duel

TEST_F(ReaccionesTest, ADecidedLadderDuelGoesToTheLadderOnceAndLeavesTheRoom) {
    dueloEnVivo(true, false);
    PartidaLive* p = tablero->datosPartidaLive;
    elRival().movimiento(true);
    advance(0.1);
    // The first number carries the event's flag: true gives 1 here, false gave 0 in the test of
    // letters and moves.
    EXPECT_EQ(takeHooks(), Textos{"movimiento 1 1"});
    // The board decides the duel: it leaves the room and shows the result.
    tablero->abandonadoYo = true;
    tablero->salirDeSala();
    tablero->mostrarAlertaPresentador("alerta_perder_partida.png", "", true, 3.0f);
    tablero->accionAlerta = Base::NUEVO_CONTRARIO;
    // Together with the 2.5 s below this makes the alert's 3 s. Nobody accepts it, so it closes by
    // itself and then carries out the pending action, while the farewell to the room is already
    // checked at 0.5 s.
    advance(0.5);
    const auto* salida = elRival().dispositivo().heard().last("leaveRoomEventAction");
    ASSERT_NE(salida, nullptr);
    EXPECT_FALSE(salida->flag) << "left for good";
    advance(2.5);
    ASSERT_TRUE(settleHttp());
    advance(0.3);
    ASSERT_NE(showing<EscaleraPrueba>(), nullptr);
    EXPECT_EQ(showing<EscaleraPrueba>()->partida, p);
    EXPECT_EQ(EscaleraPrueba::creadas, 1);
}

TEST_F(ReaccionesTest, AFriendRematchJoinsTheOthersRoomOrMakesItAndWaits) {
    enum class Quien { RIVAL, JUGADOR, A_LA_VEZ };
    struct Caso {
        const char* nombre;
        Quien primero;
    };
    const Caso casos[] = {
        {"the rival asked first: its room is joined", Quien::RIVAL},
        {"the player asked first: the room is made and the rival joins it", Quien::JUGADOR},
        {"both at once: the player's room cannot be made, the rival's is joined", Quien::A_LA_VEZ},
    };
    const std::string sala = std::to_string(kIdPartida);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TableroVivoPrueba::creadas = 0;
        dueloEnVivo(false);
        // The friend duel ends: its end screen, the room left for good.
        tablero->abandonadoYo = true;
        tablero->mostrarAlertaPresentador("alerta_ganar_partida.png", "", true, 3.0f);
        tablero->accionAlerta = Base::NUEVO_CONTRARIO;
        advance(3.0);
        ASSERT_TRUE(settleHttp());
        advance(0.5);
        EXPECT_EQ(cuantas(takeHooks(), "fin"), 1u);
        ASSERT_EQ(cliente().state(), rt::Disconnected);
        // The rival's device leaves the old room too; it goes once empty.
        Rival& r = elRival();
        r.abandonar();
        advance(6.0);
        if (c.primero == Quien::RIVAL) {
            ASSERT_TRUE(r.crearSalaPara(sala, "es"));
        }
        r.olvidar();
        clearLog();
        // The rematch button: the search popup and a new connection.
        tablero->abandonadoYo = true;
        sesion()->connect("ana");
        if (c.primero == Quien::A_LA_VEZ) {
            // The rival makes the room right after the player's search found none.
            for (int i = 0; i < 30 && !logged("UNIRSE A"); ++i) advance(0.01);
            ASSERT_TRUE(logged("UNIRSE A"));
            ASSERT_TRUE(r.crearSalaPara(sala, "es"));
        }
        advance(0.5);
        if (c.primero == Quien::JUGADOR) {
            EXPECT_EQ(cliente().state(), rt::Joined) << "no room of that name: made";
            EXPECT_EQ(cliente().joinedRoom().name(), sala);
            EXPECT_EQ(loggedCount("Joining Random Room"), 1u) << "made: no search by name after it";
            ASSERT_TRUE(r.unirsePorNombre(sala, "es"));
            r.unido();
            advance(0.2);
            EXPECT_EQ(cuantas(takeHooks(), "crearPartida 42 rival "), 1u) << "the joiner's event 1 starts the set-up";
            EXPECT_TRUE(tablero->abandonadoYo) << "the finished duel stays settled";
            olvidarSala();
            continue;
        }
        EXPECT_EQ(cliente().state(), rt::Joined);
        EXPECT_EQ(r.dispositivo().room().playerCount(), 2) << "in the rival's room";
        ASSERT_EQ(r.oidos(Rival::UNIDO).size(), 1u) << "joined: event 1 with the own id and name";
        const rt::Table* datos = r.oidos(Rival::UNIDO)[0].payload.asTable();
        ASSERT_NE(datos, nullptr);
        EXPECT_EQ(*datos->getInt(EventosPartida::CLAVE_ID_USUARIO), kMiId);
        EXPECT_EQ(*datos->getText(EventosPartida::CLAVE_NOMBRE), "ana");
        EXPECT_TRUE(tablero->abandonadoYo) << "the finished duel stays settled";
        // The room's owner starts the new duel: the joiner opens its board, the owner moves first.
        r.empezar(R"({"idPartida":1,"nombre":"rival","idUsuario":42,"miTurno":1,"vidas1":3,"vidas2":3,)"
                  R"("preguntas":[{"pregunta":"rio de egipto","respuesta":"nilo","respuestaMedia":"n__o"}]})",
                  kIdPartida + 1);
        advance(0.1);
        EXPECT_TRUE(eng::Director::instance().isInTransition()) << "it slides in from the right";
        advance(0.2);
        auto* nuevo = showing<TableroVivoPrueba>();
        ASSERT_NE(nuevo, nullptr);
        EXPECT_EQ(TableroVivoPrueba::creadas, 1);
        EXPECT_EQ(nuevo->partida->getMiTurno(), 0);
        EXPECT_EQ(nuevo->partida->getIdPartida(), kIdPartida + 1);
        EXPECT_EQ(nuevo->partida->countPreguntas(), 1);
        EXPECT_TRUE(logged("Soy segundo JSON"));
        EXPECT_FALSE(logged("nilo")) << "the start event's answers stay out of the log";
        olvidarSala();
    }
}

// ---------------------------------------------------------------- the rematch

// However a rematch ends before its duel starts, the finished duel was settled once: the
// partner's leave or drop ends the rematch only, with one clear message, and the way on is
// where the end screen leads; no board opens against nobody.
TEST_F(ReaccionesTest, ARematchThatEndsBeforeItsDuelNeverCountsTheFinishedDuelAgain) {
    enum class Fin { SE_VA, INACTIVO, SE_VA_CON_PREGUNTAS_FUERA, EMPIEZA };
    struct Caso {
        const char* nombre;
        bool aleatoria;
        bool rivalPrimero;
        Fin fin;
    };
    const Caso casos[] = {
        {"friend: the friend leaves the player's room before his event 1", false, false, Fin::SE_VA},
        {"friend: the friend leaves his room after the player's event 1", false, true, Fin::SE_VA},
        {"friend: the friend drops in his room after the player's event 1", false, true, Fin::INACTIVO},
        {"friend: the friend leaves while the questions request is out", false, false, Fin::SE_VA_CON_PREGUNTAS_FUERA},
        {"friend: the friend stays: one new duel", false, true, Fin::EMPIEZA},
        {"ladder: the partner leaves after the player's event 1", true, true, Fin::SE_VA},
        {"ladder: the partner drops after the player's event 1", true, true, Fin::INACTIVO},
        {"ladder: the partner stays: one new duel", true, true, Fin::EMPIEZA},
    };
    server->on("dame_pregunta", R"({"correcto":"true","idPartida":901,"idUsuario":42,"nombre":"rival","vidas1":3,)"
                                R"("idioma":"es","preguntas":[{"pregunta":"p","respuesta":"a","respuestaMedia":"_"}]})");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        server->clearReceived();
        TableroVivoPrueba::creadas = 0;
        EscaleraPrueba::creadas = 0;
        ASSERT_NO_FATAL_FAILURE(revancha(c.aleatoria, c.rivalPrimero));
        Rival& r = elRival();
        if (c.rivalPrimero) {
            ASSERT_EQ(r.oidos(Rival::UNIDO).size(), 1u) << "the player joined: event 1";
        }
        switch (c.fin) {
            case Fin::SE_VA:
                r.abandonar();
                break;
            case Fin::INACTIVO:
                r.inactivo();
                break;
            case Fin::SE_VA_CON_PREGUNTAS_FUERA:
                tablero->preparaDeVerdad = true;
                r.unido();
                advance(0.3);
                ASSERT_EQ(takeHooks(), Textos{"crearPartida 42 rival "});
                r.abandonar();
                break;
            case Fin::EMPIEZA:
                // The owner's copy says the other kind and one life: the joiner knows better.
                r.empezar(inicioRevancha(!c.aleatoria), kIdPartida + 1);
                break;
        }
        advance(11.0);  // past an inactive partner's 10 s
        ASSERT_TRUE(settleHttp());
        advance(0.5);
        if (c.fin == Fin::EMPIEZA) {
            auto* nuevo = showing<TableroVivoPrueba>();
            ASSERT_NE(nuevo, nullptr);
            EXPECT_EQ(TableroVivoPrueba::creadas, 1);
            EXPECT_EQ(nuevo->partida->getAleatoria(), c.aleatoria) << "the kind the joiner looked for";
            EXPECT_EQ(nuevo->partida->getVidas1(), 3);
            EXPECT_EQ(nuevo->partida->getVidas2(), 3);
            EXPECT_EQ(nuevo->partida->getMiTurno(), 0);
            olvidarSala();
            continue;
        }
        EXPECT_EQ(TableroVivoPrueba::creadas, 0) << "no duel against nobody";
        EXPECT_TRUE(r.oidos(Rival::EMPEZAR).empty());
        EXPECT_EQ(textoPopup(), texto("rechazo_partida"));
        EXPECT_EQ(findByImage("alerta_ganar_partida.png"), nullptr);
        EXPECT_FALSE(conectadoEnSala()) << "no room left open";
        acceptPopup();
        advance(1.0);
        ASSERT_TRUE(settleHttp());
        advance(0.5);
        EXPECT_TRUE(subidas().empty()) << "the finished duel is not counted again";
        EXPECT_FALSE(logged("Ganadas"));
        if (c.aleatoria) {
            EXPECT_NE(showing<EscaleraPrueba>(), nullptr) << "where a ladder duel's end leads";
            EXPECT_EQ(EscaleraPrueba::creadas, 1);
        } else {
            EXPECT_NE(showing<PrincipalPrueba>(), nullptr) << "where the friend end screen leads";
        }
        olvidarSala();
    }
}

// A ladder duel's rematch finds a room of a player it may meet, or none, or one of a
// player it has met: a live duel, or the bot.
TEST_F(ReaccionesTest, ALadderRematchMeetsAPlayerWaitingOrTheBot) {
    struct Caso {
        const char* nombre;
        bool sala;
        const char* contrarios;  // the room's own opponents met
        bool automata;
    };
    const Caso casos[] = {
        {"nobody waiting: the bot", false, "", true},
        {"a room of someone already met: the bot", true, "7,", true},
        {"a room of someone new: event 1", true, "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        dueloEnVivo(true);
        tablero->datosPartidaLive->setMaster(0);
        tablero->abandonadoYo = true;
        tablero->salirDeSala();
        advance(0.5);
        Rival& r = elRival();
        r.abandonar();
        advance(6.0);
        if (c.sala) {
            ASSERT_TRUE(r.crearSalaPara("", "es"));
            if (*c.contrarios) r.dispositivo().room().setCustomProperty("contrarios", rt::Value(c.contrarios));
        }
        r.olvidar();
        clearLog();
        takeHooks();
        sesion()->connect("ana");
        advance(0.5);
        EXPECT_TRUE(logged("UNIRSE A"));
        EXPECT_EQ(takeHooks(), c.automata ? Textos{"crearPartidaAuto"} : Textos{});
        EXPECT_EQ(r.oidos(Rival::UNIDO).size(), c.automata ? 0u : 1u);
        EXPECT_TRUE(tablero->abandonadoYo) << "the finished duel stays settled";
        olvidarSala();
    }
}

// The set-up events of the other device (1 joined, 2 start) are taken only in the phase and
// by the part that expects them: the owner of a rematch room takes event 1, the joiner who
// sent event 1 takes event 2; anything else is dropped and the duel in play goes on.
TEST_F(ReaccionesTest, SetUpEventsAreTakenOnlyInTheirPhase) {
    enum class Fase { FRIEND_DUEL, LADDER_DUEL, REMATCH_JOINER, REMATCH_OWNER };
    struct Caso {
        const char* nombre;
        Fase fase;
        std::uint8_t evento;
        bool tomado;
    };
    const Caso casos[] = {
        {"a friend duel in play, event 1", Fase::FRIEND_DUEL, Rival::UNIDO, false},
        {"a friend duel in play, event 2", Fase::FRIEND_DUEL, Rival::EMPEZAR, false},
        {"a ladder duel in play, event 1", Fase::LADDER_DUEL, Rival::UNIDO, false},
        {"a ladder duel in play, event 2", Fase::LADDER_DUEL, Rival::EMPEZAR, false},
        {"the rematch's joiner, event 1", Fase::REMATCH_JOINER, Rival::UNIDO, false},
        {"the rematch's joiner, event 2", Fase::REMATCH_JOINER, Rival::EMPEZAR, true},
        {"the rematch room's owner, event 1", Fase::REMATCH_OWNER, Rival::UNIDO, true},
        {"the rematch room's owner, event 2", Fase::REMATCH_OWNER, Rival::EMPEZAR, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TableroVivoPrueba::creadas = 0;
        switch (c.fase) {
            case Fase::FRIEND_DUEL:
                dueloEnVivo(false);
                break;
            case Fase::LADDER_DUEL:
                dueloEnVivo(true);
                break;
            case Fase::REMATCH_JOINER:
                ASSERT_NO_FATAL_FAILURE(revancha(false, true));
                break;
            case Fase::REMATCH_OWNER:
                ASSERT_NO_FATAL_FAILURE(revancha(false, false));
                break;
        }
        TableroPrueba* antes = tablero;
        Rival& r = elRival();
        if (c.evento == Rival::UNIDO)
            r.unido();
        else
            r.empezar(inicioRevancha(false), kIdPartida + 1);
        advance(0.5);
        const bool tomado = c.evento == Rival::UNIDO ? cuantas(takeHooks(), "crearPartida 42 rival ") == 1
                                                     : TableroVivoPrueba::creadas == 1;
        EXPECT_EQ(tomado, c.tomado);
        EXPECT_EQ(TableroVivoPrueba::creadas, c.evento == Rival::EMPEZAR && c.tomado ? 1 : 0);
        if (!c.tomado) {
            EXPECT_EQ(showing<TableroPrueba>(), antes) << "the board on show stays";
            EXPECT_TRUE(logged("fuera de su fase"));
        }
        olvidarSala();
    }
}

// The rematch from the game's own friend end screen: the partner who leaves ends it with
// one message and the duel's one upload; the player's cancel while the new duel's
// questions are asked for opens nothing; a partner who starts it opens one new board.
TEST_F(ReaccionesTest, TheEndScreensRematchEndsWithOneDuelOrNone) {
    enum class Paso { SE_VA, CANCELA_CON_PREGUNTAS_FUERA, EMPIEZA };
    struct Caso {
        const char* nombre;
        Paso paso;
    };
    const Caso casos[] = {
        {"the friend leaves after the player's event 1", Paso::SE_VA},
        {"the player cancels while the questions request is out", Paso::CANCELA_CON_PREGUNTAS_FUERA},
        {"the friend starts it", Paso::EMPIEZA},
    };
    server->on("dame_pregunta", R"({"correcto":"true","idPartida":901,"idUsuario":42,"nombre":"rival","vidas1":3,)"
                                R"("idioma":"es","preguntas":[{"pregunta":"p","respuesta":"a","respuestaMedia":"_"}]})");
    const std::string sala = std::to_string(kIdPartida);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        BoardKit kit(static_cast<JuegoTest&>(*this));
        server->clearReceived();
        TableroVivoPrueba::creadas = 0;
        // A friend duel won on the last rebound, to its end screen.
        ObjPhoton::reset();
        enSalaConRival(false);
        PartidaLive* p = duelo(false, 3, 1);
        p->quitar("preguntas");
        p->addPreguntas("pregunta uno", "uno", "___");
        p->setMiTurno(0);
        auto* t = PantallaTablero::create(p);
        ASSERT_NE(t, nullptr);
        eng::Director::instance().runWithScene(Alertas::escenaCon(t));
        frame();
        advance(3.2);
        Rival& r = elRival();
        r.movimiento(false);
        advance(3.2);
        kit.tapKeys("uno");
        advance(3.1);
        ASSERT_TRUE(settleHttp());
        advance(1.0);
        ASSERT_NE(t->capaFinDuelo, nullptr);
        ASSERT_EQ(subidas().size(), 1u);
        // The friend's device leaves the old room too; it goes once empty.
        r.abandonar();
        advance(6.0);
        if (c.paso != Paso::CANCELA_CON_PREGUNTAS_FUERA) {
            ASSERT_TRUE(r.crearSalaPara(sala, "es"));
        }
        r.olvidar();
        tapImage("bt_verde.png");
        advance(0.5);
        ASSERT_TRUE(t->haylobby);
        switch (c.paso) {
            case Paso::SE_VA:
                ASSERT_EQ(r.oidos(Rival::UNIDO).size(), 1u);
                r.abandonar();
                break;
            case Paso::CANCELA_CON_PREGUNTAS_FUERA:
                ASSERT_TRUE(conectadoEnSala());
                ASSERT_TRUE(r.unirsePorNombre(sala, "es"));
                advance(0.3);
                r.unido();
                advance(0.3);
                tapPopupButton(texto("cancelar"));
                break;
            case Paso::EMPIEZA:
                r.empezar(inicioRevancha(false), kIdPartida + 1);
                break;
        }
        advance(0.5);
        ASSERT_TRUE(settleHttp());
        advance(0.5);
        EXPECT_EQ(subidas().size(), 1u) << "the finished duel went up once";
        if (c.paso == Paso::EMPIEZA) {
            EXPECT_EQ(TableroVivoPrueba::creadas, 1);
            olvidarSala();
            continue;
        }
        EXPECT_EQ(TableroVivoPrueba::creadas, 0);
        EXPECT_TRUE(r.oidos(Rival::EMPEZAR).empty());
        EXPECT_FALSE(conectadoEnSala()) << "no room left open";
        if (c.paso == Paso::SE_VA) {
            EXPECT_EQ(textoPopup(), texto("rechazo_partida"));
            acceptPopup();
            advance(1.0);
            EXPECT_NE(showing<PrincipalPrueba>(), nullptr);
        } else {
            EXPECT_EQ(showing<PantallaTablero>(), t) << "back on the end screen";
            EXPECT_FALSE(popupShowing());
        }
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(subidas().size(), 1u);
        olvidarSala();
    }
}
