// Statistics: uploads add to a player's totals, and the totals decide the achievements;
// the rankings (rankings.cpp) read the same totals, so what one upload adds shows
// everywhere at once.
#include <array>

#include "gameserver/achievements.h"
#include "gameserver/handlers.h"
#include "gameserver/messages.h"

namespace gameserver::stats {

namespace {

// The six counters: the key of requests and answers, and the column.
struct Counter {
    const char* key;
    const char* column;
};
// The order is a contract: entry i is column i of the SELECT in readTotals, and valueFor and the
// UPDATE in upload pick counters by position. Moving or inserting an entry means changing all
// three.
constexpr std::array<Counter, 6> COUNTERS = {{{"duelosGanados", "duelos_ganados"},
                                              {"duelosPerdidos", "duelos_perdidos"},
                                              {"partidas10", "partidas10"},
                                              {"puntos", "puntos"},
                                              {"preguntasAcertadas", "preguntas_acertadas"},
                                              {"preguntasFalladas", "preguntas_falladas"}}};

struct Totals {
    std::array<std::int64_t, 6> counters{};
    std::int64_t soloBest = 0;
    std::int64_t soloLast = 0;
    std::int64_t soloRuns = 0;
};

// Answers nullopt when the user has no row in estadisticas, which the callers turn into a refusal;
// a row of zeros is a valid result.
std::optional<Totals> readTotals(Db& db, std::int64_t user) {
    Statement s = db.prepare(
        "SELECT duelos_ganados, duelos_perdidos, partidas10, puntos, preguntas_acertadas, preguntas_falladas, "
        "solo_max, solo_ultima, solo_partidas FROM estadisticas WHERE usuario = ?");
    s.bind(1, user);
    if (!s.step()) return std::nullopt;
    Totals t;
    for (std::size_t i = 0; i < COUNTERS.size(); ++i) t.counters[i] = s.integer(static_cast<int>(i));
    // The solo columns follow the six counters in the SELECT, hence 6 to 8.
    t.soloBest = s.integer(6);
    t.soloLast = s.integer(7);
    t.soloRuns = s.integer(8);
    return t;
}

// Maps an achievement's kind to the counter it is measured by: duels won, partidas10 or puntos.
// Lost duels and the question counters decide no achievement.
std::int64_t valueFor(const Totals& t, Achievement::Kind kind) {
    switch (kind) {
        case Achievement::Kind::Duels: return t.counters[0];
        case Achievement::Kind::Ladders: return t.counters[2];
        case Achievement::Kind::Points: return t.counters[3];
    }
    return 0;
}

void putTotals(Answer& a, const Totals& t) {
    for (std::size_t i = 0; i < COUNTERS.size(); ++i) a.set(COUNTERS[i].key, t.counters[i]);
    a.set("maxPreguntasAcertadasSolo", t.soloBest).set("ultimaPreguntasAcertadasSolo", t.soloLast);
}

}  // namespace

// Reading, adding and writing share one write transaction, so two uploads of the same player
// cannot both start from the same totals and lose one of the additions. Any Refused thrown inside
// rolls everything back.
Answer upload(Context& ctx) {
    return ctx.store.write([&](Db& db) {
        const std::optional<Totals> before = readTotals(db, ctx.user);
        if (!before) throw Refused(messages::NO_SUCH_USER);
        Totals after = *before;
        for (std::size_t i = 0; i < COUNTERS.size(); ++i) {
            // A counter missing from the request adds 0, so an upload may carry just some of them.
            after.counters[i] += ctx.req.optInteger(COUNTERS[i].key).value_or(0);
            // The limit applies to the new total, not to the amount sent, and a total equal to
            // MAX_TOTAL still passes. The throw comes before the UPDATE, so counters already added
            // in this loop are not stored.
            if (after.counters[i] > limits::MAX_TOTAL)
                throw Refused(messages::UNKNOWN_REQUEST, std::string("\"") + COUNTERS[i].key + "\" total overflows",
                              400);
        }
        // A finished solo run: its hits are the last result and maybe the best.
        if (const auto solo = ctx.req.optInteger("preguntasAcertadasSolo")) {
            // The last result is replaced even by a worse one, while the best only rises: with a
            // best of 12, a run of 9 leaves last 9 and best 12.
            after.soloLast = *solo;
            after.soloBest = std::max(after.soloBest, *solo);
            after.soloRuns += 1;
        }
        db.exec(
            "UPDATE estadisticas SET duelos_ganados = ?, duelos_perdidos = ?, partidas10 = ?, puntos = ?, "
            "preguntas_acertadas = ?, preguntas_falladas = ?, solo_max = ?, solo_ultima = ?, solo_partidas = ? "
            "WHERE usuario = ?",
            after.counters[0], after.counters[1], after.counters[2], after.counters[3], after.counters[4],
            after.counters[5], after.soloBest, after.soloLast, after.soloRuns, ctx.user);

        // The achievements this upload earned, each key followed by a comma: the game
        // puts them in front of those it still has to show.
        std::string earned;
        for (const Achievement& a : ACHIEVEMENTS) {
            // An achievement is earned by the upload that crosses its threshold. With a threshold
            // of 10, going from 9 to 12 reports it, while going from 10 to 12 does not because it
            // was already held. One upload can cross several.
            if (valueFor(*before, a.kind) < a.threshold && valueFor(after, a.kind) >= a.threshold)
                earned += std::string(a.textKey) + ",";
        }
        Answer out;
        out.set("logros", earned);
        putTotals(out, after);
        return out;
    });
}

// Reads the player named by idUsuario in the request, whereas upload and achievements work on
// ctx.user.
Answer totals(Context& ctx) {
    const std::int64_t user = ctx.req.integer("idUsuario");
    const std::optional<Totals> t = ctx.store.read([&](Db& db) { return readTotals(db, user); });
    if (!t) throw Refused(messages::NO_SUCH_USER);
    Answer out;
    out.set("idUsuario", user);
    putTotals(out, *t);
    return out;
}

// Nothing about achievements is stored: each flag is worked out afresh from the current totals,
// with the same comparison that upload uses for a newly reached threshold.
Answer achievements(Context& ctx) {
    const std::optional<Totals> t = ctx.store.read([&](Db& db) { return readTotals(db, ctx.user); });
    if (!t) throw Refused(messages::NO_SUCH_USER);
    Answer out;
    for (const Achievement& a : ACHIEVEMENTS) out.setBool(a.flagKey, valueFor(*t, a.kind) >= a.threshold);
    return out;
}

}  // namespace gameserver::stats
