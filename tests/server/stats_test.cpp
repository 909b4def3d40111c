// Statistics, achievements and rankings read the same totals: what an upload adds shows
// at once in the player's totals, the achievements and every ranking.
#include "gameserver/achievements.h"
#include "gameserver/handlers.h"
#include "gameserver/messages.h"
#include "gameserver/schema.h"
#include "server_fixture.h"

using namespace gameserver;

namespace {

// The helpers send the game's own actions, so a check here sees the answer the game would get. A
// test goes to the store directly only to set a total it needs as a starting point.
class ServerStats : public ServerTest {
protected:
    // The id asked about and the owner of the token may differ, so one player can read another's
    // totals with its own session.
    Reply totals(const Player& asker, std::int64_t of) {
        return call("obtener_estadis_totales", {{"idUsuario", of}}, asker.token);
    }
    Reply ranking(const char* action, const Player& p) { return call(action, {{"idUsuario", p.id}}, p.token); }
    // An element that is not a text becomes "?", so a value of the wrong type shows up as a
    // mismatch at its place instead of shortening the list. An absent key or a value that is no
    // array gives an empty list.
    static std::vector<std::string> texts(const Reply& r, const char* key) {
        std::vector<std::string> out;
        const rapidjson::Value* v = r.member(key);
        if (v && v->IsArray())
            for (const auto& e : v->GetArray()) out.push_back(e.IsString() ? e.GetString() : "?");
        return out;
    }
};

// Three uploads are summed key by key: points 500 + 5000 = 5500, wrong answers 2 + 1 = 3, duels
// won 1 + 1 = 2. The 4 right answers are sent once and must survive the two uploads that leave
// them out.
TEST_F(ServerStats, UploadsAddToTheTotalsAndCountersNotSentStay) {
    Player p = guest();
    // "idContrario" travels with the counters but is not among the totals compared below.
    upload(p, {{"duelosGanados", 1}, {"puntos", 500}, {"preguntasAcertadas", 4}, {"preguntasFalladas", 2},
               {"idContrario", 3}});
    upload(p, {{"duelosPerdidos", 1}, {"preguntasFalladas", 1}});
    upload(p, {{"duelosGanados", 1}, {"partidas10", 1}, {"puntos", 5000}});
    Reply t = totals(p, p.id);
    ASSERT_TRUE(t.ok()) << t.body;
    const std::pair<const char*, std::int64_t> expected[] = {
        {"duelosGanados", 2}, {"duelosPerdidos", 1},     {"partidas10", 1},
        {"puntos", 5500},     {"preguntasAcertadas", 4}, {"preguntasFalladas", 3}};
    for (const auto& [key, value] : expected) EXPECT_EQ(t.integer(key), value) << key;
    // A friend's totals read the same way; an unknown player's are refused.
    Player friendOf = guest();
    EXPECT_EQ(totals(friendOf, p.id).integer("puntos"), 5500);
    EXPECT_EQ(totals(friendOf, 999999).mensaje(), messages::NO_SUCH_USER);
}

TEST_F(ServerStats, ASoloRunKeepsItsLastAndBestResults) {
    Player p = guest();
    // Pairs of the hits sent and the best expected afterwards. The run of 3 lowers the last result
    // but not the best (7), and the run of 0 is still a run: the last result becomes 0 while the
    // best stays 12.
    const std::pair<int, int> runs[] = {{7, 7}, {3, 7}, {12, 12}, {0, 12}};
    for (const auto& [hits, best] : runs) {
        Reply r = call("mandar_estaditicas", {{"idUsuario", p.id}, {"preguntasAcertadasSolo", hits}}, p.token);
        ASSERT_TRUE(r.ok()) << r.body;
        // The upload's own answer and a later read of the totals must agree, so both are checked
        // after each run.
        EXPECT_EQ(r.integer("ultimaPreguntasAcertadasSolo"), hits);
        EXPECT_EQ(r.integer("maxPreguntasAcertadasSolo"), best);
        Reply t = totals(p, p.id);
        EXPECT_EQ(t.integer("ultimaPreguntasAcertadasSolo"), hits);
        EXPECT_EQ(t.integer("maxPreguntasAcertadasSolo"), best);
    }
    // A duel's upload leaves the solo results alone.
    upload(p, {{"preguntasFalladas", 1}});
    EXPECT_EQ(totals(p, p.id).integer("ultimaPreguntasAcertadasSolo"), 0);
    EXPECT_EQ(totals(p, p.id).integer("maxPreguntasAcertadasSolo"), 12);
}

TEST_F(ServerStats, AnUploadNamesTheAchievementsItEarnedOnce) {
    struct Case {
        const char* what;
        std::vector<Field> before;  // the totals before
        std::vector<Field> upload;
        const char* logros;
    };
    const Case cases[] = {
        {"first duel won", {}, {{"duelosGanados", 1}}, "logro_1_duelo,"},
        {"a lost duel earns nothing", {}, {{"duelosPerdidos", 1}}, ""},
        {"the tenth duel", {{"duelosGanados", 9}}, {{"duelosGanados", 1}}, "logro_10_duelo,"},
        {"past the tenth", {{"duelosGanados", 10}}, {{"duelosGanados", 1}}, ""},
        {"points and a duel at once", {{"puntos", 900}}, {{"duelosGanados", 1}, {"puntos", 500}},
         "logro_1_duelo,logro_1000_puntos,"},
        {"a ladder won with its prize",
         {{"partidas10", 0}},
         {{"duelosGanados", 1}, {"partidas10", 1}, {"puntos", 5000}},
         "logro_1_duelo,logro_1_partida,logro_1000_puntos,"},
    };
    for (const Case& c : cases) {
        Player p = guest();
        addToTotals(p, c.before);
        std::vector<Field> f = {{"idUsuario", p.id}};
        f.insert(f.end(), c.upload.begin(), c.upload.end());
        Reply r = send(requestBody("mandar_estaditicas", f, p.token));
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.body;
        EXPECT_EQ(r.text("logros"), c.logros) << c.what;
    }
}

TEST_F(ServerStats, TheAchievementFlagsFollowTheTotals) {
    Player p = guest();
    addToTotals(p, {{"duelosGanados", 50}, {"partidas10", 10}, {"puntos", 100000}});
    Reply r = call("obtener_logros", {{"idUsuario", p.id}}, p.token);
    ASSERT_TRUE(r.ok()) << r.body;
    for (const Achievement& a : ACHIEVEMENTS) {
        const rapidjson::Value* v = r.member(a.flagKey);
        ASSERT_TRUE(v && v->IsBool()) << a.flagKey;
        const std::int64_t value = a.kind == Achievement::Kind::Duels     ? 50
                                   : a.kind == Achievement::Kind::Ladders ? 10
                                                                          : 100000;
        EXPECT_EQ(v->GetBool(), value >= a.threshold) << a.flagKey;
    }
}

TEST_F(ServerStats, AnUploadThatWouldOverflowATotalIsRefusedWhole) {
    Player p = guest();
    // Puts the points 10 below the limit, so the upload of 11 goes over by exactly one.
    service->store().write([&](Db& db) {
        db.exec("UPDATE estadisticas SET puntos = ? WHERE usuario = ?", limits::MAX_TOTAL - 10, p.id);
    });
    Reply r = call("mandar_estaditicas", {{"idUsuario", p.id}, {"duelosGanados", 1}, {"puntos", 11}}, p.token);
    EXPECT_EQ(r.mensaje(), messages::UNKNOWN_REQUEST);
    Reply t = totals(p, p.id);
    // The duel alone would have fitted. It must stay at 0 because an upload is applied as a whole
    // or not at all.
    EXPECT_EQ(t.integer("duelosGanados"), 0);
    EXPECT_EQ(t.integer("puntos"), limits::MAX_TOTAL - 10);
}

TEST_F(ServerStats, EveryRankingOrdersThePlayersByItsTotal) {
    Player ana = user("Ana", "x");
    Player ben = user("Ben", "x");
    Player cid = user("Cid", "x");
    Player dan = user("Dan", "x");  // plays nothing
    addToTotals(ana, {{"duelosGanados", 12}, {"duelosPerdidos", 8}, {"partidas10", 1}, {"puntos", 900},
                 {"preguntasAcertadas", 40}, {"preguntasAcertadasSolo", 5}});
    addToTotals(ben, {{"duelosGanados", 3}, {"duelosPerdidos", 7}, {"puntos", 17002}, {"preguntasAcertadas", 41},
                 {"preguntasAcertadasSolo", 9}});
    addToTotals(cid, {{"duelosGanados", 12}, {"duelosPerdidos", 0}, {"partidas10", 2}, {"puntos", 50}});
    struct Case {
        const char* action;
        std::vector<std::string> names, values;
        std::int64_t danPosition, total;
    };
    const Case cases[] = {
        // Ties go to the older account.
        {"obtener_estadis_top_ganadas", {"Ana", "Cid", "Ben"}, {"12", "12", "3"}, 0, 3},
        {"obtener_estadis_top_partidas", {"Cid", "Ana"}, {"2", "1"}, 0, 2},
        {"obtener_estadis_top_paneles", {"Ben", "Ana"}, {"41", "40"}, 0, 2},
        {"obtener_estadis_top_puntos", {"Ben", "Ana", "Cid"}, {"17002", "900", "50"}, 0, 3},
        // The share of duels won needs ten duels: Cid has 12 of 12, Ana 12 of 20, Ben 3 of 10.
        {"obtener_estadis_top_porcentaje", {"Cid", "Ana", "Ben"}, {"100", "60", "30"}, 0, 3},
        {"obtener_estadis_top_solo", {"Ben", "Ana"}, {"9", "5"}, 0, 2},
    };
    for (const Case& c : cases) {
        Reply r = ranking(c.action, dan);
        ASSERT_TRUE(r.ok()) << c.action << ": " << r.body;
        EXPECT_EQ(texts(r, "listaNombres"), c.names) << c.action;
        EXPECT_EQ(texts(r, "listaNumPartidasGanadas"), c.values) << c.action;
        EXPECT_EQ(r.integer("posicionUsuario"), c.danPosition) << c.action;
        EXPECT_EQ(r.integer("totalUsu"), c.total) << c.action;
        // Each ranked player's own position is its row.
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const Player& p = c.names[i] == "Ana" ? ana : c.names[i] == "Ben" ? ben : cid;
            EXPECT_EQ(ranking(c.action, p).integer("posicionUsuario"), static_cast<std::int64_t>(i + 1))
                << c.action << " " << c.names[i];
        }
    }
}

