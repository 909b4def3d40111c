// The realtime session against a scripted second device: connection, rooms and
// matchmaking, leaving, drops and rejoins, and the discipline of the callback slots.
#include <cctype>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "eng/file_utils.h"
#include "platform/realtime/client.h"
#include "platform/realtime/link.h"
#include "realtime_session_fixture.h"
#include "services/Despliegue.h"

namespace {

using rt::Table;
using rt::Value;

// A session test run once per case of a table, each case on a fresh session.
template <class Caso>
class SesionPorCaso : public SesionTest, public ::testing::WithParamInterface<Caso> {};

// A case's name in the test's name: its description, every other character as "_".
template <class Caso>
std::string nombreCaso(const ::testing::TestParamInfo<Caso>& info) {
    // The test framework accepts letters, digits and underscores in a case name and wants it
    // unique within its suite, so two descriptions that differ just in punctuation would clash.
    // "by name, same language" becomes "by_name__same_language".
    std::string n = info.param.que;
    for (char& c : n) {
        // Without the cast, a character outside ASCII could reach isalnum as a negative number,
        // for which its result is undefined.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return n;
}

// --- Connection ---

TEST_F(SesionTest, ConnectSetsThePlayerNameAndReportsTheLobbyFlagsOfThatMoment) {
    lbl->connect("ana");
    EXPECT_TRUE(oidos().empty()) << "callbacks come only inside service()";
    EXPECT_EQ(cliente().localPlayerName(), "ana");
    EXPECT_TRUE(logged("1 Connecting... ana"));
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onConectado(0,0)"}));
    EXPECT_EQ(cliente().state(), rt::JoinedLobby);
}

// hacer takes the fixture as an argument because the table is built before any test object exists.
// It brings the connection to its end, and oido is the single callback expected from the service()
// that follows.
struct CasoConexion {
    const char* que;
    std::function<void(SesionTest&)> hacer;
    std::string oido;
};
// The test framework finds PrintTo by argument-dependent lookup and uses it to describe the case
// in a failure; without it a struct like this one is shown as raw bytes.
void PrintTo(const CasoConexion& c, std::ostream* os) { *os << c.que; }
// The first two cases fail while connecting and share code 1023. The last two do connect, discard
// the callbacks that this brings, and then end with a code that tells a wanted disconnect (-1)
// from a lost connection.
const CasoConexion kCasosConexion[] = {
    {"unreachable service",
     [](SesionTest& t) {
         t.svc->setReachable(false);
         t.lbl->connect("ana");
     },
     "onPerdidoConexion(1023)"},
    // A refusal has no slot of its own; it is the attempt failing, which the screens
    // treat as final.
    {"refused connection",
     [](SesionTest& t) {
         t.svc->setConnectRefusal(32755, "bad application");
         t.lbl->connect("ana");
     },
     "onPerdidoConexion(1023)"},
    {"own disconnect",
     [](SesionTest& t) {
         // This service() delivers onConectado, which is cleared below so that the test finds
         // nothing but the end of the connection in the list.
         t.lbl->connect("ana");
         t.lbl->service();
         t.oido.clear();
         ASSERT_TRUE(t.lbl->leave());
     },
     "onPerdidoConexion(-1)"},
    {"connection lost",
     [](SesionTest& t) {
         t.lbl->connect("ana");
         t.lbl->service();
         t.oido.clear();
         t.svc->cutConnection(t.cliente());
     },
     "onPerdidoConexion(" + std::to_string(rt::code::ConnectionLost) + ")"},
};
using SesionConexion = SesionPorCaso<CasoConexion>;

TEST_P(SesionConexion, EveryFailedOrEndedConnectionReachesTheGame) {
    const CasoConexion& c = GetParam();
    // A failed ASSERT inside hacer returns from the lambda alone; the wrapper is what stops the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(c.hacer(*this));
    lbl->service();
    // Reading the list through oidos() also empties it, so the check after the second service()
    // sees just what that call brought.
    EXPECT_EQ(oidos(), (Oidos{c.oido}));
    lbl->service();
    EXPECT_TRUE(oidos().empty()) << "reported once";
    EXPECT_EQ(cliente().state(), rt::Disconnected);
}
INSTANTIATE_TEST_SUITE_P(Conexiones, SesionConexion, ::testing::ValuesIn(kCasosConexion), nombreCaso<CasoConexion>);

TEST_F(SesionTest, AClientLeftUnservicedIsDroppedAndHearsItOnce) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    // The clock moves in steps of 100 ms with the rival serviced after each one. A single jump of
    // 12 s would leave the rival silent for just as long as the client under test.
    for (int i = 0; i < 120; ++i) {  // 12 s in which only the rival is serviced
        clock += 100;
        rival->service();
    }
    const auto* fue = rival->heard().last("leaveRoomEventAction");
    ASSERT_NE(fue, nullptr);
    EXPECT_TRUE(fue->flag) << "the dropped player stays in the room as inactive";
    // Two calls against one expected entry: the drop is reported by the first, and the second must
    // add nothing.
    lbl->service();
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onPerdidoConexion(" + std::to_string(rt::code::ConnectionLost) + ")"}));
}

// Inside a room leave() returns false and changes nothing. The full way out is abandonRoom(), a
// service() that brings the client back to the lobby, and then leave(), as the "unknown actor"
// rejoin cases do.
TEST_F(SesionTest, LeaveDisconnectsOnlyFromTheLobby) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    EXPECT_FALSE(lbl->leave());
    tick();
    EXPECT_EQ(cliente().state(), rt::Joined);
    EXPECT_TRUE(oidos().empty());
}

