// The game's events between the session and a scripted second device: what each sender
// puts on the wire, what each receiver hands the game, and what it refuses.
#include <functional>
#include <string>
#include <vector>

#include "model/PartidaLive.h"
#include "rapidjson/document.h"
#include "realtime/EventosPartida.h"
#include "realtime_session_fixture.h"

namespace {

using rt::Table;
using rt::Value;

// A sound record that other cases break one field at a time. With one question the round can only
// be 0, so "ronda":1 is refused further down. Tests find fragments such as "vidas1":3, by their
// exact text and erase them by length (11 characters, 10 for "ronda":0,), so a change of spelling,
// spacing or value here must be carried into those replace calls.
const std::string kPartida =
    R"({"idPartida":55,"idUsuario":42,"nombre":"rival","vidas1":3,"vidas2":3,"ganador":0,"ronda":0,)"
    R"("peticion":0,"master":0,"aleatoria":true,"idioma":"es",)"
    R"("preguntas":[{"pregunta":"Capital de Francia","respuesta":"paris","respuestaMedia":"p_r_s"}]})";

// kPartida with `cambio` spliced in before its closing brace.
std::string partidaCon(const std::string& cambio) { return kPartida.substr(0, kPartida.size() - 1) + "," + cambio + "}"; }

// Builds a record of n identical questions, with a comma before each but the first; n = 0 gives an
// empty array. Each question is playable on its own (answer "a" under one blank), so a record from
// here can only be refused for how many questions it holds.
std::string preguntas(int n) {
    std::string s = R"({"preguntas":[)";
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + R"({"pregunta":"p","respuesta":"a","respuestaMedia":"_"})";
    return s + "]}";
}

// --- Sending ---

TEST_F(SesionTest, EachSenderRaisesItsCodePayloadAndCachingOption) {
    // One row per sender. datos is compared as a whole table, so a missing key, an extra key or a
    // value of another type fails the row.
    struct Caso {
        const char* que;
        std::function<void(LoadBalancingListener&)> mandar;
        int codigo;
        Table datos;
        bool enCache;
    };
    // Key 4 carries text, either the record or a letter, and key 9 the match id. The move row
    // sends two different booleans on purpose: the first argument must land under 8 and the second
    // under 5, and a swap would show. The records have nothing to strip, so they must arrive
    // exactly as given.
    const Caso casos[] = {
        {"joined", [](LoadBalancingListener& l) { l.mandarUnido(7, "ana", "1234"); }, 1,
         Table{{1, 7}, {2, "ana"}, {3, "1234"}}, false},
        {"start", [](LoadBalancingListener& l) { l.mandarEmpezar(kPartida, 55); }, 2, Table{{4, kPartida}, {9, 55}},
         false},
        {"move", [](LoadBalancingListener& l) { l.mandarMovimiento(false, true); }, 4, Table{{8, false}, {5, true}},
         true},
        {"rejoin", [](LoadBalancingListener& l) { l.mandarRejoin(); }, 6, Table{}, false},
        {"ping", [](LoadBalancingListener& l) { l.mandarPing(); }, 7, Table{}, false},
        {"questions", [](LoadBalancingListener& l) { l.mandarPreguntas(kPartida); }, 8, Table{{4, kPartida}}, true},
        {"letter", [](LoadBalancingListener& l) { l.mandarLetra("k"); }, 9, Table{{4, "k"}}, true},
        {"put question", [](LoadBalancingListener& l) { l.mandarPonerPregunta(); }, 10, Table{}, true},
    };
    // A fatal assertion inside a helper only returns from that helper; this wrapper also ends the
    // test. After it the rival is player 1, this device is player 2, and both records of heard
    // calls are empty.
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Forgets what the previous row sent, so that exactly one event can be expected below.
        rival->heard().clear();
        // Nothing empties the room cache between rows, so its growth is measured rather than its
        // size. The move, questions, letter and put question rows each add one entry and the
        // others add none.
        const auto antes = cache().size();
        c.mandar(*lbl);
        // The rival sees an event only when its own queue is serviced; this device needs no tick
        // of its own for the send to go out.
        rival->service();
        auto eventos = rival->heard().events();
        ASSERT_EQ(eventos.size(), 1u);
        EXPECT_EQ(eventos[0].code, c.codigo);
        // Events are stamped with the sender's number in the room, and this device joined second.
        EXPECT_EQ(eventos[0].number, 2);
        EXPECT_EQ(eventos[0].payload, Value(c.datos)) << eventos[0].payload.toString();
        EXPECT_EQ(cache().size(), antes + (c.enCache ? 1 : 0));
    }
    // The logged 0 is the first argument of the move row, false.
    EXPECT_TRUE(logged("mandarMovimiento 0"));
}

