/*
 * Hands out jokes one after another from an SQLite database shipped with the game. The first
 * getInstance copies that database to the writable directory and opens it read-only. Each
 * dameChiste then takes the current number from BDLocal, reads that joke through a prepared
 * statement for the language, and stores the next number. The statements are prepared on first use
 * and kept until the instance is destroyed.
 */
#include "services/Chistes.h"

#include <sqlite3.h>

#include <cstdio>

#include "eng/device.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"

Chistes* Chistes::instancia = nullptr;

namespace {

// Copies the package's database over the writable copy: written beside it first and
// renamed into place, so a copy cut short never replaces a good one. Answers the path to
// open: the fresh copy, or the package's own file when the copy cannot be written.
std::string copiarAlDirectorioEscribible() {
    eng::FileUtils& ficheros = eng::FileUtils::instance();
    std::string origen = ficheros.fullPathForFilename(Chistes::FICHERO);
    if (origen.empty()) {
        eng::log("no se encuentra %s en el paquete", Chistes::FICHERO);
        return std::string();
    }
    std::string destino = ficheros.writablePath() + Chistes::FICHERO;
    // Placed in the same directory as the final file, so the rename does not have to cross file
    // systems.
    std::string temporal = destino + ".nuevo";
    std::string datos = ficheros.readFile(origen);
    // An empty read counts as a failure, so an unreadable package file does not replace the copy
    // with an empty one. The steps stop at the first that fails.
    if (!datos.empty() && ficheros.writeFile(temporal, datos) &&
        std::rename(temporal.c_str(), destino.c_str()) == 0)
        return destino;
    ficheros.removeFile(temporal);
    eng::log("no se puede copiar %s; se abre el del paquete", Chistes::FICHERO);
    return origen;
}

}  // namespace

Chistes* Chistes::getInstance() {
    if (!instancia) {
        instancia = new Chistes();
        // If opening fails, the instance is still kept, without a database. dameChiste then gives
        // empty texts, and no new attempt is made until destruirInstancia clears the instance.
        instancia->abrir();
    }
    return instancia;
}

void Chistes::destruirInstancia() {
    delete instancia;
    instancia = nullptr;
}

Chistes::Chistes() = default;

Chistes::~Chistes() {
    // The statements go before the connection, because sqlite3_close refuses to close while any
    // are left. Finalizing a null statement does nothing, so a language that was not used needs no
    // test.
    sqlite3_finalize(consultaEs_);
    sqlite3_finalize(consultaEn_);
    if (db) sqlite3_close(db);
}

void Chistes::abrir() {
    std::string ruta = copiarAlDirectorioEscribible();
    if (ruta.empty()) return;
    int rc = sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        eng::log("open database failed,  number%d", rc);
        sqlite3_close(db);  // a failed open may still have made a handle
        db = nullptr;
    }
}

sqlite3_stmt* Chistes::consulta(bool espanol) {
    // A reference to the member, so that the prepared statement is stored in it and the next call
    // for the same language returns it at once.
    sqlite3_stmt*& stmt = espanol ? consultaEs_ : consultaEn_;
    if (stmt || !db) return stmt;
    const char* sql = espanol ? "select chiste from chistes where id = ?;" : "select chiste from chistes_en where id = ?;";
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        eng::log("error en la consulta de chistes: %s", sqlite3_errmsg(db));
        // With the member back to null, the next call tries to prepare the statement again.
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    return stmt;
}

std::string Chistes::dameChiste() {
    int id = BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_CHISTE);
    // Covers a missing number, which reads as -1, and the wrap-around: after the last joke
    // ULTIMO_CHISTE + 1 is stored, and the next call starts again from the first.
    if (id < PRIMER_CHISTE || id > ULTIMO_CHISTE) id = PRIMER_CHISTE;

    std::string chiste;
    if (sqlite3_stmt* stmt = consulta(Utilidades::idiomaEspanol())) {
        sqlite3_bind_int(stmt, 1, id);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            // The text is fetched before its length, so that the bytes are counted for the UTF-8
            // form. It is copied at once, because the pointer does not outlive the reset below.
            const unsigned char* texto = sqlite3_column_text(stmt, 0);
            int bytes = sqlite3_column_bytes(stmt, 0);
            if (texto) chiste.assign(reinterpret_cast<const char*>(texto), static_cast<std::size_t>(bytes));
        }
        // Makes the kept statement ready for another number and ends its read on the database.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    // Moves on even when no joke was found, so a gap in the table does not hold up the sequence.
    // Both languages share this one number.
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_CHISTE, id + 1);
    return chiste;
}