// --- Creating rooms ---

struct CasoSala {
    const char* que;
    bool aleatoria, sinSufijo;
    std::string contrarios;
    int tipo;
    bool nombrePropEsSala;  // "nombre" is the room's own name (else the target given)
    std::vector<std::string> guardadaPara;  // the players the room keeps a place for
};
void PrintTo(const CasoSala& c, std::ostream* os) { *os << c.que; }
const CasoSala kCasosSala[] = {
    {"random room", true, false, "", 1, true, {}},
    {"random room with opponents met", true, false, "15,2087,", 1, true, {}},
    {"room for a friend", false, false, "", 2, false, {"bea"}},
    {"room named after a match", false, true, "3,", 2, false, {}},
};
using SesionSala = SesionPorCaso<CasoSala>;

TEST_P(SesionSala, CreatedRoomsCarryTheGamesNameOptionsAndProperties) {
    const CasoSala& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(conectar());
    lbl->createRoom("bea", c.aleatoria, c.sinSufijo, "es", kMiId, c.contrarios);
    EXPECT_EQ(cliente().state(), rt::Joining);
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onEsperando"}));
    ASSERT_EQ(cliente().state(), rt::Joined);
    const std::string sala = cliente().joinedRoom().name();
    if (c.sinSufijo) {
        EXPECT_EQ(sala, "bea");
    } else {
        ASSERT_EQ(sala.rfind("bea-", 0), 0u) << sala;
        const int n = std::stoi(sala.substr(4));
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 999);
        EXPECT_EQ(std::to_string(n), sala.substr(4));
    }
    auto v = svc->room(sala);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->visible);
    EXPECT_TRUE(v->open);
    EXPECT_EQ(v->maxPlayers, 2);
    EXPECT_EQ(v->listedProperties, (std::vector<std::string>{"nombre", "tipo", "idioma"}));
    EXPECT_EQ(v->playerTtlMs, 2147483647);
    EXPECT_EQ(v->emptyRoomTtlMs, 5000);
    EXPECT_EQ(v->expectedUsers, c.guardadaPara);
    const auto& p = v->customProperties;
    ASSERT_NE(p.getText("nombre"), nullptr);
    EXPECT_EQ(*p.getText("nombre"), c.nombrePropEsSala ? sala : std::string("bea"));
    ASSERT_NE(p.getInt("tipo"), nullptr);
    EXPECT_EQ(*p.getInt("tipo"), c.tipo);
    EXPECT_EQ(*p.getText("idioma"), "es");
    ASSERT_NE(p.getInt("idUsuario"), nullptr);
    EXPECT_EQ(*p.getInt("idUsuario"), kMiId);
    if (c.contrarios.empty()) {
        EXPECT_FALSE(p.contains("contrarios"));
    } else {
        ASSERT_NE(p.getText("contrarios"), nullptr);
        EXPECT_EQ(*p.getText("contrarios"), c.contrarios);
    }
    EXPECT_EQ(cliente().localPlayerName(), "ana");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), sala);
}
INSTANTIATE_TEST_SUITE_P(Salas, SesionSala, ::testing::ValuesIn(kCasosSala), nombreCaso<CasoSala>);

