// Invitations and friend duels on the main screen, both sides, against a Rival that plays
// the other device at the protocol level.
#include <string>
#include <vector>

#include "eng/engine.h"
#include "principal_fixture.h"
#include "match/PantallaTablero.h"
#include "realtime/EventosPartida.h"

namespace rt = platform::rt;

// The player under test is "ana"; elRival() acts for the other device. Time moves only through
// calls such as advance(), so each test decides which messages have arrived before it looks. A
// test starts with invitada() when ana is the invited friend and with retadora() when she sends
// the challenge.
class InvitacionesTest : public PrincipalTest {
protected:
    // The friend's side: the rival made a room for "ana", and her hub is laid out while
    // connected (so its search has no language filter).
    void invitada(const std::string& idiomaSala = "es") {
        // The order matters. The hub searches when it is laid out, so the room has to exist by
        // then, and the connection has to be up already or the search would carry the hub's
        // language.
        bringRealtimeTo(rt::JoinedLobby);
        ASSERT_TRUE(elRival().crearSalaPara("ana", idiomaSala));
        advance(0.2);
        abrirPrincipal();
        advance(0.5);
    }
    // The challenger's side: the hub on show, connected, and the rival's challenge sent.
    void retadora() {
        bringRealtimeTo(rt::JoinedLobby);
        abrirPrincipal();
        advance(0.5);
        // Sends the challenge to the hub, which answers by opening a room for "rival"; the wait
        // after it lets that room be joined.
        retar("rival", "es");
        advance(0.5);
    }
    // The match as the challenger's device sends it, seen from the friend's side: the name and id
    // are the challenger's, and "master" 0 gives the friend the waiting turn.
    static std::string partidaDelRival() {
        return R"({"idPartida":900,"idUsuario":42,"nombre":"rival","vidas1":3,"vidas2":3,"idioma":"es","master":0,)"
               R"("preguntas":[{"pregunta":"capital de francia","respuesta":"paris","respuestaMedia":"p___s"}]})";
    }
    // Gives the payload of the last event heard with this code, or null if none was heard. The
    // table lies inside ultimo_, so the next call overwrites what an earlier pointer shows; read
    // one result before asking for another.
    const rt::Table* ultimoOido(std::uint8_t codigo) {
        auto oidos = elRival().oidos(codigo);
        if (oidos.empty()) return nullptr;
        ultimo_ = oidos.back().payload;
        return ultimo_.asTable();
    }
    // Keeps the payload alive after ultimoOido() returns, since the list it came from is a local
    // of that method.
    rt::Value ultimo_;
};

// ---------------------------------------------------------------- the invited friend

TEST_F(InvitacionesTest, TheFriendSeesTheChallengersNameAndAcceptsIntoTheLiveBoard) {
    invitada();
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().image(), "alerta_nueva_partida.png");
    EXPECT_EQ(popup().text(), "rival") << "the challenger's name, not her own";
    EXPECT_EQ(principal->accionAlerta, PantallaPrincipal::PARTIDA_TR);
    EXPECT_FALSE(principal->hayCargando);

    acceptPopup();
    advance(0.2);
    EXPECT_TRUE(principal->hayCargando);
    const rt::Table* unido = ultimoOido(Rival::UNIDO);
    ASSERT_NE(unido, nullptr);
    EXPECT_EQ(*unido->getInt(EventosPartida::CLAVE_ID_USUARIO), kMiId);
    EXPECT_EQ(*unido->getText(EventosPartida::CLAVE_NOMBRE), "ana");

    // A broken owner's copy: a ladder duel, one life for the friend.
    std::string copia = partidaDelRival();
    copia.replace(copia.find(R"("vidas1":3)"), 10, R"("vidas1":1)");
    elRival().empezar(R"({"aleatoria":true,)" + copia.substr(1), kIdPartida);
    advance(0.5);
    auto* tablero = showing<TableroVivoPrueba>();
    ASSERT_NE(tablero, nullptr);
    EXPECT_FALSE(tablero->partida->getAleatoria()) << "a friend duel, as the friend knows";
    EXPECT_EQ(tablero->partida->getVidas1(), 3);
    EXPECT_EQ(tablero->partida->getVidas2(), 3);
    EXPECT_EQ(tablero->partida->getMiTurno(), 0) << "the accepting player never starts";
    EXPECT_EQ(tablero->partida->getIdPartida(), kIdPartida);
    EXPECT_STREQ(tablero->partida->getNombre(), "rival");
    EXPECT_EQ(TableroVivoPrueba::creadas, 1);
}

