// The rankings: the top rows of one total over every player (bots left out), the asking
// player's own place and the number of players ranked; and the friends' won and lost duels.
#include "gameserver/handlers.h"
#include "gameserver/messages.h"

namespace gameserver::rankings {

namespace {

// Which total ranks; the numbers are those of the CASE below.
enum class Ranked : int { DuelsWon = 1, LaddersWon = 2, Panels = 3, Points = 4, Percentage = 5, SoloBest = 6 };

// The ranked players and their value. ?1 is the Ranked value, ?9 the fewest duels for the
// share of duels won; a player ranks with a value above 0 (the share: with enough duels).
#define RANKED                                                                                                   \
    "WITH r AS (SELECT u.id AS id, u.nombre AS nombre, CASE ?1 "                                                 \
    "WHEN 1 THEN e.duelos_ganados WHEN 2 THEN e.partidas10 WHEN 3 THEN e.preguntas_acertadas "                   \
    "WHEN 4 THEN e.puntos "                                                                                      \
    "WHEN 5 THEN CASE WHEN e.duelos_ganados + e.duelos_perdidos >= ?9 "                                          \
    "THEN (100 * e.duelos_ganados) / (e.duelos_ganados + e.duelos_perdidos) END "                                \
    "WHEN 6 THEN e.solo_max END AS v FROM usuarios u JOIN estadisticas e ON e.usuario = u.id WHERE u.bot = 0), " \
    "ranked AS (SELECT id, nombre, v FROM r WHERE v IS NOT NULL AND (v > 0 OR ?1 = 5)) "

Answer ranking(Context& ctx, Ranked kind) {
    const int k = static_cast<int>(kind);
    return ctx.store.read([&](Db& db) {
        Answer out;
        rapidjson::Value& names = out.array("listaNombres");
        rapidjson::Value& values = out.array("listaNumPartidasGanadas");
        {
            Statement s = db.prepare(RANKED "SELECT nombre, v FROM ranked ORDER BY v DESC, id LIMIT ?2");
            s.bind(1, k).bind(2, limits::RANKING_ROWS).bind(9, MIN_DUELS_FOR_PERCENTAGE);
            while (s.step()) {
                names.PushBack(out.textValue(s.text(0)), out.allocator());
                values.PushBack(out.textValue(std::to_string(s.integer(1))), out.allocator());
            }
        }
        Statement total = db.prepare(RANKED "SELECT count(*) FROM ranked");
        total.bind(1, k).bind(9, MIN_DUELS_FOR_PERCENTAGE);
        total.step();
        const std::int64_t totalUsers = total.integer(0);

        std::int64_t position = 0;
        Statement mine = db.prepare(RANKED "SELECT v FROM ranked WHERE id = ?2");
        mine.bind(1, k).bind(2, ctx.user).bind(9, MIN_DUELS_FOR_PERCENTAGE);
        if (mine.step()) {
            const std::int64_t v = mine.integer(0);
            Statement ahead =
                db.prepare(RANKED "SELECT count(*) FROM ranked WHERE v > ?3 OR (v = ?3 AND id < ?2)");
            ahead.bind(1, k).bind(2, ctx.user).bind(3, v).bind(9, MIN_DUELS_FOR_PERCENTAGE);
            ahead.step();
            position = ahead.integer(0) + 1;
        }
        out.set("posicionUsuario", position).set("totalUsu", totalUsers);
        return out;
    });
}

}  // namespace

Answer topDuels(Context& ctx) { return ranking(ctx, Ranked::DuelsWon); }
Answer topMatches(Context& ctx) { return ranking(ctx, Ranked::LaddersWon); }
Answer topPanels(Context& ctx) { return ranking(ctx, Ranked::Panels); }
Answer topPercentage(Context& ctx) { return ranking(ctx, Ranked::Percentage); }
Answer topPoints(Context& ctx) { return ranking(ctx, Ranked::Points); }
Answer topSolo(Context& ctx) { return ranking(ctx, Ranked::SoloBest); }

Answer friends(Context& ctx) {
    return ctx.store.read([&](Db& db) {
        Answer out;
        rapidjson::Value& names = out.array("listaNombres");
        rapidjson::Value& won = out.array("listaNumGanadas");
        rapidjson::Value& lost = out.array("listaNumPerdidas");
        // The player among the friends: the ranking says where the player stands.
        Statement s = db.prepare(
            "SELECT u.nombre, e.duelos_ganados, e.duelos_perdidos FROM usuarios u "
            "JOIN estadisticas e ON e.usuario = u.id "
            "WHERE u.id = ?1 OR u.id IN (SELECT amigo FROM amigos WHERE usuario = ?1) "
            "ORDER BY e.duelos_ganados DESC, e.duelos_perdidos, u.id LIMIT ?2");
        s.bind(1, ctx.user).bind(2, limits::RANKING_ROWS);
        while (s.step()) {
            names.PushBack(out.textValue(s.text(0)), out.allocator());
            won.PushBack(out.textValue(std::to_string(s.integer(1))), out.allocator());
            lost.PushBack(out.textValue(std::to_string(s.integer(2))), out.allocator());
        }
        return out;
    });
}

}  // namespace gameserver::rankings