TEST_F(SesionTest, AFailedCreationStillAnswersTheSearch) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    // The rival takes the name first. The call below passes true for the exact name, so both ask
    // for "bea" and the second creation has to fail.
    ASSERT_TRUE(rival->createRoom("bea"));
    lbl->createRoom("bea", false, true, "es", kMiId, "");
    lbl->service();
    // A failed creation is heard as the same onEsperando as a successful one. The difference shows
    // in the client, which is in the lobby and not in a room, and in the log.
    EXPECT_EQ(oidos(), (Oidos{"onEsperando"}));
    EXPECT_EQ(cliente().state(), rt::JoinedLobby);
    EXPECT_TRUE(logged("Warn: opCreateRoom() failed:"));
}

// --- Random joins ---

struct CasoUnion {
    const char* que;
    // False looks for a room of kind 2 by its "nombre" property. True does not reach such a room
    // even when the language matches, as the last case shows.
    bool aleatoria;
    // An empty idioma leaves the language out of the search instead of asking for rooms with an
    // empty one.
    std::string nombre, idioma;
    bool encuentra;
};
void PrintTo(const CasoUnion& c, std::ostream* os) { *os << c.que; }
// The rival's room: made for "ana" by name (kind 2) in Spanish.
const CasoUnion kCasosUnion[] = {
    {"by name, same language", false, "ana", "es", true},
    {"by name, no language filter", false, "ana", "", true},
    {"by name, other language", false, "ana", "en", false},
    {"by name, other name", false, "bea", "es", false},
    {"random kind does not find a room by name", true, "", "es", false},
};
using SesionUnion = SesionPorCaso<CasoUnion>;

TEST_P(SesionUnion, RandomJoinsMatchKindNameAndLanguage) {
    const CasoUnion& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(conectar());
    Table p;
    p.put(std::string("nombre"), "ana");
    p.put(std::string("tipo"), 2);
    p.put(std::string("idioma"), "es");
    p.put(std::string("idUsuario"), 42);
    ASSERT_TRUE(rival->createRoom("ana-17", p, {"nombre", "tipo", "idioma"}));
    lbl->joinRandomRoom(c.aleatoria, c.nombre, c.idioma);
    lbl->service();
    if (c.encuentra) {
        // The two arguments come from different places: the name is the other player's, while 42
        // is the idUsuario the creator put in the room's properties.
        EXPECT_EQ(oidos(), (Oidos{"onGameStart(rival,42)"}));
        EXPECT_EQ(cliente().joinedRoom().name(), "ana-17");
    } else {
        EXPECT_EQ(oidos(), (Oidos{"onNoRandom"}));
        EXPECT_TRUE(logged("no match found for random room"));
        EXPECT_EQ(cliente().state(), rt::JoinedLobby);
    }
}
INSTANTIATE_TEST_SUITE_P(Uniones, SesionUnion, ::testing::ValuesIn(kCasosUnion), nombreCaso<CasoUnion>);

TEST_F(SesionTest, TheJoinerClosesTheFullRoomAndOnlyItStartsTheDuel) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    ASSERT_TRUE(rival->createRoom("rival-5", salaAleatoria("rival-5", "es", 42), {"nombre", "tipo", "idioma"}));
    lbl->joinRandomRoom(true, "", "es");
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onGameStart(rival,42)"}));
    // The joiner hides and closes the room within the same service() that reports the start, so no
    // later search can bring in somebody else.
    auto v = svc->room("rival-5");
    EXPECT_FALSE(v->visible);
    EXPECT_FALSE(v->open);
    EXPECT_TRUE(logged("segundo jugador empezamos"));
    // A third player finds nothing.
    rt::ScriptedDevice carla("carla", svc);
    ASSERT_TRUE(carla.connect());
    // The search names no language, so a mismatch there cannot be what makes it fail. A true
    // result means that the request was accepted; the outcome is in what the device heard.
    ASSERT_TRUE(carla.joinRandom(Table{{std::string("tipo"), 1}}));
    EXPECT_EQ(carla.heard().last("joinRandomRoomReturn")->code, rt::code::NoMatchFound);
}

// The name is wrapped in a struct because nombreCaso reads a member called que from the case.
struct CasoNombreRival {
    const char* que;  // the second player's name
};
void PrintTo(const CasoNombreRival& c, std::ostream* os) { *os << c.que; }
// "ana" is also the name the client under test connects with, so code that told the players apart
// by name would take the rival for the local player.
const CasoNombreRival kCasosNombreRival[] = {{"bea"}, {"ana"}};
using SesionNombreRival = SesionPorCaso<CasoNombreRival>;