TEST_F(InvitacionesTest, AnInvitationInAnotherLanguageIsFoundOnlyWithoutTheFilter) {
    // The hub searches in "en" while the room is made in "es", so the language filter alone
    // decides whether the invitation is found.
    BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "en");
    // A completed connection searches in the hub's language: not found.
    bringRealtimeTo(rt::Disconnected);
    ASSERT_TRUE(elRival().crearSalaPara("ana", "es"));
    // The hub is opened while disconnected, so it has to connect first and then searches with the
    // filter. The one second covers both steps.
    abrirPrincipal();
    advance(1.0);
    EXPECT_FALSE(enSala());
    EXPECT_FALSE(popupShowing());
    EXPECT_FALSE(principal->hayCargando);
    // Laid out while connected: no filter, found.
    abrirPrincipal();
    advance(0.5);
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().text(), "rival");
}

TEST_F(InvitacionesTest, DecliningLeavesTheRoomAndTheChallengerIsTold) {
    invitada();
    cancelPopup();
    advance(0.5);
    EXPECT_FALSE(enSala());
    // The rival's own view of the room: two players while the invitation was open, one after the
    // decline. That drop is how the challenger learns of it, as no joined event was sent.
    EXPECT_EQ(elRival().dispositivo().room().playerCount(), 1);
    EXPECT_TRUE(elRival().oidos(Rival::UNIDO).empty());
    EXPECT_EQ(principal->accionAlerta, "");
    EXPECT_FALSE(principal->hayCargando);
}

TEST_F(InvitacionesTest, AWithdrawnInvitationSaysSoBeforeOrAfterTheAnswer) {
    struct Caso {
        const char* nombre;
        bool aceptaAntes;
    };
    // Both rows must end alike: the notice, no spinner, no pending action and no room. In the
    // second row the withdrawal has to undo the wait that the accept began.
    for (const Caso& c : {Caso{"withdrawn while asked", false}, Caso{"withdrawn after the accept", true}}) {
        SCOPED_TRACE(c.nombre);
        // Each row begins from a reset session, so the room left in the row before has no part in
        // this one.
        ObjPhoton::reset();
        invitada();
        ASSERT_TRUE(popupShowing());
        if (c.aceptaAntes) {
            acceptPopup();
            advance(0.2);
        }
        ASSERT_TRUE(elRival().abandonar());
        advance(0.5);
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().text(), texto("invitacion_retirada"));
        EXPECT_FALSE(principal->hayCargando);
        EXPECT_EQ(principal->accionAlerta, "");
        EXPECT_FALSE(enSala());
        // This accept closes the notice. The pending action is already empty, so it must not count
        // as accepting the invitation, and the six seconds leave time for a wrongly opened board
        // to appear.
        acceptPopup();
        advance(6.0);
        EXPECT_EQ(TableroVivoPrueba::creadas, 0);
        EXPECT_NE(showing<PantallaPrincipal>(), nullptr);
    }
}

TEST_F(InvitacionesTest, AcceptingAfterTheChallengerLeftRaisesNoEvent) {
    invitada();
    ASSERT_TRUE(popupShowing());
    // The tap comes while the challenger's leave is still on its way.
    tapPopupButton(texto("aceptar"));
    // No time is advanced between the tap and this leave, so the accept is given while the room
    // still looks occupied. The friend must still end with the withdrawal notice and without a
    // spinner.
    elRival().abandonar();
    advance(0.5);
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().text(), texto("invitacion_retirada"));
    EXPECT_FALSE(principal->hayCargando);
}