// Covers the two senders that carry a whole record, start and questions. Both must strip the
// private fields themselves, since the caller hands them in with the record.
TEST_F(SesionTest, TheMatchRecordLeavesWithoutTheTokenOrTheDeviceId) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    lbl->mandarEmpezar(partidaCon(R"("deviceID":"dispositivo-1","token":"secreto","newToken":"otro")"), 55);
    lbl->mandarPreguntas(partidaCon(R"("deviceID":"dispositivo-1")"));
    rival->service();
    auto eventos = rival->heard().events();
    ASSERT_EQ(eventos.size(), 2u);
    for (const auto& e : eventos) {
        const std::string json = *e.payload.asTable()->getText(4);
        // Searches the raw text instead of parsed members, so a value that survived under another
        // key or deeper in the record would still be found. The last check in the loop shows that
        // the questions were kept, so an emptied record cannot pass.
        EXPECT_EQ(json.find("dispositivo-1"), std::string::npos) << json;
        EXPECT_EQ(json.find("secreto"), std::string::npos) << json;
        EXPECT_EQ(json.find("newToken"), std::string::npos) << json;
        EXPECT_NE(json.find("Capital de Francia"), std::string::npos);
    }
}

// --- Receiving ---

TEST_F(SesionTest, EachCodeReachesItsSlotAndLeavesOnlyTheSendersCache) {
    // oido lists the slot calls expected for the event, in order; an empty list means that no slot
    // may fire.
    struct Caso {
        int codigo;
        Value datos;
        Oidos oido;
    };
    // The name rows trace the mending: "ri,va,l" loses its commas and becomes "rival"; "" and ","
    // have nothing left and become "?"; 65 letters are cut to 64. In the row with the two-byte
    // letter, 63 + 2 = 65 bytes is over the limit, and cutting at 64 would split that letter, so
    // 63 remain.
    const Caso casos[] = {
        {1, Table{{1, 42}, {2, "rival"}, {3, "9876"}}, {"onUnido(42,rival,9876)"}},
        {1, Table{{1, 42}, {2, "rival"}}, {"onUnido(42,rival,)"}},  // no Facebook account
        // A name the ladder's list of names could not hold arrives mended.
        {1, Table{{1, 42}, {2, "ri,va,l"}}, {"onUnido(42,rival,)"}},
        {1, Table{{1, 42}, {2, ""}}, {"onUnido(42,?,)"}},
        {1, Table{{1, 42}, {2, ","}}, {"onUnido(42,?,)"}},
        {1, Table{{1, 42}, {2, std::string(65, 'n')}}, {"onUnido(42," + std::string(64, 'n') + ",)"}},
        // Cut on a character boundary: the two bytes of the last letter would pass the limit.
        {1, Table{{1, 42}, {2, std::string(63, 'n') + "\xc3\xb1"}}, {"onUnido(42," + std::string(63, 'n') + ",)"}},
        {2, Table{{4, kPartida}, {9, 55}}, {"onEmpezar(55)"}},
        {4, Table{{8, true}, {5, true}}, {"onMovimiento(1,1)"}},
        {4, Table{{8, false}, {5, true}}, {"onMovimiento(0,1)"}},
        {6, Table{}, {"onRejoin(1)"}},
        {8, Table{{4, kPartida}}, {"onPreguntas"}},
        {9, Table{{4, "x"}}, {"onLetra(x)"}},
        {9, Table{{4, "7"}}, {"onLetra(7)"}},
        {9, Table{{4, "BORRAR"}}, {"onLetra(BORRAR)"}},
        {10, Table{}, {"onPonerPregunta"}},
        {3, Table{{1, 1}}, {}},  // unused codes fire nothing
        {5, Table{}, {}},
        {42, Table{}, {}},
    };
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    for (const auto& c : casos) {
        // Several rows share a code, so the payload is part of the trace.
        SCOPED_TRACE(std::to_string(c.codigo) + " " + c.datos.toString());
        // Both devices have cached events of this code; the receiver clears only the rival's.
        rt::RaiseOptions propio;
        propio.caching = rt::caching::AddToRoomCache;
        // This device's own event goes into the cache first, under the same code as the rival's. A
        // receiver that cleared by code alone would remove both and fail the count below.
        ASSERT_TRUE(cliente().opRaiseEvent(true, Table{{4, "mio"}}, static_cast<std::uint8_t>(c.codigo), propio));
        ASSERT_TRUE(rival->raise(static_cast<std::uint8_t>(c.codigo), c.datos, rt::caching::AddToRoomCache));
        // Handles the rival's event: the slot fires and the rival's cached copy is removed within
        // this one tick. Codes without a slot have their cached copy removed too.
        lbl->service();
        EXPECT_EQ(oidos(), c.oido);
        auto restos = cache();
        // Two events were cached and one must be left. The count covers the whole room cache, so
        // leftovers of an earlier row would show up here as well.
        ASSERT_EQ(restos.size(), 1u);
        EXPECT_EQ(restos[0].sender, 2) << "the own cached event stays";
        // Clear the own one for the next case.
        rt::RaiseOptions limpiar;
        // The empty table sent with this option matches the cached {4: "mio"} whatever it holds.
        // Without this step the next row would find two events left instead of one.
        limpiar.caching = rt::caching::RemoveFromRoomCache;
        ASSERT_TRUE(cliente().opRaiseEvent(true, Table{}, static_cast<std::uint8_t>(c.codigo), limpiar));
        rival->service();
    }
    // Unused codes such as 3, 5 and 42 are ignored, not counted as discarded; the counter is for
    // events that were refused.
    EXPECT_EQ(lbl->eventosDescartados(), 0);
}

