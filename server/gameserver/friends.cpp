// Friends, the player network, the user search and the notices to other players. A
// player's friends are the players that player added (each list is the player's own);
// the player network of this machine is every account linked to it (a network id came
// with its Facebook log-in). There is no push service here: a notice is kept in the
// database for whoever looks.
#include "gameserver/handlers.h"
#include "gameserver/messages.h"

namespace gameserver::friends {

namespace {

// Rows {"idUsuario", "nombre", "idFB"} of a statement that selects id, name, Facebook id.
void friendRows(Answer& out, Statement& s) {
    rapidjson::Value& rows = out.array("listaAmigosEncontrados");
    while (s.step()) {
        rapidjson::Value row(rapidjson::kObjectType);
        row.AddMember("idUsuario", rapidjson::Value(s.integer(0)), out.allocator());
        row.AddMember("nombre", out.textValue(s.text(1)), out.allocator());
        row.AddMember("idFB", out.textValue(s.text(2)), out.allocator());
        rows.PushBack(std::move(row), out.allocator());
    }
}

// A search text as a LIKE pattern that matches it anywhere, its wildcards taken literally.
std::string containsPattern(const std::string& text) {
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

void notice(Context& ctx, std::int64_t to, const char* kind, const std::string& language) {
    ctx.store.write([&](Db& db) {
        if (!playerExists(db, to)) throw Refused(messages::NO_SUCH_USER);
        db.exec("INSERT INTO avisos (de, para, tipo, idioma, creado) VALUES (?, ?, ?, ?, ?)", ctx.user, to, kind,
                language, ctx.now);
    });
}

}  // namespace

Answer list(Context& ctx) {
    return ctx.store.read([&](Db& db) {
        Answer out;
        Statement s = db.prepare(
            "SELECT u.id, u.nombre, COALESCE(u.id_fb, '') FROM amigos a JOIN usuarios u ON u.id = a.amigo "
            "WHERE a.usuario = ? ORDER BY u.nombre LIMIT ?");
        s.bind(1, ctx.user).bind(2, limits::FRIEND_ROWS);
        friendRows(out, s);
        return out;
    });
}

Answer listNetwork(Context& ctx) {
    return ctx.store.read([&](Db& db) {
        Answer out;
        Statement s = db.prepare(
            "SELECT id, nombre, COALESCE(id_fb, '') FROM usuarios "
            "WHERE bot = 0 AND id <> ?1 AND COALESCE(id_red, '') <> '' "
            "AND EXISTS (SELECT 1 FROM usuarios WHERE id = ?1 AND COALESCE(id_red, '') <> '') "
            "ORDER BY nombre LIMIT ?2");
        s.bind(1, ctx.user).bind(2, limits::FRIEND_ROWS);
        friendRows(out, s);
        return out;
    });
}

Answer search(Context& ctx) {
    const std::string text = trim(ctx.req.text("nombre"));
    if (text.size() < limits::SEARCH_MIN_BYTES) throw Refused(messages::EMPTY_FIELDS, "search text too short");
    return ctx.store.read([&](Db& db) {
        Answer out;
        rapidjson::Value& rows = out.array("listaUsuariosEncontrados");
        Statement s = db.prepare(
            "SELECT id, nombre FROM usuarios WHERE bot = 0 AND id <> ? AND nombre LIKE ? ESCAPE '\\' "
            "ORDER BY nombre LIMIT ?");
        s.bind(1, ctx.user).bind(2, containsPattern(text)).bind(3, limits::SEARCH_ROWS);
        while (s.step()) {
            rapidjson::Value row(rapidjson::kObjectType);
            row.AddMember("idUsuario", rapidjson::Value(s.integer(0)), out.allocator());
            row.AddMember("nombre", out.textValue(s.text(1)), out.allocator());
            rows.PushBack(std::move(row), out.allocator());
        }
        // Nobody found is a refusal: the game shows its "nobody found" row for it.
        if (rows.Empty()) throw Refused(messages::NO_SUCH_USER);
        return out;
    });
}

Answer add(Context& ctx) {
    const std::int64_t other = ctx.req.integer("idNuevoAmigo");
    return ctx.store.write([&](Db& db) {
        if (other == ctx.user || !playerExists(db, other)) throw Refused(messages::NO_SUCH_USER);
        if (db.queryInt("SELECT 1 FROM amigos WHERE usuario = ? AND amigo = ?", ctx.user, other))
            throw Refused(messages::ALREADY_FRIEND);
        db.exec("INSERT INTO amigos (usuario, amigo, desde) VALUES (?, ?, ?)", ctx.user, other, ctx.now);
        return Answer();
    });
}

Answer remove(Context& ctx) {
    const std::int64_t other = ctx.req.integer("idJugador2");
    return ctx.store.write([&](Db& db) {
        db.exec("DELETE FROM amigos WHERE usuario = ? AND amigo = ?", ctx.user, other);
        return Answer();
    });
}

Answer callToDuel(Context& ctx) {
    const std::string& language = ctx.req.text("idioma");
    bankFor(ctx, language);
    notice(ctx, ctx.req.integer("idJugador2"), "duelo", language);
    return Answer();
}

Answer byFacebookId(Context& ctx) {
    const std::string& idFb = ctx.req.text("idFB");
    return ctx.store.read([&](Db& db) {
        Statement s = db.prepare("SELECT id, nombre FROM usuarios WHERE id_fb = ? AND bot = 0");
        s.bind(1, idFb);
        if (idFb.empty() || !s.step()) throw Refused(messages::NO_SUCH_USER);
        Answer out;
        out.set("idUsuario", s.integer(0)).set("nombre", s.text(1)).set("idFB", idFb);
        return out;
    });
}

Answer networkNotice(Context& ctx) {
    notice(ctx, ctx.req.integer("idJugador2"), "red", "");
    return Answer();
}

}  // namespace gameserver::friends
