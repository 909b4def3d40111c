/*
 * Issues session tokens and checks them against rows keyed by the token's digest, so the plain
 * token exists only in what open returns. A check may also delete a dead row, open a successor or
 * refresh the last use, so it belongs in a transaction that may write.
 */
#include "gameserver/sessions.h"

#include "gameserver/secrets.h"
#include "gameserver/store.h"

namespace gameserver::sessions {

std::string open(Db& db, std::int64_t user, std::int64_t now) {
    std::string token = secrets::newToken();
    db.exec("INSERT INTO sesiones (resumen, usuario, creada, usada) VALUES (?, ?, ?, ?)", secrets::tokenDigest(token),
            user, now, now);
    return token;
}

Check check(Db& db, const std::string& token, std::int64_t now) {
    Check c;
    if (token.empty()) return c;
    c.digest = secrets::tokenDigest(token);
    Statement s = db.prepare("SELECT usuario, creada, usada, caduca FROM sesiones WHERE resumen = ?");
    s.bind(1, c.digest);
    if (!s.step()) return c;
    const std::int64_t user = s.integer(0), created = s.integer(1), used = s.integer(2);
    const bool replaced = !s.isNull(3);
    const std::int64_t ends = replaced ? s.integer(3) : 0;

    // Both tests are strict, as in purge: a replaced token still passes at exactly its end second.
    if ((replaced && now > ends) || now - used > IDLE_SECONDS) {
        db.exec("DELETE FROM sesiones WHERE resumen = ?", c.digest);
        return c;
    }
    c.valid = true;
    c.user = user;
    // Only a row without an end is renewed, so late requests with the old token open no further
    // sessions. Renewed at 1000000, the old token ends at 1000600.
    if (!replaced && now - created > RENEW_SECONDS) {
        c.newToken = open(db, user, now);
        db.exec("UPDATE sesiones SET caduca = ?, usada = ? WHERE resumen = ?", now + GRACE_SECONDS, now, c.digest);
    } else if (now - used > TOUCH_SECONDS) {
        db.exec("UPDATE sesiones SET usada = ? WHERE resumen = ?", now, c.digest);
    }
    return c;
}

void endOthers(Db& db, std::int64_t user, const std::string& keep) {
    db.exec("DELETE FROM sesiones WHERE usuario = ? AND resumen <> ?", user, keep);
}

void purge(Db& db, std::int64_t now) {
    db.exec("DELETE FROM sesiones WHERE (caduca IS NOT NULL AND caduca < ?) OR usada < ?", now, now - IDLE_SECONDS);
}

}  // namespace gameserver::sessions
