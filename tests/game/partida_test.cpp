// The match record: its JSON form, its lists and questions, and what it never carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bean_fixture.h"
#include "model/PartidaLive.h"
#include "model/Pregunta.h"
#include "services/BDLocal.h"
#include "support/scripted_server.h"

namespace {

// Checks how PartidaLive splits a match between a JSON document and five public members, the four
// comma-ended lists and numGanados. Reading a text moves those five out of the document into the
// members, and serialising writes them back after the other keys, followed by the version and the
// device id. The tests pin down the exact text and key order, the handling of missing, repeated,
// mistyped and broken input, and the absence of the session token. They also cover the question
// list, which lives inside the document and is handed out as separate objects.
class PartidaTest : public BeanTest {};

TEST_F(PartidaTest, ANewRecordHasExactlyThisJson) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "dev-3");
    // A token is stored on purpose: the exact text expected below has no place for it, while the
    // stored UID must appear as deviceID.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "secreto");
    PartidaLive p;
    EXPECT_EQ(p.serialize(),
              R"({"vidas1":3,"vidas2":3,"ganador":0,"contrarios":"","tachados":"","nombres":"","puntos_tachados":"",)"
              R"("numGanados":0,"version":"1","deviceID":"dev-3"})");
}

TEST_F(PartidaTest, ARecordReadBackFromItsOwnTextIsTheSame) {
    PartidaLive p;
    p.setNombre("Rival Ñ");
    p.setMiTurno(1);
    p.setMaster(1);
    p.setRonda(2);
    p.setIdFb("555");
    p.addPreguntas("¿Capital de Francia?", "PARIS", "_____");
    p.addPreguntas("¿2+2?", "CUATRO", "C_____");
    p.contrarios = "15,2087,";
    p.tachados = "3,7,";
    p.nombres = "ana,luis,";
    p.puntos_tachados = "0,9,";
    p.numGanados = 2;
    const std::string text = p.serialize();

    PartidaLive q;
    q.deserialize(text.c_str());
    EXPECT_EQ(q.contrarios, "15,2087,");
    EXPECT_EQ(q.tachados, "3,7,");
    EXPECT_EQ(q.nombres, "ana,luis,");
    EXPECT_EQ(q.puntos_tachados, "0,9,");
    EXPECT_EQ(q.numGanados, 2);
    EXPECT_STREQ(q.getNombre(), "Rival Ñ");
    EXPECT_EQ(q.getMiTurno(), 1);
    EXPECT_EQ(q.getMaster(), 1);
    EXPECT_EQ(q.getRonda(), 2);
    EXPECT_EQ(q.countPreguntas(), 2);
    for (const char* list : {"contrarios", "tachados", "nombres", "puntos_tachados", "numGanados"}) {
        EXPECT_FALSE(q.has(list)) << list << " lives in the members, not the document";
    }
    // Equality of the whole text also fixes the order of the keys. Those from the constructor come
    // first, then those of the setters in the order they were called, then the five members,
    // version and deviceID.
    EXPECT_EQ(q.serialize(), text);
    EXPECT_EQ(q.serialize(), text) << "serialising twice changes nothing";
    EXPECT_EQ(ScriptedServer::keysOf(text),
              (std::vector<std::string>{"vidas1", "vidas2", "ganador", "nombre", "miTurno", "master", "ronda", "idFB",
                                        "preguntas", "contrarios", "tachados", "nombres", "puntos_tachados",
                                        "numGanados", "version", "deviceID"}));
}

TEST_F(PartidaTest, DeserialisingReplacesTheDocumentAndMovesTheListsOut) {
    PartidaLive p;
    // idPartida arrives as the text "44" and must read as the number 44.
    p.deserialize(R"({"vidas1":2,"contrarios":"15,","numGanados":1,"idPartida":"44"})");
    EXPECT_EQ(p.getVidas1(), 2);
    EXPECT_EQ(p.getVidas2(), 0) << "the constructor's 3 is gone with the old document";
    EXPECT_FALSE(p.has("vidas2"));
    EXPECT_EQ(p.contrarios, "15,");
    EXPECT_EQ(p.numGanados, 1);
    EXPECT_EQ(p.getIdPartida(), 44);
    EXPECT_FALSE(p.has("contrarios"));
    EXPECT_FALSE(p.has("numGanados"));
    EXPECT_EQ(p.tachados, "") << "an absent list stays as it was";

    // Lists of the wrong type read as empty; the count follows the integer rule.
    p.tachados = "1,";
    // An array and a null both turn their lists into empty text, replacing the "1," set just
    // before, while numGanados accepts the text "3" as 3. contrarios is not in this input, so it
    // keeps the "15," from the first read.
    p.deserialize(R"({"tachados":[1,2],"nombres":null,"numGanados":"3"})");
    EXPECT_EQ(p.tachados, "");
    EXPECT_EQ(p.nombres, "");
    EXPECT_EQ(p.numGanados, 3);
    EXPECT_EQ(p.contrarios, "15,");
}