// The receiver does not rely on the sender having stripped the record. It removes the foreign
// fields again, keeps the match itself, and forces the host flag to 0.
TEST_F(SesionTest, TheStartRecordReachesTheGameCleaned) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    // Each field a peer may not set, and each of them again under the same name: the
    // second one must not slip through once the first is gone.
    const std::string ajenos =
        R"("token":"t","deviceID":"d","contrarios":"1,2,3,","tachados":"4,","nombres":"x,","puntos_tachados":"0,",)"
        R"("numGanados":9,"newToken":"n")";
    const std::string recibido = partidaCon(ajenos + "," + ajenos);
    ASSERT_TRUE(rival->raise(2, Table{{4, recibido}, {9, 55}}));
    lbl->service();
    // Reading the calls also forgets them, so the same check after the second record sees only the
    // new call.
    ASSERT_EQ(oidos(), (Oidos{"onEmpezar(55)"}));
    rapidjson::Document doc;
    doc.Parse(ultimoJson.c_str());
    ASSERT_TRUE(doc.IsObject()) << ultimoJson;
    for (const char* k :
         {"token", "newToken", "deviceID", "contrarios", "tachados", "nombres", "puntos_tachados", "numGanados"})
        EXPECT_FALSE(doc.HasMember(k)) << k;
    EXPECT_EQ(doc["master"].GetInt(), 0);
    EXPECT_EQ(doc["idPartida"].GetInt(), 55);
    EXPECT_EQ(doc["preguntas"].Size(), 1u);
    // Reads the cleaned text through the game's own model as well. The peer sent "1,2,3," and 9;
    // with those keys gone the model must show an empty ladder and no wins.
    PartidaLive partida;
    partida.deserialize(ultimoJson.c_str());
    EXPECT_EQ(partida.contrarios, "") << "the peer does not write this player's ladder";
    EXPECT_EQ(partida.numGanados, 0);

    // A sender claiming to be the host is not believed, however often it says so.
    ASSERT_TRUE(rival->raise(
        2, Table{{4, partidaCon(R"("master":1,"master":1)").replace(kPartida.find("\"master\":0,"), 11, "")}, {9, 55}}));
    // The record just raised had its "master":0, erased and two "master":1 members appended. The
    // position found in kPartida still fits the spliced text because partidaCon only changes the
    // end.
    lbl->service();
    ASSERT_EQ(oidos(), (Oidos{"onEmpezar(55)"}));
    doc.Parse(ultimoJson.c_str());
    ASSERT_TRUE(doc.IsObject()) << ultimoJson;
    // Looking up a member by name returns only the first match, so the walk visits every member
    // and checks each "master" it meets.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        if (it->name == "master") {
            EXPECT_EQ(it->value.GetInt(), 0) << ultimoJson;
        }
    }
}

