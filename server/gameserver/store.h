#pragma once
// The server's storage: one SQLite database file in the data folder, in WAL mode with
// full syncs, so that a change is on disk before its answer leaves. Every read and every
// change runs in a transaction of its own; a handler that throws rolls its transaction
// back, so a refused request changes nothing. One connection serves the whole process,
// one transaction at a time (the database is small and its transactions short; slow work
// such as hashing a password is done outside them).
//
//   store.write([&](Db& db) {
//       db.exec("UPDATE estadisticas SET puntos = puntos + ? WHERE usuario = ?", puntos, id);
//   });
//   auto name = store.read([&](Db& db) { return db.queryText("SELECT nombre FROM usuarios WHERE id = ?", id); });
//
// SQL is always a literal of the code with ? parameters: no value from a request is ever
// part of an SQL text.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement in use; reset and unbound when it goes.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_) { o.stmt_ = nullptr; }

    Statement& bind(int index, std::int64_t v);
    Statement& bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
    Statement& bind(int index, std::string_view v);
    Statement& bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
    Statement& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
    Statement& bind(int index, std::nullptr_t);
    template <class... A>
    Statement& bindAll(A&&... args) {
        int i = 0;
        (bind(++i, std::forward<A>(args)), ...);
        return *this;
    }

    // Runs to the next row: true when there is one.
    bool step();
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// The connection, as a transaction sees it.
class Db {
public:
    explicit Db(sqlite3* db) : db_(db) {}
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // A cached statement for this SQL text.
    Statement prepare(const char* sql);

    template <class... A>
    void exec(const char* sql, A&&... args) {
        Statement s = prepare(sql);
        s.bindAll(std::forward<A>(args)...);
        while (s.step()) {
        }
    }
    // The first column of the first row, if there is a row (and it is not NULL).
    template <class... A>
    std::optional<std::int64_t> queryInt(const char* sql, A&&... args) {
        Statement s = prepare(sql);
        s.bindAll(std::forward<A>(args)...);
        if (!s.step() || s.isNull(0)) return std::nullopt;
        return s.integer(0);
    }
    template <class... A>
    std::optional<std::string> queryText(const char* sql, A&&... args) {
        Statement s = prepare(sql);
        s.bindAll(std::forward<A>(args)...);
        if (!s.step() || s.isNull(0)) return std::nullopt;
        return s.text(0);
    }
    std::int64_t lastInsertId() const;
    int changes() const;
    // Plain SQL of the code (schema, pragmas, transaction control).
    void script(const char* sql);

private:
    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class Store {
public:
    // The database file name inside the data folder.
    static constexpr const char* FILE_NAME = "vorlindo.db";

    // Opens (making them when missing) the data folder, readable by this user only, and
    // its database, and brings the schema up to date. Only one server may use a data
    // folder at a time. Null with the reason on failure.
    static std::unique_ptr<Store> open(const std::string& dataDir, std::string& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Runs `f(db)` in a transaction that may write (BEGIN IMMEDIATE ... COMMIT); an
    // exception rolls it back and goes on to the caller.
    template <class F>
    auto write(F&& f) -> decltype(f(std::declval<Db&>())) {
        return run("BEGIN IMMEDIATE", std::forward<F>(f));
    }
    // The same for reading.
    template <class F>
    auto read(F&& f) -> decltype(f(std::declval<Db&>())) {
        return run("BEGIN", std::forward<F>(f));
    }

    // "ok" when SQLite finds the database sound (PRAGMA integrity_check).
    std::string integrityCheck();
    const std::string& path() const { return path_; }

private:
    Store(sqlite3* db, std::string path, int lockFd);

    template <class F>
    auto run(const char* begin, F&& f) -> decltype(f(std::declval<Db&>())) {
        std::lock_guard<std::mutex> lock(mutex_);
        db_->script(begin);
        try {
            if constexpr (std::is_void_v<decltype(f(*db_))>) {
                f(*db_);
                db_->script("COMMIT");
            } else {
                auto result = f(*db_);
                db_->script("COMMIT");
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    void rollback() noexcept;
    void migrate();

    std::mutex mutex_;
    sqlite3* raw_;
    std::unique_ptr<Db> db_;
    std::string path_;
    int lockFd_;
};

}  // namespace gameserver
