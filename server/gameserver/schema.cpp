/*
 * Holds the SQL for the whole first layout of the database and the step that applies it.
 * upgradeFrom takes a database with no version yet, runs the script, then adds the bot accounts,
 * which need the tables to be there. Nothing here writes user_version; schema.h keeps SET_VERSION
 * for that.
 */
#include "gameserver/schema.h"

#include "gameserver/store.h"

namespace gameserver::schema {

namespace {

// The mail index is partial, so many accounts may have an empty mail while two real ones can't
// differ only in ASCII case. The cascades work only on connections with SQLite's foreign keys
// turned on. partidas declares no reference to usuarios: a solo run stores jugador2 = 0, which a
// foreign key would refuse.
const char* const VERSION_1 = R"SQL(
CREATE TABLE usuarios (
  id INTEGER PRIMARY KEY,
  nombre TEXT NOT NULL COLLATE NOCASE UNIQUE,
  clave TEXT,                 -- Argon2id hash; NULL for guests, bots and Facebook-only accounts
  clave_nueva TEXT,           -- hash of a password sent by mail, valid until clave_nueva_caduca
  clave_nueva_caduca INTEGER,
  mail TEXT NOT NULL DEFAULT '',
  id_fb TEXT,
  id_red TEXT,                -- the player-network id
  invitado INTEGER NOT NULL DEFAULT 0,
  bot INTEGER NOT NULL DEFAULT 0,
  creado INTEGER NOT NULL
);
CREATE UNIQUE INDEX usuarios_mail ON usuarios(mail COLLATE NOCASE) WHERE mail <> '';
CREATE UNIQUE INDEX usuarios_fb ON usuarios(id_fb) WHERE id_fb IS NOT NULL;
CREATE INDEX usuarios_red ON usuarios(id_red) WHERE id_red IS NOT NULL;

CREATE TABLE sesiones (
  resumen TEXT PRIMARY KEY,   -- digest of the token; the token itself is never kept
  usuario INTEGER NOT NULL REFERENCES usuarios(id) ON DELETE CASCADE,
  creada INTEGER NOT NULL,
  usada INTEGER NOT NULL,
  caduca INTEGER              -- set when a newer token replaced this one
) WITHOUT ROWID;
CREATE INDEX sesiones_usuario ON sesiones(usuario);

CREATE TABLE estadisticas (
  usuario INTEGER PRIMARY KEY REFERENCES usuarios(id) ON DELETE CASCADE,
  duelos_ganados INTEGER NOT NULL DEFAULT 0,
  duelos_perdidos INTEGER NOT NULL DEFAULT 0,
  partidas10 INTEGER NOT NULL DEFAULT 0,
  puntos INTEGER NOT NULL DEFAULT 0,
  preguntas_acertadas INTEGER NOT NULL DEFAULT 0,
  preguntas_falladas INTEGER NOT NULL DEFAULT 0,
  solo_max INTEGER NOT NULL DEFAULT 0,
  solo_ultima INTEGER NOT NULL DEFAULT 0,
  solo_partidas INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE amigos (
  usuario INTEGER NOT NULL REFERENCES usuarios(id) ON DELETE CASCADE,
  amigo INTEGER NOT NULL REFERENCES usuarios(id) ON DELETE CASCADE,
  desde INTEGER NOT NULL,
  PRIMARY KEY (usuario, amigo)
) WITHOUT ROWID;

-- A duel (jugador1 < jugador2, the pair in id order) or a solo run (jugador2 = 0), with
-- the seed that orders its questions.
CREATE TABLE partidas (
  id INTEGER PRIMARY KEY,
  jugador1 INTEGER NOT NULL,
  jugador2 INTEGER NOT NULL,
  idioma TEXT NOT NULL,
  semilla INTEGER NOT NULL,
  creada INTEGER NOT NULL
);
CREATE INDEX partidas_pareja ON partidas(jugador1, jugador2, idioma, id);

-- Notices to a player (a friend-duel call, a player-network call); no push service here.
CREATE TABLE avisos (
  id INTEGER PRIMARY KEY,
  de INTEGER NOT NULL,
  para INTEGER NOT NULL,
  tipo TEXT NOT NULL,
  idioma TEXT NOT NULL DEFAULT '',
  creado INTEGER NOT NULL
);
)SQL";

}  // namespace

// SQLite reports 0 for a database whose user_version was never set, so 0 means a new one.
void upgradeFrom(Db& db, std::int64_t version) {
    if (version == 0) {
        db.script(VERSION_1);
        for (const Bot& b : BOTS) {
            // Explicit ids, so this must run before any player is added. SQLite then numbers new
            // rows from the highest id, making 18 the first one it gives out. The unique,
            // case-blind nombre also keeps players from taking "chispa".
            db.exec("INSERT INTO usuarios (id, nombre, bot, creado) VALUES (?, ?, 1, 0)", b.id, b.nickname);
            // After the account, since usuario refers to it; the counters start at their default
            // 0.
            db.exec("INSERT INTO estadisticas (usuario) VALUES (?)", b.id);
        }
        return;
    }
    // Raising VERSION needs a new branch above, or databases of version 1 end here.
    throw StoreError("no upgrade from database version " + std::to_string(version));
}

}  // namespace gameserver::schema