TEST_P(SesionNombreRival, TheCreatorSeesNothingWhenTheSecondPlayerEntersEvenUnderTheSameName) {
    // The replacement is made before conectar(), because this test gives the new device no
    // connect() call of its own, unlike the third player above.
    rival = std::make_unique<rt::ScriptedDevice>(GetParam().que, svc);
    ASSERT_NO_FATAL_FAILURE(conectar());
    lbl->createRoom("ana", true, false, "es", kMiId, "");
    lbl->service();
    ASSERT_EQ(oidos(), (Oidos{"onEsperando"}));
    ASSERT_TRUE(rival->joinRandom(Table{{std::string("tipo"), 1}}));
    lbl->service();
    // No onGameStart for the creator: the start belongs to the joiner. The player count below
    // proves that the entry did arrive and was passed over in silence.
    EXPECT_TRUE(oidos().empty());
    EXPECT_EQ(cliente().joinedRoom().playerCount(), 2);
}
INSTANTIATE_TEST_SUITE_P(Rivales, SesionNombreRival, ::testing::ValuesIn(kCasosNombreRival),
                         nombreCaso<CasoNombreRival>);

TEST_F(SesionTest, TheJoinerIsToldTheOtherPlayersNameNotItsOwn) {
    rival = std::make_unique<rt::ScriptedDevice>("bea", svc);
    ASSERT_NO_FATAL_FAILURE(conectar());
    ASSERT_TRUE(rival->createRoom("bea-1", salaAleatoria("bea-1", "es", 42), {"nombre", "tipo", "idioma"}));
    lbl->joinRandomRoom(true, "", "es");
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onGameStart(bea,42)"}));
}

TEST_F(SesionTest, TheLaddersExclusionReopensLeavesAndLetsTheNextPlayerIn) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    Table p = salaAleatoria("rival-5", "es", 42);
    p.put(std::string("contrarios"), std::to_string(kMiId) + ",");
    ASSERT_TRUE(rival->createRoom("rival-5", p, {"nombre", "tipo", "idioma"}));
    // The ladder's search: the owner has met this player already.
    auto lp = std::make_unique<ListenerPartidas>();
    // When this handler runs, the join has already closed and hidden the room. It must be reopened
    // before leaving, while the client is still a member; otherwise no later search would find the
    // rival waiting there.
    lp->onGameStart = [this](const std::string&, int) {
        const auto* c = cliente().joinedRoom().customProperties().getText("contrarios");
        // The whole text is compared, so this matches a list holding this player's id alone; a
        // longer list that also contains it would not match.
        if (c && *c == std::to_string(kMiId) + ",") {
            cliente().joinedRoom().setIsOpen(true);
            cliente().joinedRoom().setIsVisible(true);
            lbl->abandonRoom();
        }
    };
    // Ownership of the listener moves to the session, and the screen is given as its owner. This
    // listener records nothing, which is why no onGameStart shows in the list checked further
    // down.
    lbl->ponerListenerPartidas(pantalla.get(), std::move(lp));
    lbl->joinRandomRoom(true, "", "es");
    lbl->service();
    // The leave requested inside the handler is answered at the next service(). Until then the
    // client stays in Leaving, although the room is already visible and open to others.
    EXPECT_EQ(cliente().state(), rt::Leaving);
    auto v = svc->room("rival-5");
    EXPECT_TRUE(v->visible);
    EXPECT_TRUE(v->open);
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onAbandonadoYo"}));
    EXPECT_EQ(salaAlAbandonar, "rival-5") << "the leave handler still sees the room name";
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), "");
    EXPECT_EQ(cliente().state(), rt::JoinedLobby);
    rival->service();
    ASSERT_NE(rival->heard().last("leaveRoomEventAction"), nullptr);
    // A false flag means gone for good. A player who merely dropped is reported with true, as in
    // the test of the unserviced client.
    EXPECT_FALSE(rival->heard().last("leaveRoomEventAction")->flag);

    rt::ScriptedDevice carla("carla", svc);
    ASSERT_TRUE(carla.connect());
    ASSERT_TRUE(carla.joinRandom(Table{{std::string("tipo"), 1}, {std::string("idioma"), "es"}}));
    EXPECT_EQ(carla.room().name(), "rival-5");
    // Numbers are not reused: the rival is 1, the player who left was 2, so the newcomer gets 3
    // although the room holds two people.
    EXPECT_EQ(carla.number(), 3);
}

