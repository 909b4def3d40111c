// The question banks and the question requests: every answer fits the game's board and
// keyboard, each match goes through the bank in an order of its own, "peticion" gives the
// next batch (the same one again when re-sent), and the language picks the bank.
#include <set>

#include "gameserver/handlers.h"
#include "gameserver/messages.h"
#include "gameserver/questions.h"
#include "gameserver/schema.h"
#include "server_fixture.h"

using namespace gameserver;

namespace {

// A file that fails to load stops the test at once with the loader's own error text, since the
// checks below would have no questions to look at. The loops then apply the rules again to the
// real data through the public functions, so these checks do not depend on the loader having
// enforced them.
TEST(ServerQuestionBank, BothBanksLoadAndEveryAnswerFitsTheBoard) {
    for (const char* language : {"es", "en"}) {
        QuestionBank bank;
        std::string error;
        ASSERT_TRUE(QuestionBank::load(std::string(VORLINDO_SERVER_QUESTIONS) + "/" + language + ".tsv", bank, error))
            << error;
        // Enough for many batches without a repeat.
        EXPECT_GE(bank.size(), 20 * matches::BATCH_SIZE) << language;
        // A question passes when its answer obeys the answer rules, its shown text is exactly what
        // shownFor works out from that answer, and at least one '_' is left in it. Without a blank
        // the player would have nothing to type.
        for (std::size_t i = 0; i < bank.size(); ++i) {
            const Question& q = bank.at(i);
            std::string why;
            EXPECT_TRUE(QuestionBank::validAnswer(q.answer, why)) << q.text << ": " << why;
            EXPECT_EQ(q.shown, QuestionBank::shownFor(q.answer)) << q.text;
            EXPECT_NE(q.shown.find('_'), std::string::npos) << q.text;
        }
    }
}

// Letters and digits become '_' one for one, while spaces, hyphens, apostrophes and full stops
// stay where they are, so the shown text is as long as the answer. "saint-exupery" gives five
// blanks, the hyphen and seven blanks. "h2o" gives three, because the digit is typed as well.
TEST(ServerQuestionBank, ShowsEveryTypedCharacterAsABlankAndTheRestAsItIs) {
    const std::pair<const char*, const char*> cases[] = {
        {"madrid", "______"},          {"buenos aires", "______ _____"}, {"h2o", "___"},
        {"1492", "____"},              {"saint-exupery", "_____-_______"}, {"o'neill", "_'_____"},
        {"st. louis", "__. _____"},    {"ciudad de guatemala", "______ __ _________"},
    };
    for (const auto& [answer, shown] : cases) EXPECT_EQ(QuestionBank::shownFor(answer), shown) << answer;
}

// The expected error is looked for as a piece of the real one. A case can therefore pin the file
// name and line number, as "b.tsv:2:" does, or only the words that tell which rule was broken.
TEST(ServerQuestionBank, ALineThatBreaksTheRulesRefusesTheWholeFileNamingTheLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"two fields", "# c\nPregunta\trespuesta\n", "b.tsv:2: a question line has three fields"},
        {"four fields", "P\ta\t_\textra\n", "three fields"},
        {"shown wrong", "P\tmadrid\tm_____\n", "must be \"______\""},
        {"upper case", "P\tMadrid\t______\n", "lower case"},
        {"a letter the keyboard lacks", "P\tespa\xc3\xb1" "a\t____\xc3\xb1_\n", "printable ASCII"},
        {"longer than the boxes", "P\t" + std::string(21, 'a') + "\t" + std::string(21, '_') + "\n", "1 to 20 bytes"},
        {"starts with a space", "P\t ab\t __\n", "start and end"},
        {"nothing to type", "P\t...\t...\n", "start and end"},
        {"empty question", "\tab\t__\n", "the question must be"},
        {"the same question twice", "P\tab\t__\nQ\tcd\t__\nP\tef\t__\n", "b.tsv:3: the question comes twice"},
        {"no questions", "# only a comment\n\n", "no questions"},
    };
    // A new bank and error for each case keep one refusal from leaking into the next: an error
    // text left over from an earlier case could otherwise satisfy the search.
    for (const Case& c : cases) {
        QuestionBank bank;
        std::string error;
        EXPECT_FALSE(QuestionBank::parse(c.text, "b.tsv", bank, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    // The counterpart that must be accepted: CRLF line ends, a comment, an empty line, a space
    // inside an answer and a last line without a line end. Two questions come out, in file order,
    // and no '\r' stays on the end of a field.
    QuestionBank bank;
    std::string error;
    ASSERT_TRUE(QuestionBank::parse("# c\r\n\r\nP\tab cd\t__ __\r\nQ\t7\t_", "b.tsv", bank, error)) << error;
    EXPECT_EQ(bank.size(), 2u);
    EXPECT_EQ(bank.at(0).answer, "ab cd");
}

// 25 questions and batches of 10 do not divide evenly, so batches 0 and 1 use 20 and batch 2 has
// to cross the end of the bank. That crossing is where a repeat or a skipped question would show.
TEST(ServerQuestionBank, BatchesOfOneSeedGoThroughTheBankBeforeRepeating) {
    std::string text;
    // Each question needs its own text, because the parser refuses one that comes twice. The shown
    // text is computed since its length changes: "a7" needs "__" and "a12" needs "___".
    for (int i = 0; i < 25; ++i) text += "Q" + std::to_string(i) + "\ta" + std::to_string(i) + "\t" +
                                         QuestionBank::shownFor("a" + std::to_string(i)) + "\n";
    QuestionBank bank;
    std::string error;
    ASSERT_TRUE(QuestionBank::parse(text, "t", bank, error)) << error;
    // Questions are told apart by their address in the bank, so the bank must stay alive and
    // unchanged while the set is in use. insert reports false in second when the address was
    // already there, which is how a repeat is noticed.
    std::set<const Question*> seen;
    for (int b = 0; b < 2; ++b)
        for (const Question* q : bank.batch(42, b, 10)) EXPECT_TRUE(seen.insert(q).second) << "repeat in batch " << b;
    // The third batch uses the last five, then starts the bank again.
    auto third = bank.batch(42, 2, 10);
    // Only the first five of the third batch are added, because 25 - 20 = 5 questions are still
    // unseen. The sixth would be a question from an earlier batch and its insert would fail.
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(seen.insert(third[k]).second);
    EXPECT_EQ(seen.size(), 25u);
    // The same seed and batch number must give the same questions in the same order, which is what
    // lets a re-sent request be answered again without change. The next check shows that the seed
    // really changes the order.
    EXPECT_EQ(bank.batch(42, 1, 10), bank.batch(42, 1, 10));
    EXPECT_NE(bank.batch(42, 0, 10), bank.batch(43, 0, 10));
}

class ServerQuestions : public ServerTest {
protected:
    // Gives the question texts in the order they were sent. A reply with no "preguntas" array
    // gives an empty list, so a refused request shows up as a wrong size in the caller. The
    // entries themselves must hold a "pregunta" text, since rapidjson asserts on a missing member.
    std::vector<std::string> questionsOf(const Reply& r) {
        std::vector<std::string> out;
        const rapidjson::Value* list = r.member("preguntas");
        if (!list || !list->IsArray()) return out;
        for (const auto& q : list->GetArray()) out.push_back(q["pregunta"].GetString());
        return out;
    }
    // Reads the texts from the running service's own bank, so a test compares a reply with the
    // questions that service can draw from. A set is enough because only membership is asked.
    std::set<std::string> bankTexts(const char* language) {
        std::set<std::string> s;
        const QuestionBank& b = service->banks().at(language);
        for (std::size_t i = 0; i < b.size(); ++i) s.insert(b.at(i).text);
        return s;
    }
    // A refill as the boards send it: own id, the opponent's, language, batch.
    Reply refill(const Player& p, std::int64_t opponent, const char* language, int batch) {
        return call("dame_pregunta",
                    {{"idUsuario", p.id}, {"idJugador2", opponent}, {"idioma", language}, {"peticion", batch}},
                    p.token);
    }
};

// The token is the player's although "idUsuario" names the bot, so the request has to be accepted
// through "idJugador2". The reply then repeats the bot's id and nickname and the lives that were
// sent.
TEST_F(ServerQuestions, ABotDuelGetsItsMatchAndBatchesThatFollowEachOther) {
    Player ana = guest();
    const schema::Bot bot = schema::BOTS[4];
    // The bot duel's first request: the bot as "idUsuario", the player as "idJugador2".
    Reply first = call("dame_pregunta",
                       {{"idJugador2", ana.id}, {"idUsuario", bot.id}, {"nombre", bot.nickname}, {"idioma", "es"},
                        {"peticion", 0}, {"vidas1", 3}},
                       ana.token);
    ASSERT_TRUE(first.ok()) << first.body;
    EXPECT_GT(first.integer("idPartida"), 0);
    EXPECT_EQ(first.integer("idUsuario"), bot.id);
    EXPECT_EQ(first.text("nombre"), bot.nickname);
    EXPECT_EQ(first.integer("vidas1"), 3);
    EXPECT_EQ(first.text("idioma"), "es");
    const auto batch0 = questionsOf(first);
    ASSERT_EQ(batch0.size(), matches::BATCH_SIZE);
    const auto spanish = bankTexts("es");
    // The reply carries both the answer and its shown form. Recomputing one from the other proves
    // that they belong to the same question.
    for (const auto& q : first.member("preguntas")->GetArray()) {
        EXPECT_TRUE(spanish.count(q["pregunta"].GetString()));
        EXPECT_EQ(QuestionBank::shownFor(q["respuesta"].GetString()), q["respuestaMedia"].GetString());
    }

    // The refill names the two the other way round, player first and bot second. It must still
    // find the match opened above, so a match cannot depend on which of the pair is "idUsuario".
    Reply second = refill(ana, bot.id, "es", 1);
    ASSERT_TRUE(second.ok()) << second.body;
    EXPECT_EQ(second.integer("idPartida"), first.integer("idPartida"));
    const auto batch1 = questionsOf(second);
    // If the batches shared a question, or one repeated within itself, the union would be smaller
    // than two full batches. The single size check therefore covers repeats inside a batch,
    // repeats across batches and a short second batch.
    std::set<std::string> both(batch0.begin(), batch0.end());
    both.insert(batch1.begin(), batch1.end());
    EXPECT_EQ(both.size(), 2 * matches::BATCH_SIZE) << "a refill repeated a question";
    EXPECT_EQ(questionsOf(refill(ana, bot.id, "es", 1)), batch1) << "a re-sent refill changed";

    // A new duel starts a new match in its own order.
    Reply next = call("dame_pregunta",
                      {{"idJugador2", ana.id}, {"idUsuario", bot.id}, {"nombre", bot.nickname}, {"idioma", "es"},
                       {"peticion", 0}, {"vidas1", 3}},
                      ana.token);
    // Batch 0 opens a new match with a higher id even though the pair and the language are the
    // same. From then on a refill for batch 1 belongs to the newest match, not to the first.
    EXPECT_GT(next.integer("idPartida"), first.integer("idPartida"));
    EXPECT_EQ(refill(ana, bot.id, "es", 1).integer("idPartida"), next.integer("idPartida"));
}

TEST_F(ServerQuestions, BothPlayersOfALiveDuelRefillTheSameMatch) {
    Player owner = guest();
    Player joiner = guest();
    // The room owner asks for the joiner ("idUsuario") against itself ("idJugador2").
    Reply first = call("dame_pregunta",
                       {{"idUsuario", joiner.id}, {"idJugador2", owner.id}, {"nombre", joiner.name}, {"idFB", ""},
                        {"peticion", 0}, {"vidas1", 3}, {"idioma", "en"}},
                       owner.token);
    ASSERT_TRUE(first.ok()) << first.body;
    EXPECT_EQ(first.integer("idUsuario"), joiner.id);
    EXPECT_EQ(first.text("nombre"), joiner.name);
    const auto english = bankTexts("en");
    for (const auto& q : questionsOf(first)) EXPECT_TRUE(english.count(q)) << q;

    // Each player sends its own id as "idUsuario" with its own token. Both must get the same match
    // id and the same questions in the same order, or the two boards would drift apart.
    Reply byJoiner = refill(joiner, owner.id, "en", 1);
    Reply byOwner = refill(owner, joiner.id, "en", 1);
    ASSERT_TRUE(byJoiner.ok() && byOwner.ok());
    EXPECT_EQ(byJoiner.integer("idPartida"), first.integer("idPartida"));
    EXPECT_EQ(questionsOf(byJoiner), questionsOf(byOwner));
    // The other language is another match.
    EXPECT_NE(refill(owner, joiner.id, "es", 1).integer("idPartida"), first.integer("idPartida"));
}

TEST_F(ServerQuestions, AQuestionRequestIsRefusedForOthersAndForUnknownLanguages) {
    Player a = guest();
    Player b = guest();
    Player c = guest();
    struct Case {
        const char* what;
        std::vector<Field> fields;
        const char* mensaje;
    };
    // All four requests carry a's token. The first names only b and c, so the token fits neither
    // player and the answer is OLD_TOKEN. The other three do name a, and are refused for what they
    // ask instead.
    const Case cases[] = {
        {"neither player", {{"idUsuario", b.id}, {"idJugador2", c.id}, {"idioma", "es"}, {"peticion", 0}},
         messages::OLD_TOKEN},
        {"against oneself", {{"idUsuario", a.id}, {"idJugador2", a.id}, {"idioma", "es"}, {"peticion", 0}},
         messages::UNKNOWN_REQUEST},
        {"no such language", {{"idUsuario", a.id}, {"idJugador2", b.id}, {"idioma", "fr"}, {"peticion", 0}},
         messages::UNKNOWN_REQUEST},
        {"empty language", {{"idUsuario", a.id}, {"idJugador2", b.id}, {"idioma", ""}, {"peticion", 0}},
         messages::UNKNOWN_REQUEST},
    };
    for (const Case& k : cases) {
        Reply r = send(requestBody("dame_pregunta", k.fields, a.token));
        EXPECT_EQ(r.mensaje(), k.mensaje) << k.what << ": " << r.body;
    }
    // A refused request must leave no match behind. Creating the guests adds no row here, so the
    // count has to be exactly 0. count(*) yields a row even for an empty table, so there is a
    // value to dereference.
    EXPECT_EQ(service->store().read([](Db& db) { return *db.queryInt("SELECT count(*) FROM partidas"); }), 0);
}

TEST_F(ServerQuestions, ASoloRunGetsItsLivesAndItsOwnBatches) {
    Player a = guest();
    Player b = guest();
    // Puts the player's own id in front of the given fields and signs with that player's token, so
    // the calls below differ only in lives, language and batch.
    auto solo = [&](const Player& p, std::vector<Field> extra) {
        std::vector<Field> f = {{"idUsuario", p.id}};
        f.insert(f.end(), extra.begin(), extra.end());
        return send(requestBody("dame_pregunta_solo", f, p.token));
    };
    Reply first = solo(a, {{"vidas1", 3}, {"idioma", "es"}, {"peticion", 0}});
    ASSERT_TRUE(first.ok()) << first.body;
    EXPECT_EQ(first.integer("vidas1"), 3);
    EXPECT_EQ(questionsOf(first).size(), matches::BATCH_SIZE);
    EXPECT_EQ(solo(a, {{"vidas1", 1}, {"idioma", "es"}, {"peticion", 0}}).integer("vidas1"), 1);
    // The third start by the same player, after one with 3 lives and one with 1. The refill below
    // must join this latest run, so it is compared with this reply and not with the first one.
    Reply run = solo(a, {{"vidas1", 3}, {"idioma", "es"}, {"peticion", 0}});
    // The solo board's refill: own id, language, next batch.
    Reply more = solo(a, {{"idioma", "es"}, {"peticion", 1}});
    ASSERT_TRUE(more.ok());
    EXPECT_EQ(more.integer("idPartida"), run.integer("idPartida"));
    // Both batches go through one set, so a question repeated inside a batch fails as surely as
    // one shared between the two.
    std::set<std::string> seen;
    for (const auto& q : questionsOf(run)) seen.insert(q);
    for (const auto& q : questionsOf(more)) EXPECT_TRUE(seen.insert(q).second) << "repeated " << q;
    // Another player's refill never continues this run.
    EXPECT_NE(solo(b, {{"idioma", "es"}, {"peticion", 1}}).integer("idPartida"), run.integer("idPartida"));
}

}  // namespace