// The answer is sent from inside the receiver's tick, without the game taking part. The rival must
// be serviced afterwards to hear it as code 6.
TEST_F(SesionTest, APingIsAnsweredWithARejoinAndFiresNoSlot) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    ASSERT_TRUE(rival->raise(7, Table{}));
    lbl->service();
    EXPECT_TRUE(oidos().empty());
    rival->service();
    auto eventos = rival->heard().events();
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].code, 6);
}

TEST_F(SesionTest, AMoveVibratesOnlyWithInGameVibrationOn) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    struct Caso {
        // acertado goes out under key 8. The rows show that a hit and a miss both vibrate, and
        // that the setting alone decides.
        bool vibracion, acertado;
        std::size_t vibra;
    };
    for (const Caso c : {Caso{false, true, 0}, Caso{true, true, 1}, Caso{true, false, 1}}) {
        SCOPED_TRACE(std::to_string(c.vibracion) + std::to_string(c.acertado));
        java.clear();
        if (c.vibracion)
            BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
        else
            BDLocal::setFalseForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
        ASSERT_TRUE(rival->raise(4, Table{{8, c.acertado}, {5, true}}));
        lbl->service();
        // The move reaches the game even with vibration off; only the vibration is held back.
        EXPECT_EQ(oidos().size(), 1u);
        EXPECT_EQ(java.sent("vibrar"), c.vibra);
    }
    // A refused move does not vibrate.
    java.clear();
    // Key 5 is missing, so the move is refused. The last row above left the vibration setting on,
    // so the zero below comes from the refusal and not from the setting.
    ASSERT_TRUE(rival->raise(4, Table{{8, true}}));
    lbl->service();
    EXPECT_EQ(java.sent("vibrar"), 0u);
}