TEST_F(SesionTest, AddContrarioAppendsOrRestartsTheList) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    auto contrarios = [this] {
        // The list is read from the service and not from the client, which proves that the change
        // was sent. The room is kept in a local because t points into it until the text is copied.
        const auto sala = svc->room("rival-5");
        const auto* t = sala->customProperties.getText("contrarios");
        return t ? *t : std::string("<none>");
    };
    lbl->addContrario(7, false);
    EXPECT_EQ(contrarios(), "7,");
    lbl->addContrario(42, false);
    EXPECT_EQ(contrarios(), "7,42,");
    // True drops what was there, so "7,42," becomes "42," and not "7,42,42,".
    lbl->addContrario(42, true);
    EXPECT_EQ(contrarios(), "42,");
    // A value that is not a text counts as empty.
    cliente().joinedRoom().setCustomProperty("contrarios", Value(5));
    lbl->addContrario(9, false);
    EXPECT_EQ(contrarios(), "9,");
}

TEST_F(SesionTest, AChangeOfTheRoomsPropertiesIsLoggedUnderItsOwnName) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    rival->client().joinedRoom().setCustomProperty("contrarios", Value(std::string("42,")));
    // Cleared after the join and the change, so that entries logged while connecting or entering
    // the room cannot decide either of the checks below.
    clearLog();
    lbl->service();
    EXPECT_TRUE(logged("onRoomPropertiesChange"));
    EXPECT_FALSE(logged("onRoomListUpdate"));
}

// --- Leaving ---

struct CasoRehusada {
    const char* que;
    bool conectado;  // in the lobby first (else the client never connected)
    std::function<void(SesionTest&)> pedir;
    std::string oido;
    const char* registro;
};
void PrintTo(const CasoRehusada& c, std::ostream* os) { *os << c.que; }
// A refused request is answered by a callback the screens already wait for: a creation by
// onEsperando, a search by onNoRandom, a leave by onAbandonadoYo. No screen is left waiting
// because the client was in the wrong state.
const CasoRehusada kCasosRehusada[] = {
    {"create before connecting", false,
     [](SesionTest& t) { t.lbl->createRoom("ana", true, false, "es", SesionTest::kMiId, ""); }, "onEsperando",
     "Warn: opCreateRoom() failed: refused in state"},
    {"random join before connecting", false, [](SesionTest& t) { t.lbl->joinRandomRoom(true, "", "es"); },
     "onNoRandom", "opJoinRandomRoom() failed: refused in state"},
    {"leave outside a room", true, [](SesionTest& t) { t.lbl->abandonRoom(); }, "onAbandonadoYo",
     "opLeaveRoom() failed: refused in state"},
};
using SesionRehusada = SesionPorCaso<CasoRehusada>;

TEST_P(SesionRehusada, ARefusedOperationIsAnsweredAsAFailureAtTheNextService) {
    const CasoRehusada& c = GetParam();
    if (c.conectado) {
        ASSERT_NO_FATAL_FAILURE(conectar());
    }
    c.pedir(*this);
    EXPECT_TRUE(oidos().empty()) << "not from inside the call";
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{c.oido}));
    EXPECT_TRUE(logged(c.registro));
    lbl->service();
    EXPECT_TRUE(oidos().empty()) << "answered once";
}
INSTANTIATE_TEST_SUITE_P(Rehusadas, SesionRehusada, ::testing::ValuesIn(kCasosRehusada), nombreCaso<CasoRehusada>);

struct CasoIda {
    const char* que;
    std::function<void(SesionTest&)> irse;
    std::string oido;
};
void PrintTo(const CasoIda& c, std::ostream* os) { *os << c.que; }
// Only a real leave gives onAbandonado. Going inactive and losing the connection look the same
// from the other side, because in both the player keeps a place in the room and may return.
const CasoIda kCasosIda[] = {
    {"leaves for good", [](SesionTest& t) { t.rival->leave(); }, "onAbandonado"},
    {"disconnects", [](SesionTest& t) { t.rival->goInactive(); }, "onDesconectado"},
    {"loses the connection", [](SesionTest& t) { t.svc->cutConnection(t.rival->client()); }, "onDesconectado"},
};
using SesionIda = SesionPorCaso<CasoIda>;

TEST_P(SesionIda, TheOtherPlayerGoingIsReportedByHowItWent) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    GetParam().irse(*this);
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{GetParam().oido}));
}
INSTANTIATE_TEST_SUITE_P(Idas, SesionIda, ::testing::ValuesIn(kCasosIda), nombreCaso<CasoIda>);

