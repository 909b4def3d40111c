// Accounts: guests, user name and password, Facebook, the player network; log-in, a new
// password by mail, and the changes of the account settings. Password hashes are made and
// checked outside the store's transactions: they take tens of milliseconds on purpose.
#include <cctype>
#include <optional>

#include "gameserver/handlers.h"
#include "gameserver/messages.h"
#include "gameserver/secrets.h"
#include "gameserver/sessions.h"

namespace gameserver::accounts {

namespace {

// A snapshot of one usuarios row, read by readAccount. Handlers check passwords against it after
// the read has ended, so the row may have changed by the time they write.
struct Account {
    std::int64_t id = 0;
    std::string name;
    std::string hash;        // empty: no password
    std::string mailedHash;  // a password sent by mail, while it lasts
    // The last second, in Unix time, at which the mailed password still works; 0 when none is
    // pending.
    std::int64_t mailedUntil = 0;
    std::string mail;
    std::string facebookId;
    bool guest = false;
};

// The order here is a contract with readAccount, which reads the columns by position, 0 to 7.
// COALESCE turns NULL into an empty text or 0, so the code below never has to tell NULL from
// empty.
#define ACCOUNT_COLUMNS \
    "id, nombre, COALESCE(clave, ''), COALESCE(clave_nueva, ''), COALESCE(clave_nueva_caduca, 0), mail, " \
    "COALESCE(id_fb, ''), invitado"

Account readAccount(Statement& s) {
    Account a;
    a.id = s.integer(0);
    a.name = s.text(1);
    a.hash = s.text(2);
    a.mailedHash = s.text(3);
    a.mailedUntil = s.integer(4);
    a.mail = s.text(5);
    a.facebookId = s.text(6);
    a.guest = s.integer(7) != 0;
    return a;
}

// Bots share the usuarios table; bot = 0 keeps them from being found, and so from being logged
// into, here and in the two lookups below.
std::optional<Account> byName(Db& db, const std::string& name) {
    Statement s = db.prepare("SELECT " ACCOUNT_COLUMNS " FROM usuarios WHERE nombre = ? AND bot = 0");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

std::optional<Account> byId(Db& db, std::int64_t id) {
    Statement s = db.prepare("SELECT " ACCOUNT_COLUMNS " FROM usuarios WHERE id = ? AND bot = 0");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

std::optional<Account> byFacebookId(Db& db, const std::string& idFb) {
    Statement s = db.prepare("SELECT " ACCOUNT_COLUMNS " FROM usuarios WHERE id_fb = ? AND bot = 0");
    s.bind(1, idFb);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

// Unlike the lookups above, this counts bots too, so a player can't take a bot's name. `except` is
// the account allowed to hold the name already; callers creating an account pass 0.
bool nameTaken(Db& db, const std::string& name, std::int64_t except) {
    return db.queryInt("SELECT 1 FROM usuarios WHERE nombre = ? AND id <> ?", name, except).has_value();
}

// An empty mail is never taken, so many accounts may have none. NOCASE ignores the case of ASCII
// letters only.
bool mailTaken(Db& db, const std::string& mail, std::int64_t except) {
    return !mail.empty() &&
           db.queryInt("SELECT 1 FROM usuarios WHERE mail = ? COLLATE NOCASE AND id <> ?", mail, except).has_value();
}

// Adds the account together with its estadisticas row. The callers run it inside a store write, so
// the two inserts belong to one transaction.
std::int64_t insertAccount(Db& db, const std::string& name, const std::string& hash, const std::string& mail,
                           bool guest, std::int64_t now) {
    Statement s = db.prepare("INSERT INTO usuarios (nombre, clave, mail, invitado, creado) VALUES (?, ?, ?, ?, ?)");
    s.bind(1, name);
    // No password is stored as NULL, which ACCOUNT_COLUMNS reads back as an empty hash.
    if (hash.empty()) {
        s.bind(2, nullptr);
    } else {
        s.bind(2, hash);
    }
    s.bind(3, mail).bind(4, guest ? 1 : 0).bind(5, now);
    s.step();
    std::int64_t id = db.lastInsertId();
    // The id is known only once the row is in, hence a check after the insert.
    if (id > limits::MAX_ID) throw StoreError("no user ids left");
    db.exec("INSERT INTO estadisticas (usuario) VALUES (?)", id);
    return id;
}

// Whether `password` opens `hash`; no hash (no such account, or one without a password)
// costs the same time as a wrong password, so the answer's time tells no name apart.
bool checkPassword(const Context& ctx, const std::string& hash, const std::string& password) {
    if (hash.empty()) {
        secrets::verifyPassword(secrets::standInHash(ctx.config.hashCost), password);
        return false;
    }
    return secrets::verifyPassword(hash, password);
}

// An empty hash means "no password" in an Account, so a failed hashing must stop here and never
// reach the database.
std::string hashOrFail(const Context& ctx, const std::string& password) {
    std::string h = secrets::hashPassword(password, ctx.config.hashCost);
    if (h.empty()) throw StoreError("no memory to hash a password");
    return h;
}

// The first free name of `base` (cut to the longest name), else of base plus a number.
std::string freeName(Db& db, const std::string& base) {
    // Cuts by characters, not bytes: UTF-8 continuation bytes (10xxxxxx) skip the count, so a
    // letter is never split. Cutting "ñu" to 1 character keeps both bytes of "ñ" and stops at "u".
    auto cut = [](const std::string& s, std::size_t chars) {
        std::string out;
        std::size_t n = 0;
        for (char c : s) {
            if ((static_cast<unsigned char>(c) & 0xc0) != 0x80 && n++ == chars) break;
            out += c;
        }
        return out;
    };
    std::string name = cut(base, limits::NAME_MAX_CHARS);
    // Tries base, base2, base3 and so on. The name is only free within the caller's transaction,
    // so it must be stored in that same write.
    for (int i = 2; nameTaken(db, name, 0); ++i) {
        const std::string suffix = std::to_string(i);
        // The suffix is plain digits, so its byte size is also its length in characters. If the
        // limit were 10, a taken ten-letter name would keep 9 letters and gain "2".
        name = cut(base, limits::NAME_MAX_CHARS - suffix.size()) + suffix;
    }
    return name;
}

// A Facebook name as a user name: no control characters (parsing refused those) or commas,
// at least the shortest name.
std::string nameFromFacebook(const std::string& facebookName) {
    std::string s;
    for (char c : facebookName) s += c == ',' ? ' ' : c;
    s = trim(s);
    return s.size() < limits::NAME_MIN_BYTES ? "jugador" : s;
}

// The shared end of the log-in paths: it opens a session and answers with its token. Call it
// inside a store write. Only id, name, mail and facebookId are read, so a partly filled Account
// will do.
Answer loggedIn(Db& db, const Account& a, std::int64_t now) {
    Answer out;
    out.set("idUsuario", a.id).set("nombre", a.name).set("mail", a.mail).set("idFB", a.facebookId);
    out.set("token", sessions::open(db, a.id, now));
    return out;
}

// A creation whose name exists. The game sends a creation again when its answer was lost,
// and the account it made meanwhile is the player's: with that account's password the
// request is its log-in. Any other password finds the name taken.
Answer existingAccount(Context& ctx) {
    try {
        return login(ctx);
    } catch (const Refused& r) {
        const std::string& why = r.refusal().mensaje;
        if (why == messages::WRONG_PASSWORD || why == messages::NO_SUCH_USER) throw Refused(messages::NAME_TAKEN);
        throw;
    }
}

}  // namespace

Answer login(Context& ctx) {
    const std::string name = trim(ctx.req.text("nombre"));
    const std::string& password = ctx.req.text("pass");
    if (name.empty() || password.empty()) throw Refused(messages::EMPTY_FIELDS);
    if (const std::int64_t wait = ctx.loginThrottle.attempt(name, ctx.address, ctx.now))
        throw Refused(messages::TOO_MANY_ATTEMPTS, "failed log-ins: " + std::to_string(wait) + " s to wait");

    std::optional<Account> a = ctx.store.read([&](Db& db) { return byName(db, name); });
    const bool current = checkPassword(ctx, a ? a->hash : "", password);
    const bool mailed = !current && a && !a->mailedHash.empty() && a->mailedUntil >= ctx.now &&
                        secrets::verifyPassword(a->mailedHash, password);
    if (!a) throw Refused(messages::NO_SUCH_USER);
    if (!current && !mailed) throw Refused(messages::WRONG_PASSWORD);
    ctx.loginThrottle.succeeded(name, ctx.address);

    return ctx.store.write([&](Db& db) {
        if (mailed) {
            // The mailed password becomes the password.
            db.exec("UPDATE usuarios SET clave = clave_nueva WHERE id = ? AND clave_nueva IS NOT NULL", a->id);
        }
        // Either way a pending mailed password is spent: the player has a working one.
        db.exec("UPDATE usuarios SET clave_nueva = NULL, clave_nueva_caduca = NULL WHERE id = ?", a->id);
        return loggedIn(db, *a, ctx.now);
    });
}

// The Facebook actions trust the id they are sent; only a server told so takes them.
void checkFacebookAllowed(const Context& ctx) {
    if (!ctx.config.unverifiedFacebookIds)
        throw Refused(messages::FACEBOOK_UNVERIFIED, "a Facebook id cannot be verified on this server");
}

Answer loginFacebook(Context& ctx) {
    checkFacebookAllowed(ctx);
    const std::string& idFb = ctx.req.text("idFB");
    if (idFb.empty()) throw Refused(messages::EMPTY_FIELDS, "empty Facebook id");
    const std::optional<std::string> network = ctx.req.optText("idFBBrenquidos");
    const std::string mail = trim(ctx.req.text("mail"));

    return ctx.store.write([&](Db& db) {
        std::optional<Account> a = byFacebookId(db, idFb);
        if (!a) {
            const std::string name = freeName(db, nameFromFacebook(ctx.req.text("nombre")));
            const std::int64_t id =
                insertAccount(db, name, "", mailTaken(db, mail, 0) ? "" : mail, false, ctx.now);
            db.exec("UPDATE usuarios SET id_fb = ? WHERE id = ?", idFb, id);
            a = byId(db, id);
        }
        if (network && !network->empty()) db.exec("UPDATE usuarios SET id_red = ? WHERE id = ?", *network, a->id);
        return loggedIn(db, *a, ctx.now);
    });
}

Answer createGuest(Context& ctx) {
    ctx.quotas.take(Quota::GuestsPerAddress, ctx.address, ctx.now);
    return ctx.store.write([&](Db& db) {
        // A placeholder longer than any user name, then the name made from the new id.
        const std::string placeholder = "-" + secrets::newToken();
        const std::int64_t id = insertAccount(db, placeholder, "", "", true, ctx.now);
        const std::string name = freeName(db, "invitado" + std::to_string(id));
        db.exec("UPDATE usuarios SET nombre = ? WHERE id = ?", name, id);
        Answer out;
        out.set("idUsuario", id).set("nombre", name).set("token", sessions::open(db, id, ctx.now));
        return out;
    });
}

Answer createUser(Context& ctx) {
    const std::string name = trim(ctx.req.text("nombre"));
    const std::string& password = ctx.req.text("pass");
    const std::string mail = trim(ctx.req.text("mail"));
    checkNewName(name);
    if (password.empty()) throw Refused(messages::EMPTY_FIELDS, "empty password");
    // Cheap refusals first; the write below checks again.
    const bool taken = ctx.store.read([&](Db& db) { return nameTaken(db, name, 0); });
    if (taken) return existingAccount(ctx);
    ctx.store.read([&](Db& db) {
        if (mailTaken(db, mail, 0)) throw Refused(messages::MAIL_TAKEN);
    });
    const std::string hash = hashOrFail(ctx, password);

    return ctx.store.write([&](Db& db) {
        if (nameTaken(db, name, 0)) throw Refused(messages::NAME_TAKEN);
        if (mailTaken(db, mail, 0)) throw Refused(messages::MAIL_TAKEN);
        Account a;
        a.id = insertAccount(db, name, hash, mail, false, ctx.now);
        a.name = name;
        a.mail = mail;
        return loggedIn(db, a, ctx.now);
    });
}

Answer recoverPassword(Context& ctx) {
    const std::string name = trim(ctx.req.text("nombre"));
    const std::string mail = trim(ctx.req.text("mail"));
    if (name.empty() || mail.empty()) throw Refused(messages::EMPTY_FIELDS);
    ctx.quotas.take(Quota::MailsPerAddress, ctx.address, ctx.now);

    const std::optional<Account> a = ctx.store.read([&](Db& db) { return byName(db, name); });
    auto sameMail = [](const std::string& x, const std::string& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i])))
                return false;
        return true;
    };
    if (!a || a->mail.empty() || !sameMail(a->mail, mail)) throw Refused(messages::NO_SUCH_MAIL);
    ctx.quotas.take(Quota::MailsPerAccount, std::to_string(a->id), ctx.now);