// Malformed payloads, each of a code whose slot is filled: nothing reaches the game and the
// rival's cached event stays.
TEST_F(SesionTest, AMalformedPayloadIsLoggedAndDroppedAndChangesNothing) {
    // Forty arrays nested around a 1. The text is well-formed JSON, so depth is the only ground
    // for refusing it.
    std::string hondo;
    for (int i = 0; i < 40; ++i) hondo += "[";
    hondo += "1";
    for (int i = 0; i < 40; ++i) hondo += "]";
    struct Caso {
        const char* que;
        int codigo;
        Value datos;
    };
    // Types must match exactly: an id of 42 is accepted as an int but not as a byte or as text.
    // The rows that alter lives or round erase the original member before appending the new one,
    // so the key occurs once and the bad value is what gets tested. Round 1 is past the end
    // because the record has a single question, number 0. In the last start row, 58 nines followed
    // by e308 exceed the largest double although the exponent alone would fit.
    const Caso casos[] = {
        {"joined: not a table", 1, Value("42")},
        {"joined: empty", 1, Table{}},
        {"joined: id as text", 1, Table{{1, "42"}, {2, "rival"}}},
        {"joined: id as byte", 1, Table{{1, std::uint8_t(42)}, {2, "rival"}}},
        {"joined: id 0", 1, Table{{1, 0}, {2, "rival"}}},
        {"joined: the own id", 1, Table{{1, SesionTest::kMiId}, {2, "rival"}}},
        {"joined: no name", 1, Table{{1, 42}}},
        {"joined: name not UTF-8", 1, Table{{1, 42}, {2, "riv\xff"}}},
        {"joined: name with a control character", 1, Table{{1, 42}, {2, "ri\nval"}}},
        {"joined: Facebook id as int", 1, Table{{1, 42}, {2, "rival"}, {3, 1234}}},
        {"start: no match id", 2, Table{{4, kPartida}}},
        {"start: match id 0", 2, Table{{4, kPartida}, {9, 0}}},
        {"start: no record", 2, Table{{9, 55}}},
        {"start: record not JSON", 2, Table{{4, "{\"idPartida\":"}, {9, 55}}},
        {"start: record not an object", 2, Table{{4, "[1,2]"}, {9, 55}}},
        {"start: record too long", 2, Table{{4, partidaCon("\"x\":\"" + std::string(70000, 'x') + "\"")}, {9, 55}}},
        {"start: record too deep", 2, Table{{4, partidaCon("\"x\":" + hondo)}, {9, 55}}},
        {"start: no questions", 2, Table{{4, R"({"idPartida":55,"nombre":"rival"})"}, {9, 55}}},
        {"start: questions empty", 2, Table{{4, R"({"preguntas":[]})"}, {9, 55}}},
        {"start: lives as text", 2, Table{{4, partidaCon(R"("vidas1":"3")").replace(kPartida.find("\"vidas1\":3,"), 11, "")}, {9, 55}}},
        {"start: lives out of range", 2, Table{{4, partidaCon(R"("vidas2":300)").replace(kPartida.find("\"vidas2\":3,"), 11, "")}, {9, 55}}},
        {"start: round past the questions", 2, Table{{4, partidaCon(R"("ronda":1)").replace(kPartida.find("\"ronda\":0,"), 10, "")}, {9, 55}}},
        {"start: invalid UTF-8", 2, Table{{4, partidaCon("\"x\":\"\xc3\"")}, {9, 55}}},
        {"start: a number beyond the doubles", 2, Table{{4, partidaCon(R"("x":[2e308])")}, {9, 55}}},
        {"start: a long number with a large exponent", 2,
         Table{{4, partidaCon("\"x\":" + std::string(58, '9') + "1e308")}, {9, 55}}},
        {"move: only one key", 4, Table{{8, true}}},
        {"move: int instead of bool", 4, Table{{8, 1}, {5, true}}},
        {"move: not a table", 4, Value(true)},
        {"questions: record as int", 8, Table{{4, 5}}},
        {"questions: no questions", 8, Table{{4, "{}"}}},
        {"questions: too many", 8, Table{{4, preguntas(201)}}},
        {"letter: two letters", 9, Table{{4, "ab"}}},
        {"letter: empty", 9, Table{{4, ""}}},
        {"letter: not on the keyboard", 9, Table{{4, "\xc3\xb1"}}},
        {"letter: punctuation", 9, Table{{4, ","}}},
        {"letter: as int", 9, Table{{4, 9}}},
        {"letter: missing", 9, Table{}},
    };
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    svc->setMaxPayloadBytes(1 << 20);  // so that the receiver's own limit is what refuses
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // The counter runs on through all the rows, so each row checks for one more than before.
        const int antes = lbl->eventosDescartados();
        ASSERT_TRUE(rival->raise(static_cast<std::uint8_t>(c.codigo), c.datos, rt::caching::AddToRoomCache));
        lbl->service();
        EXPECT_TRUE(oidos().empty());
        EXPECT_EQ(lbl->eventosDescartados(), antes + 1);
        // The log line names the code and the sender's number, here the rival's 1.
        EXPECT_TRUE(logged("evento " + std::to_string(c.codigo) + " de 1 descartado"));
        EXPECT_EQ(cache().size(), 1u) << "the refused event stays in the room cache";
        // The rival withdraws its own event, because the receiver left it in place. Otherwise the
        // next row would count two.
        ASSERT_TRUE(rival->raise(static_cast<std::uint8_t>(c.codigo), Table{}, rt::caching::RemoveFromRoomCache));
        // A refused payload must not cost the connection or the place in the room.
        ASSERT_EQ(cliente().state(), rt::Joined);
    }
    // The session goes on: a sound event still gets through.
    ASSERT_TRUE(rival->raise(9, Table{{4, "z"}}));
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onLetra(z)"}));
}