TEST_F(InvitacionesTest, ABackgroundReturnLeavesAnInvitationOnShowAlone) {
    invitada();
    conAplicacion();
    goBackground();
    // Only the device's clock moves while the game is away; no frames are advanced. On return the
    // hub could start a new search, which would cost the friend the room she is being asked about.
    eng::Device::advanceUnixTime(60);
    goForeground();
    advance(1.0);
    EXPECT_TRUE(enSala());
    EXPECT_EQ(elRival().dispositivo().room().playerCount(), 2);
    EXPECT_EQ(principal->accionAlerta, PantallaPrincipal::PARTIDA_TR);
}

TEST_F(InvitacionesTest, ABackgroundReturnLeavesAnAcceptedInvitationAlone) {
    invitada();
    acceptPopup();
    advance(0.2);
    // The popup is gone: only the accepted invitation keeps the room.
    EXPECT_FALSE(principal->hayPopup);
    conAplicacion();
    goBackground();
    eng::Device::advanceUnixTime(60);
    goForeground();
    advance(1.0);
    EXPECT_TRUE(enSala());
    // Staying in the room is not enough: the start event must still be heard after the return and
    // open the board.
    elRival().empezar(partidaDelRival(), kIdPartida);
    advance(0.5);
    EXPECT_NE(showing<TableroVivoPrueba>(), nullptr);
}

TEST_F(InvitacionesTest, AnAcceptedInvitationWhoseStartNeverComesEndsAfterTheWait) {
    invitada();
    acceptPopup();
    advance(0.2);
    EXPECT_TRUE(principal->hayCargando);
    // One second past the wait. The rival is still in the room and never sends the start, so only
    // the hub's own time limit can end the spinner and leave the room.
    advance(PantallaPrincipal::TIEMPO_ESPERA + 1);
    EXPECT_FALSE(principal->hayCargando);
    EXPECT_FALSE(enSala());
}

TEST_F(InvitacionesTest, TheStorePromptComesOnTheThirdEmptySearchThenNever) {
    // From a stored 2, the first two empty searches open nothing and the third opens the prompt.
    // The counter is then -1, which the fourth search leaves as it is, without a prompt.
    BDLocal::setIntForKey(BDLocal::AVISO_AMAZON, 2);
    bringRealtimeTo(rt::JoinedLobby);
    std::vector<bool> abierto;
    for (int i = 0; i < 4; ++i) {
        abrirPrincipal();
        advance(0.5);
        abierto.push_back(principal->hayPopup);
        EXPECT_FALSE(principal->hayCargando);
    }
    EXPECT_EQ(abierto, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::AVISO_AMAZON), -1);
}

// ---------------------------------------------------------------- the spinner always ends

TEST_F(InvitacionesTest, TheConnectionStepNeverLeavesTheSpinnerUp) {
    // Still in a room: left, then searched.
    bringRealtimeTo(rt::JoinedLobby);
    ASSERT_TRUE(elRival().crearSalaAleatoria("es"));
    sesion()->joinRandomRoom(true, "", "es");
    advance(0.3);
    // Pumps the client by hand, at most five times, until it is in the room. The hub must be
    // opened while that room is still joined, or the step that leaves it first would not be tried.
    for (int i = 0; i < 5 && cliente().state() != rt::Joined; ++i) cliente().service();
    ASSERT_EQ(cliente().state(), rt::Joined);
    abrirPrincipal();
    advance(1.0);
    EXPECT_FALSE(enSala());
    EXPECT_FALSE(principal->hayCargando);
    EXPECT_TRUE(logged("no ramdom invitacion")) << "the search ran once the room was left";

    // A search already under way: its own answer ends the wait.
    sesion()->joinRandomRoom(false, "nadie", "");
    // Makes sure the search is still unanswered when conectarPhoton() is called. That call puts
    // the spinner up over a search it did not start, and the answer to that search has to take it
    // down.
    ASSERT_EQ(cliente().state(), rt::Joining);
    principal->conectarPhoton();
    EXPECT_TRUE(principal->hayCargando);
    advance(1.0);
    EXPECT_FALSE(principal->hayCargando);

    // A connection that cannot be made.
    ObjPhoton::reset();
    rt::Service::shared()->setReachable(false);
    abrirPrincipal();
    advance(1.0);
    EXPECT_FALSE(principal->hayCargando);
    // The service is shared, so it is made reachable again before the test ends.
    rt::Service::shared()->setReachable(true);
}

