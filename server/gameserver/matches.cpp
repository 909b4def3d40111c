// Questions for duels and solo runs. Each match gets a random seed that orders the bank
// its own way; batch "peticion" of a match is the next stretch of that order, so a re-sent
// request gets the same questions and the batches of one match never repeat one another
// until the whole bank has been used. A refill finds its match by the two players and the
// language: the latest duel of that pair (or solo run of that player).
#include "gameserver/handlers.h"
#include "gameserver/messages.h"
#include "gameserver/secrets.h"

namespace gameserver::matches {

namespace {

struct Match {
    std::int64_t id;
    std::uint64_t seed;
};

// The match of batch 0 is always a new one; a later batch continues the latest match of
// the pair, or starts one when there is none (a server that lost it, say). A new match is
// a row of its own: the session's player and its address may start only so many.
Match matchFor(const Context& ctx, Db& db, std::int64_t first, std::int64_t second, const std::string& language,
               std::int64_t batch) {
    const std::int64_t now = ctx.now;
    if (batch > 0) {
        Statement s = db.prepare(
            "SELECT id, semilla FROM partidas WHERE jugador1 = ? AND jugador2 = ? AND idioma = ? "
            "ORDER BY id DESC LIMIT 1");
        s.bind(1, first).bind(2, second).bind(3, language);
        if (s.step()) return Match{s.integer(0), static_cast<std::uint64_t>(s.integer(1))};
    }
    ctx.quotas.take(Quota::MatchesPerAccount, std::to_string(ctx.user), now);
    ctx.quotas.take(Quota::MatchesPerAddress, ctx.address, now);
    const std::uint64_t seed = secrets::randomU64();
    db.exec("INSERT INTO partidas (jugador1, jugador2, idioma, semilla, creada) VALUES (?, ?, ?, ?, ?)", first, second,
            language, static_cast<std::int64_t>(seed), now);
    const std::int64_t id = db.lastInsertId();
    if (id > limits::MAX_ID) throw StoreError("no match ids left");
    return Match{id, seed};
}

void putQuestions(Answer& out, const QuestionBank& bank, const Match& m, std::int64_t batch) {
    rapidjson::Value& list = out.array("preguntas");
    for (const Question* q : bank.batch(m.seed, batch, BATCH_SIZE)) {
        rapidjson::Value row(rapidjson::kObjectType);
        row.AddMember("pregunta", out.textValue(q->text), out.allocator());
        row.AddMember("respuesta", out.textValue(q->answer), out.allocator());
        row.AddMember("respuestaMedia", out.textValue(q->shown), out.allocator());
        list.PushBack(std::move(row), out.allocator());
    }
}

}  // namespace

Answer duelQuestions(Context& ctx) {
    // The first request names the opponent "idUsuario" and the sender "idJugador2"; a
    // refill the other way round. Either way the session's player is one of the two.
    const std::int64_t a = ctx.req.integer("idUsuario");
    const std::int64_t b = ctx.req.integer("idJugador2");
    if (ctx.user != a && ctx.user != b) throw Refused(messages::OLD_TOKEN, "the session is of neither player");
    if (a == b) throw Refused(messages::UNKNOWN_REQUEST, "a duel needs two players", 400);
    const std::string& language = ctx.req.text("idioma");
    const QuestionBank& bank = bankFor(ctx, language);
    const std::int64_t batch = ctx.req.integer("peticion");

    return ctx.store.write([&](Db& db) {
        const Match m = matchFor(ctx, db, std::min(a, b), std::max(a, b), language, batch);
        Answer out;
        out.set("idPartida", m.id).set("idUsuario", a);
        if (auto name = ctx.req.optText("nombre")) out.set("nombre", *name);
        if (auto idFb = ctx.req.optText("idFB")) out.set("idFB", *idFb);
        if (auto lives = ctx.req.optInteger("vidas1")) out.set("vidas1", *lives);
        out.set("idioma", language);
        putQuestions(out, bank, m, batch);
        return out;
    });
}

Answer soloQuestions(Context& ctx) {
    const std::string& language = ctx.req.text("idioma");
    const QuestionBank& bank = bankFor(ctx, language);
    const std::int64_t batch = ctx.req.integer("peticion");
    return ctx.store.write([&](Db& db) {
        const Match m = matchFor(ctx, db, ctx.user, 0, language, batch);
        Answer out;
        out.set("idPartida", m.id).set("idUsuario", ctx.user);
        out.set("vidas1", ctx.req.optInteger("vidas1").value_or(limits::MAX_LIVES));
        out.set("idioma", language);
        putQuestions(out, bank, m, batch);
        return out;
    });
}

}  // namespace gameserver::matches