// A question that cannot be played does not cost the whole record: it arrives emptied in
// its place, which the board skips as the sending device skips the question itself, so
// both stay on the same round. The questions around it arrive as they were sent.
TEST_F(SesionTest, AnUnplayableQuestionArrivesEmptiedInItsPlaceAndTheRecordGoesThrough) {
    const std::string buena = R"({"pregunta":"Capital de Francia","respuesta":"paris","respuestaMedia":"p_r_s"})";
    struct Caso {
        const char* que;
        std::string pregunta;
    };
    // Each row breaks one rule. The long answer has 21 letters for 20 boxes; "x_r_s" disagrees
    // with "paris" at a letter that is not blank; "pares" has no blank to fill and differs from
    // the answer; "Paris" hides a capital P, which the keyboard cannot type.
    const Caso casos[] = {
        {"not an object", "5"},
        {"an answer past the 20 boxes",
         R"({"pregunta":"p","respuesta":"abcdefghijklmnopqrstu","respuestaMedia":"_____________________"})"},
        {"a shown answer of another length", R"({"pregunta":"p","respuesta":"paris","respuestaMedia":"p_r"})"},
        {"a shown answer that differs outside the blanks",
         R"({"pregunta":"p","respuesta":"paris","respuestaMedia":"x_r_s"})"},
        {"nothing to type, and different", R"({"pregunta":"p","respuesta":"paris","respuestaMedia":"pares"})"},
        {"a blank over a byte no key types", R"({"pregunta":"p","respuesta":"Paris","respuestaMedia":"_aris"})"},
        {"an answer as a number", R"({"pregunta":"p","respuesta":5,"respuestaMedia":"_"})"},
        {"a question text with a control character", "{\"pregunta\":\"a\\nb\",\"respuesta\":\"x\",\"respuestaMedia\":\"_\"}"},
        {"a question text past its limit",
         R"({"pregunta":")" + std::string(1025, 'q') + R"(","respuesta":"x","respuestaMedia":"_"})"},
    };
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Start and questions records go through the same treatment, so every row is sent as both
        // codes.
        for (int codigo : {2, 8}) {
            oido.clear();
            // The bad question sits between two good ones, so a receiver that dropped it, shifted
            // its neighbours or emptied the wrong one would be caught.
            const std::string json = R"({"preguntas":[)" + buena + "," + c.pregunta + "," + buena + "]}";
            ASSERT_TRUE(rival->raise(static_cast<std::uint8_t>(codigo),
                                     codigo == 2 ? Table{{4, json}, {9, 55}} : Table{{4, json}}));
            lbl->service();
            ASSERT_EQ(oidos(), (Oidos{codigo == 2 ? "onEmpezar(55)" : "onPreguntas"}));
            PartidaLive recibida;
            recibida.deserialize(ultimoJson.c_str());
            // Still three: dropping the bad question would move the last one from round 2 to round
            // 1 on this device only.
            ASSERT_EQ(recibida.countPreguntas(), 3);
            for (int i = 0; i < 3; ++i) {
                Pregunta* q = recibida.getPreguntas(i);
                ASSERT_NE(q, nullptr);
                EXPECT_EQ(std::string(q->getRespuesta()), i == 1 ? "" : "paris") << i;
                EXPECT_EQ(std::string(q->getRespuestaMedia()), i == 1 ? "" : "p_r_s") << i;
                EXPECT_EQ(std::string(q->getPregunta()), i == 1 ? "" : "Capital de Francia") << i;
                // An emptied question reports itself as not playable, which is what lets the board
                // pass over it.
                EXPECT_EQ(q->jugable(), i != 1) << i;
                q->release();
            }
        }
    }
}