TEST_F(InvitacionesTest, MovesLettersAndQuestionsThatReachTheHubAreIgnored) {
    invitada();
    // The friend is already in the rival's room, so these events do reach her hub. The log lines
    // below show that each one arrived and was dropped, rather than lost on the way.
    elRival().movimiento(true);
    elRival().letra("a");
    elRival().preguntas(R"({"preguntas":[{"pregunta":"rio de egipto","respuesta":"nilo","respuestaMedia":"n__o"}]})");
    advance(0.5);
    EXPECT_TRUE(logged("ignoramos movimiento"));
    EXPECT_TRUE(logged("ignoramos letra"));
    EXPECT_TRUE(logged("ignoramos preguntas"));
    EXPECT_NE(showing<PantallaPrincipal>(), nullptr);
    EXPECT_EQ(TableroVivoPrueba::creadas, 0);
}

// ---------------------------------------------------------------- the challenger

TEST_F(InvitacionesTest, TheChallengerOpensARoomForTheFriendAndStartsTheDuelOnEvent1) {
    retadora();
    EXPECT_TRUE(principal->haylobby);
    ASSERT_TRUE(enSala());
    // The room is named after the invited friend, which is how he finds it, while idUsuario is the
    // challenger's own id.
    const rt::Table& props = cliente().joinedRoom().customProperties();
    EXPECT_EQ(*props.getText("nombre"), "rival");
    EXPECT_EQ(*props.getInt("tipo"), 2);
    EXPECT_EQ(*props.getText("idioma"), "es");
    EXPECT_EQ(*props.getInt("idUsuario"), kMiId);

    ASSERT_TRUE(elRival().unirsePorNombre("rival", "es"));
    advance(0.3);
    // A repeated event 1 starts one set-up.
    elRival().unido();
    elRival().unido();
    advance(0.3);
    settleHttp();
    advance(0.5);
    EXPECT_EQ(server->count("dame_pregunta"), 1u);
    auto pide = server->lastBody("dame_pregunta");
    // The request lists the friend as idUsuario and the challenger as idJugador2.
    EXPECT_EQ(pide["idUsuario"].GetInt(), kRivalId);
    EXPECT_EQ(pide["idJugador2"].GetInt(), kMiId);
    EXPECT_EQ(std::string(pide["idioma"].GetString()), "es");
    std::vector<std::string> claves = ScriptedServer::keysOf(server->bodies("dame_pregunta")[0]);
    // Compares the first eight keys and their order; later keys are left open. A body with fewer
    // keys would be padded with empty strings here and fail the comparison.
    claves.resize(8);
    EXPECT_EQ(claves, (std::vector<std::string>{"idUsuario", "idJugador2", "nombre", "idFB", "peticion", "vidas1",
                                                "idioma", "accion"}));

    const rt::Table* empezar = ultimoOido(Rival::EMPEZAR);
    ASSERT_NE(empezar, nullptr);
    EXPECT_EQ(*empezar->getInt(EventosPartida::CLAVE_ID_PARTIDA), kIdPartida);
    // The friend gets a copy turned round for his side: master 0, with the challenger's name and
    // id as his opponent. The token belongs to the challenger's session and must not travel with
    // it.
    auto copia = parse(*empezar->getText(EventosPartida::CLAVE_JSON));
    EXPECT_EQ(copia["master"].GetInt(), 0);
    EXPECT_EQ(std::string(copia["nombre"].GetString()), "ana");
    EXPECT_EQ(copia["idUsuario"].GetInt(), kMiId);
    EXPECT_FALSE(copia.HasMember("token"));

    auto* tablero = showing<TableroVivoPrueba>();
    ASSERT_NE(tablero, nullptr);
    // The challenger's own record keeps master 1 and the first turn, the opposite of the copy sent
    // to the friend.
    EXPECT_EQ(tablero->partida->getMaster(), 1);
    EXPECT_EQ(tablero->partida->getMiTurno(), 1);
    EXPECT_FALSE(tablero->partida->getAleatoria());
    EXPECT_EQ(TableroVivoPrueba::creadas, 1);
}