TEST_F(PartidaTest, TheLaddersMembersLeaveTheDocumentAndTheOthersKeepTheirOrder) {
    struct Caso {
        const char* texto;
        // Only members at the top level are taken out: the "contrarios" inside a question stays
        // where it is, and the record's own list keeps its earlier value.
        std::vector<std::string> quedan;  // the document's keys afterwards, in order
        const char* contrarios;
        int numGanados;
    };
    const Caso casos[] = {
        {R"({})", {}, "antes,", 7},
        {R"({"contrarios":"1,","numGanados":2})", {}, "1,", 2},
        {R"({"a":1,"contrarios":"1,","b":2,"tachados":"3,","c":3,"numGanados":4,"d":4})", {"a", "b", "c", "d"}, "1,",
         4},
        // Every member of a ladder name goes; the first one gives the value.
        {R"({"numGanados":5,"x":0,"numGanados":6,"contrarios":"8,","contrarios":"9,","y":0})", {"x", "y"}, "8,", 5},
        {R"({"vidas1":1,"preguntas":[{"contrarios":"dentro"}]})", {"vidas1", "preguntas"}, "antes,", 7},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        PartidaLive p;
        // Marks the members with values no input contains, so a row expecting "antes," and 7 shows
        // that an absent key changes nothing.
        p.contrarios = "antes,";
        p.numGanados = 7;
        p.deserialize(c.texto);
        // The loop over the members needs a document that was parsed as an object, so a failed
        // parse has to end the test here.
        ASSERT_FALSE(p.parseFallido());
        std::vector<std::string> claves;
        for (auto it = p.documento.MemberBegin(); it != p.documento.MemberEnd(); ++it) {
            claves.emplace_back(it->name.GetString());
        }
        EXPECT_EQ(claves, c.quedan);
        EXPECT_EQ(p.contrarios, c.contrarios);
        EXPECT_EQ(p.numGanados, c.numGanados);
    }
}

TEST_F(PartidaTest, AnUnreadableTextLeavesTheRecordAsItWas) {
    PartidaLive p;
    p.contrarios = "4,";
    p.numGanados = 1;
    p.setRonda(5);
    // The first text breaks off only after a complete "contrarios" entry. Its "9," must not reach
    // the member, so nothing may be taken over until the whole text has parsed.
    for (const char* bad : {"{\"contrarios\":\"9,\"", "[", "", "{\"a\":}"}) {
        SCOPED_TRACE(bad);
        p.deserialize(bad);
        EXPECT_TRUE(p.parseFallido());
        EXPECT_EQ(p.contrarios, "4,");
        EXPECT_EQ(p.numGanados, 1);
        EXPECT_EQ(p.getRonda(), 5);
        EXPECT_EQ(p.getVidas1(), 3);
    }
    // A text that parses but is not an object: the document is replaced, the lists stay.
    p.deserialize("[1,2,3]");
    EXPECT_FALSE(p.parseFallido());
    EXPECT_EQ(p.contrarios, "4,");
    EXPECT_EQ(p.countPreguntas(), 0);
    EXPECT_EQ(p.getVidas1(), 0);
    // Serialising turns the array document back into an object. It holds only the members, version
    // and deviceID, since the constructor's vidas1, vidas2 and ganador went with the old document.
    const std::string text = p.serialize();
    EXPECT_EQ(text, R"({"contrarios":"4,","tachados":"","nombres":"","puntos_tachados":"","numGanados":1,)"
                    R"("version":"1","deviceID":""})");
}