    // The account's password stays as it is: the mailed one works alongside it until it
    // is used or expires, so a stranger who knows the name and mail locks nobody out.
    const std::string fresh = secrets::temporaryPassword();
    const std::string hash = hashOrFail(ctx, fresh);
    ctx.store.write([&](Db& db) {
        db.exec("UPDATE usuarios SET clave_nueva = ?, clave_nueva_caduca = ? WHERE id = ?", hash,
                ctx.now + MAILED_PASSWORD_SECONDS, a->id);
    });
    std::string error;
    const std::string body = "Hola, " + a->name + ":\n\nTu nueva contraseña es: " + fresh +
                             "\nSirve durante 24 horas; tu contraseña de antes sigue valiendo hasta que entres con "
                             "la nueva.\n\nHello " +
                             a->name + ",\n\nYour new password is: " + fresh +
                             "\nIt works for 24 hours; your old password keeps working until you log in with the "
                             "new one.\n";
    if (!ctx.outbox.send(a->mail, "Vorlindo", body, error)) throw StoreError(error);
    return Answer();
}

Answer changeName(Context& ctx) {
    const std::string newName = trim(ctx.req.text("nombreNuevo"));
    checkNewName(newName);
    const std::optional<Account> a = ctx.store.read([&](Db& db) { return byId(db, ctx.user); });
    if (!a) throw Refused(messages::NO_SUCH_USER);

    // The presence of the field picks the path, whatever its value.
    if (ctx.req.has("invitado")) {
        // A guest becomes a user with a name and password. Only a guest: anyone else
        // changes a password by giving the current one.
        if (!a->guest) throw Refused(messages::WRONG_PASSWORD, "not a guest account");
        const std::string password = trim(ctx.req.text("passNuevo"));
        if (password.empty()) throw Refused(messages::EMPTY_FIELDS, "empty password");
        const std::string hash = hashOrFail(ctx, password);
        return ctx.store.write([&](Db& db) {
            if (nameTaken(db, newName, a->id)) throw Refused(messages::NAME_TAKEN);
            db.exec("UPDATE usuarios SET nombre = ?, clave = ?, invitado = 0 WHERE id = ?", newName, hash, a->id);
            Answer out;
            out.set("nombre", newName);
            return out;
        });
    }

    const std::string& password = ctx.req.text("pass");
    const std::string mail = trim(ctx.req.text("mail"));
    if (!secrets::verifyPassword(a->hash, password)) throw Refused(messages::WRONG_PASSWORD);
    return ctx.store.write([&](Db& db) {
        // The player's own id is excepted in both checks, so changing only the mail, or only the
        // name, isn't refused as taken.
        if (nameTaken(db, newName, a->id)) throw Refused(messages::NAME_TAKEN);
        if (mailTaken(db, mail, a->id)) throw Refused(messages::MAIL_TAKEN);
        // The mail is replaced by what the request holds; an empty one passes mailTaken and clears
        // the stored mail.
        db.exec("UPDATE usuarios SET nombre = ?, mail = ? WHERE id = ?", newName, mail, a->id);
        Answer out;
        out.set("nombre", newName).set("mail", mail);
        return out;
    });
}