// --- Rejoining ---

TEST_F(SesionTest, ARejoinGetsTheSameNumberStartsAgainAndHandsOverTheCache) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    svc->cutConnection(cliente());
    lbl->service();
    // The loss has to be heard and taken off the list here, or it would stand in front of the
    // callbacks expected after the rejoin.
    ASSERT_EQ(oidos(), (Oidos{"onPerdidoConexion(" + std::to_string(rt::code::ConnectionLost) + ")"}));
    rival->service();
    // Meanwhile the rival answers and types; a joined event is lost (not cached).
    ASSERT_TRUE(rival->raise(4, Table{{8, true}, {5, true}}, rt::caching::AddToRoomCache));
    ASSERT_TRUE(rival->raise(9, Table{{4, "q"}}, rt::caching::AddToRoomCache));
    ASSERT_TRUE(rival->raise(1, Table{{1, 42}, {2, "rival"}, {3, ""}}, rt::caching::DoNotCache));
    ASSERT_EQ(cache().size(), 0u) << "only a member may read the cache";
    // Read on the service's side, where membership does not matter: two of the three events were
    // kept.
    ASSERT_EQ(svc->room("rival-5")->cache.size(), 2u);

    ASSERT_TRUE(cliente().reconnectAndRejoin());
    lbl->service();
    // The start comes first and the cached events follow in the order they were raised, so the
    // screen has its duel before any move or letter reaches it.
    EXPECT_EQ(oidos(), (Oidos{"onGameStart(rival,42)", "onMovimiento(1,1)", "onLetra(q)"}));
    EXPECT_EQ(cliente().localPlayerNumber(), 2);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), "rival-5");
    EXPECT_TRUE(cache().empty()) << "handled codes leave the room cache";
}

TEST_F(SesionTest, TheOtherPlayerGoesInactiveAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    ASSERT_TRUE(rival->goInactive());
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onDesconectado"}));
    lbl->mandarPing();  // lost: nobody active to hear it, and pings are not cached
    // Emptied before the rejoin so that the check on events() below sees nothing but what the room
    // hands over on return, which must not include the ping.
    rival->heard().clear();
    ASSERT_TRUE(rival->rejoin());
    EXPECT_EQ(rival->heard().last("joinRoomReturn")->code, 0);
    EXPECT_EQ(rival->number(), 1);
    EXPECT_TRUE(rival->heard().events().empty());
    // Seen from player 2, the room holds two again: its search hears of it.
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onGameStart(rival,42)"}));
    // Returning to the room is heard as onGameStart. onRejoin(1) comes from this event, which the
    // returning device has to raise itself.
    ASSERT_TRUE(rival->raise(6, Table{}));
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onRejoin(1)"}));
}

struct CasoRejoin {
    const char* que;
    std::function<void(SesionTest&)> antes;  // after this device dropped
    // False removes the search listener before the rejoin. The same failure then goes to
    // onDesconectado instead of the search's onEsperando.
    bool conBusqueda;
    std::string oido;
};
void PrintTo(const CasoRejoin& c, std::ostream* os) { *os << c.que; }
const CasoRejoin kCasosRejoin[] = {
    {"unknown actor, search installed", [](SesionTest&) {}, true, "onEsperando"},
    {"unknown actor, no search", [](SesionTest&) {}, false, "onDesconectado"},
    {"room gone as -1 with another text",
     [](SesionTest& t) {
         // Sets the code and text the service answers with when the room no longer exists. Failed
         // (-1) leads to onNoRandom even with a different text.
         t.svc->setRoomGoneAnswer(rt::code::Failed, "game closed");
         t.rival->leave();
         // With the rival out and this device dropped nobody active remains, and 5000 ms later the
         // room is gone.
         t.clock += 5000;
     },
     true, "onNoRandom"},
    {"room gone as another code",
     [](SesionTest& t) {
         t.rival->leave();
         // The same vanished room as in the case above, but under the service's usual code, which
         // is heard as onRejoin(0) and not as onNoRandom.
         t.clock += 5000;
     },
     true, "onRejoin(0)"},
};
using SesionRejoin = SesionPorCaso<CasoRejoin>;