// Calls the listener directly so that the sender's number can be chosen freely. The letter is a
// valid one, which leaves the sender as the only reason to drop it.
TEST_F(SesionTest, EventsFromAnyoneButTheOtherPlayerOfTheRoomAreDropped) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    const Value letra = Table{{4, "a"}};
    lbl->customEventAction(5, 9, letra);  // nobody of that number in the room
    lbl->customEventAction(2, 9, letra);  // the own number
    EXPECT_EQ(lbl->eventosDescartados(), 2);
    // A sender who has left the room for good.
    ASSERT_TRUE(rival->leave());
    // Lets this device learn that the rival has left. Whatever slots that fires are then
    // forgotten, as they are not under test here.
    lbl->service();
    oido.clear();
    lbl->customEventAction(1, 9, letra);
    EXPECT_EQ(lbl->eventosDescartados(), 3);
    // Not in a room at all.
    lbl->abandonRoom();
    // Completes the departure before the next event, so that the letter meets a session with no
    // room.
    lbl->service();
    oido.clear();
    lbl->customEventAction(1, 9, letra);
    EXPECT_EQ(lbl->eventosDescartados(), 4);
    EXPECT_TRUE(oidos().empty());
}

TEST_F(SesionTest, EmptyPayloadEventsIgnoreWhateverTheyCarry) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    // Codes 6 and 10 carry no data, so what comes with them is not examined: text in place of a
    // table, or a nested table, still fires the slot. Both events are handled in one tick, in the
    // order they were raised.
    ASSERT_TRUE(rival->raise(6, Value("basura")));
    ASSERT_TRUE(rival->raise(10, Table{{1, 2}, {4, Table{{1, "x"}}}}));
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onRejoin(1)", "onPonerPregunta"}));
}

// --- The checks on their own ---

TEST(EventosPartida, TextChecksRejectBrokenUtf8AndControlCharacters) {
    struct Caso {
        std::string s;
        bool valido;
    };
    // The refused byte strings each break one rule: C0 AF spells "/" in two bytes instead of one,
    // ED A0 80 would be U+D800, F4 90 80 80 would be U+110000, and C2 85 is the control character
    // U+0085.
    const Caso casos[] = {
        {"ana", true},           {"Ñandú", true},        {"\xe2\x82\xac", true},  // euro sign
        {"\xf0\x9f\x98\x80", true},                       // an emoji
        {"\xc3", false},         {"\xc0\xaf", false},    {"\xed\xa0\x80", false},  // truncated, overlong, surrogate
        {"\xf4\x90\x80\x80", false},                      // past U+10FFFF
        {"a\tb", false},         {"a\x7f", false},       {"\xc2\x85", false},      // C1 control
        {"a,b", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.s);
        // The arguments after the text are the least and greatest length, and whether a comma is
        // refused.
        EXPECT_EQ(EventosPartida::textoValido(c.s, 1, 64, true), c.valido);
    }
    // The same "a,b" that failed in the table passes once commas are allowed. The next two checks
    // step just outside the length range: 0 is below 1, and 65 is above 64.
    EXPECT_TRUE(EventosPartida::textoValido("a,b", 1, 64, false));
    EXPECT_FALSE(EventosPartida::textoValido("", 1, 64, false));
    EXPECT_FALSE(EventosPartida::textoValido(std::string(65, 'a'), 1, 64, false));
}

}  // namespace
