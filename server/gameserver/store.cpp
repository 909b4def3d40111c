/*
 * Opens the data folder and its SQLite database, and wraps the SQLite calls that transactions are
 * built from. Store::open takes the folder lock, creates the file, sets the connection up and
 * upgrades the schema before handing the Store out. From then on a Db lends out cached statements,
 * and each SQLite error becomes a StoreError that makes the transaction roll back.
 */
#include "gameserver/store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gameserver/schema.h"

namespace gameserver {

namespace {
// SQLite keeps the message per connection and later calls replace it, so this must run right after
// the failing call.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
}  // namespace

// --- Statement ---

Statement::~Statement() {
    // A moved-from Statement holds null and does nothing here. The statement is reset, not
    // finalised, because the Db's cache owns it and will lend it out again.
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Statement& Statement::bind(int index, std::int64_t v) {
    if (sqlite3_bind_int64(stmt_, index, v) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go before the
    // statement runs.
    if (sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

// SQLite reads NULL as 0 here, so callers that must tell the two apart ask isNull first.
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
    // The text is fetched before its length: the fetch may convert the value, and the byte count
    // must be that of the converted text.
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)) : std::string();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// --- Db ---

Db::~Db() {
    for (auto& kv : cache_) sqlite3_finalize(kv.second);
}

// The cache is keyed by the SQL text, so two live Statements of the same text would share one
// SQLite statement and disturb each other's rows. Let one go before preparing the same text again.
Statement Db::prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        it = cache_.emplace(sql, stmt).first;
    }
    return Statement(db_, it->second);
}

std::int64_t Db::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Db::changes() const { return sqlite3_changes(db_); }

void Db::script(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before it is freed, since SQLite allocated it and the throw leaves
        // the function.
        std::string what = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw StoreError(what);
    }
}

// --- Store ---

Store::Store(sqlite3* db, std::string path, int lockFd)
    : raw_(db), db_(std::make_unique<Db>(db)), path_(std::move(path)), lockFd_(lockFd) {}

Store::~Store() {
    db_.reset();  // finalises the cached statements before the connection closes
    sqlite3_close(raw_);
    // The lock goes last, so no other server can enter the folder while this connection is still
    // open.
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::unique_ptr<Store> Store::open(const std::string& dataDir, std::string& error) {
    if (dataDir.empty()) {
        error = "no data folder given";
        return nullptr;
    }
    // An existing path is accepted here; the stat below then tells a folder from a file of that
    // name.
    if (::mkdir(dataDir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the data folder " + dataDir + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::stat(dataDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = dataDir + " is not a folder";
        return nullptr;
    }
    const std::string base = dataDir.back() == '/' ? dataDir : dataDir + "/";

    const std::string lockPath = base + "servidor.lock";
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        error = "cannot open " + lockPath + ": " + std::strerror(errno);
        return nullptr;
    }
    // LOCK_NB fails at once instead of waiting. The kernel drops the lock when the process ends,
    // even by a crash, so a leftover lock file does no harm.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        error = "another server is using the data folder " + dataDir;
        ::close(lockFd);
        return nullptr;
    }

    // Made here first so that the database (and the WAL files SQLite makes with the same
    // mode) can be read by this user only.
    const std::string path = base + FILE_NAME;
    // An empty file counts as a new database for SQLite. The descriptor is closed before SQLite
    // opens the file, because closing it later would drop the POSIX locks SQLite holds in this
    // process.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        ::close(lockFd);
        return nullptr;
    }
    ::close(fd);

    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection; the Store's mutex serialises its
    // use instead.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        error = "cannot open the database " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite can return a handle even when opening fails; it must be closed, after its message
        // has been read.
        sqlite3_close(db);
        ::close(lockFd);
        return nullptr;
    }
    // From here the Store owns the connection and the lock, so the failure path below releases
    // both by just returning.
    std::unique_ptr<Store> store(new Store(db, path, lockFd));
    try {
        store->db_->script("PRAGMA journal_mode = WAL");
        // When the mode cannot be changed SQLite may keep the old one without an error, so the
        // mode is asked for again.
        if (store->db_->queryText("PRAGMA journal_mode").value_or("") != "wal")
            throw StoreError("the database does not take WAL mode");
        store->db_->script("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000;");
        store->migrate();
    } catch (const StoreError& e) {
        error = path + ": " + e.what();
        return nullptr;
    }
    return store;
}

// Errors are ignored because SQLite may already have ended the transaction itself, and the
// original exception is the one to report.
void Store::rollback() noexcept {
    char* err = nullptr;
    sqlite3_exec(raw_, "ROLLBACK", nullptr, nullptr, &err);
    sqlite3_free(err);
}

void Store::migrate() {
    // All steps and the new version number commit together, so a failed upgrade leaves the old
    // schema. With a file at version 1 and VERSION at 3, upgradeFrom runs for 1 and then 2.
    write([](Db& db) {
        std::int64_t version = db.queryInt("PRAGMA user_version").value_or(0);
        if (version > schema::VERSION) throw StoreError("the database is of a newer server");
        for (std::int64_t v = version; v < schema::VERSION; ++v) schema::upgradeFrom(db, v);
        // PRAGMA takes no parameters; the version is a constant of the code.
        db.script(schema::SET_VERSION);
    });
}

std::string Store::integrityCheck() {
    return read([](Db& db) { return db.queryText("PRAGMA integrity_check").value_or(""); });
}

}  // namespace gameserver