TEST_F(InvitacionesTest, WhatTheChallengerSeesWhenTheFriendDeclinesOrSheCancels) {
    retadora();
    // The friend joins and then leaves without sending the joined event, which the challenger
    // reads as a refusal.
    ASSERT_TRUE(elRival().unirsePorNombre("rival", "es"));
    advance(0.3);
    ASSERT_TRUE(elRival().abandonar());
    advance(0.5);
    EXPECT_FALSE(principal->haylobby);
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().text(), texto("rechazo_partida"));
    EXPECT_FALSE(enSala());
    acceptPopup();

    // Cancelling the wait leaves the room.
    retar("rival", "es");
    advance(0.5);
    ASSERT_TRUE(enSala());
    ASSERT_TRUE(principal->haylobby);
    // Runs the cancel handler directly. Nobody has joined yet, so the room, the lobby flag and the
    // spinner must all be cleared by this one call.
    principal->onCancelPartidaTR();
    advance(0.5);
    EXPECT_FALSE(enSala());
    EXPECT_FALSE(principal->haylobby);
    EXPECT_FALSE(principal->hayCargando);
}

TEST_F(InvitacionesTest, ABackgroundReturnKeepsTheChallengersRoom) {
    retadora();
    ASSERT_TRUE(enSala());
    conAplicacion();
    goBackground();
    eng::Device::advanceUnixTime(60);
    goForeground();
    advance(1.0);
    EXPECT_TRUE(enSala());
    EXPECT_TRUE(principal->haylobby);
    // The friend joins only after the return, so the kept room must still be open to him and the
    // hub must still react to his joined event.
    ASSERT_TRUE(elRival().unirsePorNombre("rival", "es"));
    advance(0.3);
    elRival().unido();
    advance(0.3);
    settleHttp();
    advance(0.5);
    EXPECT_NE(showing<TableroVivoPrueba>(), nullptr);
}

TEST_F(InvitacionesTest, TheChallengeKeepsNoReferenceToThePickersBean) {
    bringRealtimeTo(rt::JoinedLobby);
    abrirPrincipal();
    advance(0.5);
    auto* datos = new Usuario();
    datos->setString("nombre", "rival");
    datos->setString("idioma", "es");
    datos->autorelease();
    // The autorelease is still pending, so this count includes the reference that the pool will
    // drop. The dispatch runs its listeners before it returns; a hub that retained the bean would
    // show as one more right after it.
    const int antes = datos->referenceCount();
    eng::Director::instance().getEventDispatcher()->dispatchCustomEvent(Alertas::EVENTO_PARTIDA_REAL_AMIGO,
                                                                        static_cast<void*>(datos));
    EXPECT_EQ(datos->referenceCount(), antes);
    advance(0.5);  // the autorelease pool drains; the hub reads nothing of it any more
    EXPECT_TRUE(enSala());
}

TEST_F(InvitacionesTest, AHubThatReplacesAnotherKeepsHearingChallenges) {
    bringRealtimeTo(rt::JoinedLobby);
    abrirPrincipal();
    abrirPrincipal();  // the first goes once the second is on show
    advance(0.5);
    // Both hubs listen for the same event. If the first one took the second's listener away as it
    // went, this challenge would go unheard and no room would be opened.
    retar("rival", "es");
    advance(0.5);
    EXPECT_TRUE(principal->haylobby);
    EXPECT_TRUE(enSala());
}