TEST_P(SesionRejoin, FailedRejoinsAnswerAsTheSearchExpects) {
    const CasoRejoin& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    // The start of the description chooses the path: a full leave for "unknown actor", a cut
    // connection for the rest. Rewording a case can therefore change what it tests.
    if (std::string(c.que).rfind("unknown actor", 0) == 0) {
        // This device's player went for good while it was away (a rejoin from
        // another run of the same account would look the same to the room).
        lbl->abandonRoom();
        lbl->service();
        ASSERT_TRUE(lbl->leave());
    } else {
        svc->cutConnection(cliente());
    }
    lbl->service();
    c.antes(*this);
    if (!c.conBusqueda) lbl->ponerListenerPartidas(nullptr);
    oido.clear();
    // A full leave has already emptied the stored name, so it is written again here. Otherwise the
    // final check could pass without the failed rejoin having cleared anything.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, "rival-5");
    ASSERT_TRUE(cliente().reconnectAndRejoin());
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{c.oido}));
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), "") << "nothing left to come back to";
    EXPECT_EQ(cliente().state(), rt::Connected);
}
INSTANTIATE_TEST_SUITE_P(Rejoins, SesionRejoin, ::testing::ValuesIn(kCasosRejoin), nombreCaso<CasoRejoin>);

TEST_F(SesionTest, ARoomNameStoredByAnEarlierRunIsForgottenWhenTheSessionIsMade) {
    // Without the reset, crearSesion() would return the existing session and the stored name would
    // not be looked at.
    ObjPhoton::reset();
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, "ana-3");
    ObjPhoton::crearSesion();
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), "");
    // The fixture's lbl belongs to the earlier session, so the new client is reached through the
    // holder. It has been in no room during this run and refuses to rejoin.
    EXPECT_FALSE(ObjPhoton::getInstance()->lbl->getClient()->reconnectAndRejoin());
}

TEST_F(SesionTest, TheHolderIsMadeOnceAndKeepsItsFirstSession) {
    auto* primero = ObjPhoton::getInstance();
    EXPECT_EQ(ObjPhoton::crearSesion(), primero);
    // A second listener offered to a holder that already has one changes nothing: lbl still points
    // to the first, on which the fixture and its callbacks depend.
    ObjPhoton::init(new LoadBalancingListener());
    EXPECT_EQ(ObjPhoton::getInstance()->lbl, lbl);
    EXPECT_EQ(cliente().config().appVersion, "1.0");
    EXPECT_EQ(cliente().config().appId, Despliegue::appIdTiempoReal());
    EXPECT_EQ(cliente().config().appId.size(), 36u);
    EXPECT_EQ(cliente().debugOutputLevel(), 2);
}

// The realtime service the session goes to: the deployment's address, unless the process
// has set up its shared in-process service.
class SesionDesplegadaTest : public GameTest {};

TEST_F(SesionDesplegadaTest, TheServiceAddressComesFromTheDeploymentSettings) {
    const struct {
        const char* que;
        const char* direccion;  // the deployment's value
        bool compartidoPuesto;
        const char* remotoEn;  // nullptr: in process
    } casos[] = {
        {"the packaged empty value", "", false, nullptr},
        {"an address", "127.0.0.1:4700", false, "127.0.0.1:4700"},
        {"a shared in-process service set up wins", "127.0.0.1:4700", true, nullptr},
    };
    ::unsetenv(rt::kServiceAddressVariable);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // A session is made once and keeps its configuration, so each case has to drop the
        // previous one before its own settings can count.
        ObjPhoton::reset();
        rt::Service::setShared(c.compartidoPuesto ? std::make_shared<rt::Service>([] { return 0; }) : nullptr);
        eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
        // Reloading brings back the packaged settings and undoes the value fixed by the previous
        // case. The case's own value goes in afterwards, and both must happen before crearSesion()
        // reads them.
        Despliegue::recargar();
        EXPECT_EQ(Despliegue::servidorTiempoReal(), "") << "the package keeps the service in process";
        Despliegue::fijar(Despliegue::SERVIDOR_TIEMPO_REAL, c.direccion);
        rt::Client& cliente = *ObjPhoton::crearSesion()->lbl->getClient();
        EXPECT_EQ(cliente.config().serviceAddress, c.direccion);
        // The cast gives null when the link is not a remote one. In the third case the
        // configuration still holds the address, yet the link stays in process because the shared
        // service wins.
        auto* remoto = dynamic_cast<rt::RemoteLink*>(&cliente.link());
        if (c.remotoEn) {
            ASSERT_NE(remoto, nullptr);
            EXPECT_EQ(remoto->address(), c.remotoEn);
        } else {
            EXPECT_EQ(remoto, nullptr);
        }
    }
}

// --- Slots ---