TEST_F(PartidaTest, QuestionsAreHandedOutAsCopiesAndOnlyInsideTheList) {
    PartidaLive p;
    EXPECT_EQ(p.countPreguntas(), 0);
    EXPECT_EQ(p.getPreguntas(0), nullptr);
    p.addPreguntas("q1", "r1", "_1");
    EXPECT_EQ(p.countPreguntas(), 1);
    // Null arguments are stored as empty text and the question still counts, which makes index 1
    // valid below.
    p.addPreguntas(nullptr, "r2", nullptr);

    Pregunta* q = p.getPreguntas(1);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->getPregunta(), "");
    EXPECT_STREQ(q->getRespuesta(), "r2");
    p.setRonda(1);  // the record changes; the copy does not
    EXPECT_STREQ(q->getRespuesta(), "r2");
    // The caller owns what getPreguntas returns and must release it once.
    q->release();

    // With two questions only 0 and 1 are valid; -1, 2 (one past the end) and 1000 must give null,
    // not a question with empty texts.
    for (int i : {-1, 2, 1000}) EXPECT_EQ(p.getPreguntas(i), nullptr) << i;

    // Elements of the wrong type give empty texts; keys in another order are found.
    PartidaLive raro;
    // The element 5 is not an object but still counts as a question, so the count is 2 and index 0
    // returns an object with empty texts, not null.
    raro.deserialize(R"({"preguntas":[5,{"respuestaMedia":"__","pregunta":7,"respuesta":"SI"}]})");
    ASSERT_EQ(raro.countPreguntas(), 2);
    Pregunta* a = raro.getPreguntas(0);
    Pregunta* b = raro.getPreguntas(1);
    EXPECT_STREQ(a->getPregunta(), "");
    EXPECT_STREQ(b->getPregunta(), "");
    EXPECT_STREQ(b->getRespuesta(), "SI");
    EXPECT_STREQ(b->getRespuestaMedia(), "__");
    a->release();
    b->release();

    // A "preguntas" that is not a list counts 0 and becomes one at the next append.
    PartidaLive roto;
    roto.deserialize(R"({"preguntas":"muchas"})");
    EXPECT_EQ(roto.countPreguntas(), 0);
    // The text "muchas" is discarded when the list is created, so the count afterwards is 1.
    roto.addPreguntas("q", "r", "_");
    EXPECT_EQ(roto.countPreguntas(), 1);
}

TEST_F(PartidaTest, TheRecordsJsonNeverCarriesTheSessionToken) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "mi-sesion");
    PartidaLive p;
    p.deserialize(R"({"correcto":"true","newToken":"nuevo","token":"viejo","idPartida":3})");
    const std::string text = p.serialize();
    EXPECT_EQ(text.find("token"), std::string::npos) << text;
    // The search is case-sensitive: "newToken" does not contain "token" in lower case, so it needs
    // this second check.
    EXPECT_EQ(text.find("Token"), std::string::npos) << text;
    EXPECT_EQ(text.find("mi-sesion"), std::string::npos) << text;
    // Reading a record must not change the session either: neither "nuevo" nor "viejo" may replace
    // the stored token.
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "mi-sesion");
}

TEST_F(PartidaTest, LadderListsGrowPastAnyFixedSize) {
    PartidaLive p;
    // Each entry takes seven characters, six digits and a comma, so the list reaches 14000
    // characters and ends in "101999,".
    for (int i = 0; i < 2000; ++i) p.contrarios += std::to_string(100000 + i) + ",";
    p.nombres = std::string(5000, 'n') + ",";
    ASSERT_GT(p.contrarios.size(), 512u);
    const std::string text = p.serialize();
    PartidaLive q;
    q.deserialize(text.c_str());
    EXPECT_EQ(q.contrarios, p.contrarios);
    EXPECT_EQ(q.nombres, p.nombres);
    q.contrarios += "7,";
    // The last nine characters are the seven of "101999," and the two of "7,", which shows that a
    // list read back can still be appended to.
    EXPECT_EQ(q.contrarios.substr(q.contrarios.size() - 9), "101999,7,");
}

TEST_F(PartidaTest, RoundTripOfNastyRecordsIsStable) {
    const std::vector<std::string> inputs = {
        R"({"contrarios":5,"tachados":{"a":1},"nombres":"\u0000x","numGanados":9999999999})",
        R"({"numGanados":"abc","numGanados":2,"contrarios":"1,","contrarios":"2,"})",
        R"({"preguntas":[{"pregunta":"\ud83d\ude00","respuesta":"","respuestaMedia":null},[],7]})",
        R"({"version":"x","deviceID":5,"token":"t","newToken":"n","vidas1":"3"})",
        R"([])",
        R"("texto")",
        R"({broken)",
        "{\"nombres\":\"" + std::string(70000, 'z') + "\"}",
    };
    // The input itself need not survive, as keys may be dropped or values converted on the first
    // pass. What must hold is that the text written after that pass comes back unchanged from a
    // second one. For the broken text, the first output is simply that of a new record.
    for (const auto& in : inputs) {
        // Cuts the label to 80 characters, as one of the inputs holds 70000 letters and would
        // flood a failure message.
        SCOPED_TRACE(in.substr(0, 80));
        PartidaLive first;
        first.deserialize(in.c_str());
        const std::string w1 = first.serialize();
        PartidaLive second;
        second.deserialize(w1.c_str());
        const std::string w2 = second.serialize();
        EXPECT_EQ(w1, w2);
        EXPECT_EQ(first.contrarios, second.contrarios);
        EXPECT_EQ(first.numGanados, second.numGanados);
        EXPECT_EQ(w1.find("\"token\""), std::string::npos);
    }
}

}  // namespace