TEST_F(ServerStats, AnUploadShowsAtOnceInTheRankings) {
    Player ana = guest();
    Player ben = guest();
    upload(ana, {{"duelosGanados", 1}, {"puntos", 500}});
    // This read comes before Ben has points. A ranking held over from it would still place him at
    // 0 after his upload.
    EXPECT_EQ(ranking("obtener_estadis_top_puntos", ben).integer("posicionUsuario"), 0);
    upload(ben, {{"duelosGanados", 1}, {"puntos", 1000}});
    Reply r = ranking("obtener_estadis_top_puntos", ben);
    EXPECT_EQ(r.integer("posicionUsuario"), 1);
    EXPECT_EQ(texts(r, "listaNumPartidasGanadas"), (std::vector<std::string>{"1000", "500"}));
    EXPECT_EQ(ranking("obtener_estadis_top_puntos", ana).integer("posicionUsuario"), 2);
}

TEST_F(ServerStats, BotsAndRowsBeyondTheTopStayOutOfTheRankings) {
    // A bot's totals never rank, whatever they hold.
    service->store().write([](Db& db) { db.exec("UPDATE estadisticas SET puntos = 99999 WHERE usuario = 1"); });
    std::vector<Player> players;
    // Points rise with the order of creation, from 100 upwards, so the last guest leads and the
    // first one is last. Three players more than the list can show are ranked.
    for (int i = 0; i < limits::RANKING_ROWS + 3; ++i) {
        players.push_back(guest());
        upload(players.back(), {{"puntos", 100 + i}});
    }
    Reply r = ranking("obtener_estadis_top_puntos", players.front());
    const auto names = texts(r, "listaNombres");
    ASSERT_EQ(names.size(), static_cast<std::size_t>(limits::RANKING_ROWS));
    EXPECT_EQ(names.front(), players.back().name);
    for (const auto& n : names) EXPECT_NE(n, schema::BOTS[0].nickname);
    EXPECT_EQ(r.integer("totalUsu"), limits::RANKING_ROWS + 3);
    // The asker has the fewest points and falls outside the rows listed, yet still gets its true
    // position.
    EXPECT_EQ(r.integer("posicionUsuario"), limits::RANKING_ROWS + 3);
}