TEST_F(InvitacionesTest, ALostConnectionReconnectsAndSearchesAgainWhileAFailedAttemptEnds) {
    bringRealtimeTo(rt::JoinedLobby);
    abrirPrincipal();
    // Entries written so far are dropped, so the search line found below cannot be one logged
    // before the connection was cut.
    clearLog();
    rt::Service::shared()->cutConnection(cliente());
    advance(1.0);
    EXPECT_EQ(java.sent("quitarNotificaciones"), 1u);
    EXPECT_TRUE(logged("no ramdom invitacion")) << "connected again, and searched";
    EXPECT_FALSE(principal->hayCargando);

    // The attempt itself fails: no further attempt, no spinner left.
    rt::Service::shared()->setReachable(false);
    // The service is already unreachable at the cut, so the reconnection this causes is bound to
    // fail.
    rt::Service::shared()->cutConnection(cliente());
    advance(2.0);
    EXPECT_FALSE(principal->hayCargando);
    EXPECT_EQ(cliente().state(), rt::Disconnected);
    // Counted once the failure has settled. Five more seconds must add no connecting line, which
    // rules out a hub that keeps retrying.
    const std::size_t intentos = loggedCount("1 Connecting...");
    advance(5.0);
    EXPECT_EQ(loggedCount("1 Connecting..."), intentos);
    rt::Service::shared()->setReachable(true);
}

// With the game's own live board behind the route: the accepted invitation opens it, the
// friend waiting for the challenger's first move.
TEST_F(InvitacionesTest, AnAcceptedInvitationOpensTheGamesOwnLiveBoard) {
    // Takes the fixture's own board off the route before the game's board is set, so the start
    // event goes through PantallaTablero::createScene.
    Pantallas::sustituirTablero(nullptr);
    Pantallas::setTablero([](PartidaLive* p) { return PantallaTablero::createScene(p); });
    invitada();
    acceptPopup();
    advance(0.2);
    elRival().empezar(partidaDelRival(), kIdPartida);
    advance(0.5);
    auto* tablero = showing<PantallaTablero>();
    ASSERT_NE(tablero, nullptr);
    ASSERT_NE(tablero->datosPartidaLive, nullptr);
    EXPECT_EQ(tablero->datosPartidaLive->getMiTurno(), 0);
    EXPECT_EQ(tablero->datosPartidaLive->getIdPartida(), kIdPartida);
    EXPECT_FALSE(tablero->datosPartidaLive->getAleatoria());
}

// ---------------------------------------------------------------- set-up races

namespace {

std::size_t pedidasEnLog(const std::vector<std::string>& lineas) {
    std::size_t n = 0;
    for (const std::string& l : lineas)
        if (l.find("enviamos al servidor") != std::string::npos && l.find("dame_pregunta") != std::string::npos) ++n;
    return n;
}

}  // namespace