Answer changePassword(Context& ctx) {
    const std::string& password = ctx.req.text("pass");
    const std::string& fresh = ctx.req.text("passNuevo");
    if (password.empty() || fresh.empty()) throw Refused(messages::EMPTY_FIELDS);
    const std::optional<Account> a = ctx.store.read([&](Db& db) { return byId(db, ctx.user); });
    if (!a) throw Refused(messages::NO_SUCH_USER);
    // Only the current password counts here. A mailed one must first be used to log in, which
    // makes it the current one.
    if (!secrets::verifyPassword(a->hash, password)) throw Refused(messages::WRONG_PASSWORD);
    const std::string hash = hashOrFail(ctx, fresh);
    ctx.store.write([&](Db& db) {
        // A pending mailed password is dropped as well; otherwise it could still log in and
        // replace the one just chosen.
        db.exec("UPDATE usuarios SET clave = ?, clave_nueva = NULL, clave_nueva_caduca = NULL WHERE id = ?", hash,
                a->id);
        // Whoever knew the old password is logged out everywhere but here.
        sessions::endOthers(db, a->id, ctx.sessionDigest);
    });
    return Answer();
}

Answer saveFacebookId(Context& ctx) {
    checkFacebookAllowed(ctx);
    const std::string& idFb = ctx.req.text("idFB");
    if (idFb.empty()) throw Refused(messages::EMPTY_FIELDS, "empty Facebook id");
    const std::string mail = trim(ctx.req.text("mail"));
    return ctx.store.write([&](Db& db) {
        const std::optional<Account> a = byId(db, ctx.user);
        if (!a) throw Refused(messages::NO_SUCH_USER);
        // A Facebook account belongs to one game account: the latest to claim it.
        db.exec("UPDATE usuarios SET id_fb = NULL WHERE id_fb = ? AND id <> ?", idFb, a->id);
        db.exec("UPDATE usuarios SET id_fb = ? WHERE id = ?", idFb, a->id);
        if (a->mail.empty() && !mailTaken(db, mail, a->id))
            db.exec("UPDATE usuarios SET mail = ? WHERE id = ?", mail, a->id);
        Answer out;
        out.set("idFB", idFb);
        return out;
    });
}

}  // namespace gameserver::accounts