TEST_F(SesionTest, AScreenThatGoesEmptiesOnlyTheSlotsStillHoldingItsHandlers) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    // The next screen is made before the old one goes, and fills some slots.
    auto siguiente = std::make_unique<eng::Ref>();
    lbl->onDesconectado.set(siguiente.get(), [this] { oido.push_back("nueva onDesconectado"); });
    // Assigned without naming an owner, so emptying the old screen's slots does not touch it.
    lbl->onPerdidoConexion = [this](int) { oido.push_back("solo log"); };
    lbl->vaciarSlotsDe(pantalla.get());
    pantalla.reset();
    EXPECT_TRUE(lbl->onMovimiento.empty());
    EXPECT_TRUE(lbl->onConectado.empty());
    EXPECT_EQ(lbl->getListenerPartidas(), nullptr);
    EXPECT_FALSE(lbl->onDesconectado.empty());
    EXPECT_FALSE(lbl->onPerdidoConexion.empty());

    // The move finds an empty slot and is passed over without stopping the queue: the
    // disconnection after it still reaches the new handler.
    ASSERT_TRUE(rival->raise(4, Table{{8, true}, {5, true}}));
    ASSERT_TRUE(rival->goInactive());
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"nueva onDesconectado"})) << "an empty slot is skipped";
}

TEST_F(SesionTest, EmptyingAScreensSlotsReachesEverySlotAndOnlyItsOwn) {
    // Every other slot belongs to another screen.
    auto otra = std::make_unique<eng::Ref>();
    int n = 0;
    // The lambdas are generic because the slots take different arguments. Even positions go to the
    // screen and odd ones to the other owner, seven each of the 14, so the later pass must visit
    // the slots in the same order.
    lbl->paraCadaSlot([&](auto& slot) { slot.set(n++ % 2 == 0 ? pantalla.get() : otra.get(), [](auto&&...) {}); });
    EXPECT_EQ(n, 14);
    lbl->vaciarSlotsDe(pantalla.get());
    int i = 0;
    lbl->paraCadaSlot([&](auto& slot) {
        EXPECT_EQ(slot.empty(), i % 2 == 0) << "slot " << i;
        ++i;
    });
}

TEST_F(SesionTest, AHandlerWhoseScreenHasGoneNeverRuns) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    pantalla.reset();  // gone without emptying its slots
    ASSERT_TRUE(rival->raise(9, Table{{4, "a"}}, rt::caching::AddToRoomCache));
    ASSERT_TRUE(rival->leave());
    lbl->service();
    // The letter and the departure would normally give onLetra(a) and onAbandonado. Both slots are
    // still filled, but their owner no longer exists, so neither handler runs.
    EXPECT_TRUE(oidos().empty());
}

TEST_F(SesionTest, HandlersMayReplaceTheirOwnSlotAndTheirOwnSearch) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    int veces = 0;
    lbl->onLetra.set(pantalla.get(), [this, &veces](const std::string& l) {
        ++veces;
        // Replaces the handler that is running. The line after it still uses the captured this, so
        // the slot has to keep the running function alive until it returns.
        lbl->onLetra.set(pantalla.get(), [this](const std::string& x) { oido.push_back("segunda " + x); });
        oido.push_back("primera " + l);
    });
    auto lp = std::make_unique<ListenerPartidas>();
    lp->onNoRandom = [this] {
        auto otra = std::make_unique<ListenerPartidas>();
        otra->onEsperando = [this] { oido.push_back("esperando en la nueva"); };
        lbl->ponerListenerPartidas(pantalla.get(), std::move(otra));  // deletes the running one
        oido.push_back("no random");
        // Requested after the listener was swapped, so the answer goes to the new one. The second
        // service() below gives this creation its turn.
        lbl->createRoom("ana", true, false, "es", kMiId, "");
    };
    lbl->ponerListenerPartidas(pantalla.get(), std::move(lp));
    lbl->joinRandomRoom(true, "", "es");
    lbl->service();
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"no random", "esperando en la nueva"}));

    ASSERT_TRUE(rival->joinRandom(Table{{std::string("tipo"), 1}}));
    ASSERT_TRUE(rival->raise(9, Table{{4, "a"}}));
    ASSERT_TRUE(rival->raise(9, Table{{4, "b"}}));
    // Both letters are handled in one service(): "a" runs the first handler, which installs the
    // second, and "b" already goes to that one. veces therefore stays at 1.
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"primera a", "segunda b"}));
    EXPECT_EQ(veces, 1);
}

}  // namespace