TEST_F(ServerStats, TheFriendsRankingShowsThePlayerAndItsFriendsWonAndLost) {
    Player me = user("Yoli", "x");
    Player f1 = user("Uno1", "x");
    Player f2 = user("Dos2", "x");
    Player stranger = user("Otro", "x");
    for (const Player* f : {&f1, &f2})
        ASSERT_TRUE(call("nuevo_amigo", {{"idUsuario", me.id}, {"idNuevoAmigo", f->id}}, me.token).ok());
    addToTotals(me, {{"duelosGanados", 2}, {"duelosPerdidos", 1}});
    addToTotals(f1, {{"duelosGanados", 5}, {"duelosPerdidos", 4}});
    addToTotals(f2, {{"duelosGanados", 2}, {"duelosPerdidos", 0}});
    addToTotals(stranger, {{"duelosGanados", 50}});
    Reply r = ranking("obtener_estadis_ganadas_perdidas_amigos", me);
    ASSERT_TRUE(r.ok()) << r.body;
    EXPECT_EQ(texts(r, "listaNombres"), (std::vector<std::string>{"Uno1", "Dos2", "Yoli"}));
    EXPECT_EQ(texts(r, "listaNumGanadas"), (std::vector<std::string>{"5", "2", "2"}));
    EXPECT_EQ(texts(r, "listaNumPerdidas"), (std::vector<std::string>{"4", "0", "1"}));
}

}  // namespace