// Whatever the friend does at each step of the challenge, it ends with one duel or none:
// told why, no board against nobody, no room left open.
TEST_F(InvitacionesTest, TheChallengeEndsWithOneDuelOrNoneWhateverTheFriendDoes) {
    enum class Paso { DECLINA, NO_LOCALIZADO, SE_VA_CON_PREGUNTAS_FUERA, CAE_CON_PREGUNTAS_FUERA, CANCELA_CREANDO_SALA,
                      SE_QUEDA };
    struct Caso {
        const char* nombre;
        Paso paso;
        const char* aviso;  // the alert's text key ("" none)
        int tableros;
    };
    const Caso casos[] = {
        {"the friend declines", Paso::DECLINA, "rechazo_partida", 0},
        {"the friend never saw it (another popup on show)", Paso::NO_LOCALIZADO, "amigo_no_localizado", 0},
        {"the friend leaves while the questions request is out", Paso::SE_VA_CON_PREGUNTAS_FUERA, "rechazo_partida", 0},
        {"the friend drops while the questions request is out", Paso::CAE_CON_PREGUNTAS_FUERA, "rechazo_partida", 0},
        {"the challenger cancels while her room is being made", Paso::CANCELA_CREANDO_SALA, "", 0},
        {"the friend stays: one duel", Paso::SE_QUEDA, "", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ObjPhoton::reset();
        TableroVivoPrueba::creadas = 0;
        server->clearReceived();
        Rival& r = elRival();
        r.abandonar();
        advance(6.0);
        r.olvidar();
        clearLog();
        bringRealtimeTo(rt::JoinedLobby);
        abrirPrincipal();
        advance(0.5);
        retar("rival", "es");
        if (c.paso == Paso::CANCELA_CREANDO_SALA) {
            // The wait is cancelled before the room it waits in exists (on a phone the
            // room takes longer than the popup's 0.2 s close): the popup's cancel, as its
            // close runs it.
            principal->quitarPopup333();
            principal->onCancelPartidaTR();
            advance(0.5);
            r.unirsePorNombre("rival", "es");
            advance(0.3);
            EXPECT_NE(r.dispositivo().state(), rt::Joined) << "no room for the friend to find";
        } else {
            advance(0.5);
            ASSERT_TRUE(r.unirsePorNombre("rival", "es"));
            advance(0.3);
        }
        switch (c.paso) {
            case Paso::DECLINA:
                r.abandonar();
                break;
            case Paso::NO_LOCALIZADO:
                r.dispositivo().room().setCustomProperty(PantallaPrincipal::PROPIEDAD_NO_LOCALIZADO, rt::Value(true));
                r.abandonar();
                break;
            case Paso::SE_VA_CON_PREGUNTAS_FUERA:
            case Paso::CAE_CON_PREGUNTAS_FUERA:
                r.unido();
                advance(0.3);
                ASSERT_EQ(pedidasEnLog(logLines()), 1u);
                if (c.paso == Paso::SE_VA_CON_PREGUNTAS_FUERA)
                    r.abandonar();
                else
                    r.inactivo();
                break;
            case Paso::CANCELA_CREANDO_SALA:
                break;
            case Paso::SE_QUEDA:
                r.unido();
                break;
        }
        advance(0.5);
        ASSERT_TRUE(settleHttp());
        advance(0.5);
        EXPECT_EQ(TableroVivoPrueba::creadas, c.tableros);
        EXPECT_EQ(r.oidos(Rival::EMPEZAR).size(), static_cast<std::size_t>(c.tableros));
        if (c.tableros) continue;
        EXPECT_EQ(popupShowing() ? popup().text() : "", *c.aviso ? texto(c.aviso) : "");
        EXPECT_FALSE(principal->haylobby);
        EXPECT_FALSE(principal->hayCargando);
        EXPECT_FALSE(enSala()) << "no room left open";
        EXPECT_NE(showing<PantallaPrincipal>(), nullptr);
    }
}

// An invitation that the friend had accepted and that then ends without a start says so,
// and the hub looks for invitations again at the next return from the background.
TEST_F(InvitacionesTest, AnAcceptedInvitationThatEndsSaysTheDuelDidNotStart) {
    enum class Fin { RETADOR_CAE, SIN_INICIO, RETIRADA };
    struct Caso {
        const char* nombre;
        Fin fin;
        const char* aviso;
    };
    const Caso casos[] = {
        {"the challenger drops", Fin::RETADOR_CAE, "partida_no_empezada"},
        {"the start never comes", Fin::SIN_INICIO, "partida_no_empezada"},
        {"the challenger withdraws", Fin::RETIRADA, "invitacion_retirada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ObjPhoton::reset();
        Rival& r = elRival();
        r.abandonar();
        advance(6.0);
        r.olvidar();
        clearLog();
        invitada();
        ASSERT_TRUE(popupShowing());
        acceptPopup();
        advance(0.2);
        ASSERT_EQ(r.oidos(Rival::UNIDO).size(), 1u);
        switch (c.fin) {
            case Fin::RETADOR_CAE:
                r.inactivo();
                advance(0.5);
                break;
            case Fin::SIN_INICIO:
                advance(PantallaPrincipal::TIEMPO_ESPERA + 0.5);
                break;
            case Fin::RETIRADA:
                r.abandonar();
                advance(0.5);
                break;
        }
        if (!popupShowing()) {
            ADD_FAILURE() << "no alert";
            continue;
        }
        EXPECT_EQ(popup().text(), texto(c.aviso));
        EXPECT_FALSE(principal->hayCargando);
        EXPECT_FALSE(enSala());
        acceptPopup();
        advance(0.5);
        // The next return from the background looks for invitations again.
        conAplicacion();
        clearLog();
        goBackground();
        eng::Device::advanceUnixTime(60);
        goForeground();
        advance(1.0);
        EXPECT_FALSE(logged("no se busca"));
        EXPECT_TRUE(logged("ESTADO ")) << "the connection and invitation search ran";
        EXPECT_EQ(TableroVivoPrueba::creadas, 0);
    }
}

// An invitation found while another popup is on show is left, marked for the challenger.
TEST_F(InvitacionesTest, AnInvitationUnderAnotherPopupIsLeftMarkedNotDeclined) {
    BDLocal::setIntForKey(BDLocal::PUNTUAR_APP, 0);  // the rate prompt opens with the hub
    bringRealtimeTo(rt::JoinedLobby);
    Rival& r = elRival();
    ASSERT_TRUE(r.crearSalaPara("ana", "es"));
    advance(0.2);
    abrirPrincipal();
    advance(0.5);
    EXPECT_TRUE(principal->hayPopup) << "the rate prompt stays";
    EXPECT_EQ(principal->accionAlerta, "");
    EXPECT_FALSE(enSala());
    ASSERT_NE(r.dispositivo().heard().last("leaveRoomEventAction"), nullptr) << "the invitation's room was left";
    const bool* marca = r.dispositivo().room().customProperties().getBool(PantallaPrincipal::PROPIEDAD_NO_LOCALIZADO);
    ASSERT_NE(marca, nullptr);
    EXPECT_TRUE(*marca);
}

// The other player's set-up events (1 joined, 2 start) act only where the main screen
// expects them: event 1 at the challenger waiting for her friend, event 2 at the friend who
// accepted; anything else is logged and dropped.
TEST_F(InvitacionesTest, SetUpEventsAreTakenOnlyInTheirPhase) {
    enum class Fase { INVITACION, ACEPTADA, RETADORA_ESPERA, RETADORA_PREPARA };
    struct Caso {
        const char* nombre;
        Fase fase;
        std::uint8_t evento;
        bool tomado;
    };
    const Caso casos[] = {
        {"an invitation on show, event 1", Fase::INVITACION, Rival::UNIDO, false},
        {"an invitation on show, event 2", Fase::INVITACION, Rival::EMPEZAR, false},
        {"an accepted invitation, event 1", Fase::ACEPTADA, Rival::UNIDO, false},
        {"an accepted invitation, event 2", Fase::ACEPTADA, Rival::EMPEZAR, true},
        {"the challenger waiting, event 1", Fase::RETADORA_ESPERA, Rival::UNIDO, true},
        {"the challenger waiting, event 2", Fase::RETADORA_ESPERA, Rival::EMPEZAR, false},
        {"the challenger setting up, event 1", Fase::RETADORA_PREPARA, Rival::UNIDO, false},
        {"the challenger setting up, event 2", Fase::RETADORA_PREPARA, Rival::EMPEZAR, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ObjPhoton::reset();
        TableroVivoPrueba::creadas = 0;
        Rival& r = elRival();
        r.abandonar();
        advance(6.0);
        r.olvidar();
        clearLog();
        switch (c.fase) {
            case Fase::INVITACION:
            case Fase::ACEPTADA:
                invitada();
                ASSERT_EQ(principal->accionAlerta, PantallaPrincipal::PARTIDA_TR);
                if (c.fase == Fase::ACEPTADA) {
                    acceptPopup();
                    advance(0.2);
                }
                break;
            case Fase::RETADORA_ESPERA:
            case Fase::RETADORA_PREPARA:
                retadora();
                ASSERT_TRUE(r.unirsePorNombre("rival", "es"));
                advance(0.3);
                if (c.fase == Fase::RETADORA_PREPARA) {
                    r.unido();
                    advance(0.3);
                }
                break;
        }
        clearLog();
        if (c.evento == Rival::UNIDO)
            r.unido();
        else
            r.empezar(partidaDelRival(), kIdPartida);
        advance(0.5);
        const bool tomado = c.evento == Rival::UNIDO ? pedidasEnLog(logLines()) == 1 : TableroVivoPrueba::creadas == 1;
        EXPECT_EQ(tomado, c.tomado);
        if (c.evento == Rival::UNIDO) {
            EXPECT_EQ(TableroVivoPrueba::creadas, 0);
        }
        EXPECT_EQ(logged("fuera de su fase"), !c.tomado);
        ASSERT_TRUE(settleHttp());
        advance(0.5);
    }
}
