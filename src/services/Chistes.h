#pragma once
// The jokes of the opponent-search popup, one per call, in turn (ids 1 to 100, then 1
// again), kept going across runs by BDLocal::BD_LOCAL_ID_CHISTE. The database comes in
// the package ("chistes.db", tables "chistes" in Spanish and "chistes_en" in English,
// column "chiste"); at the first use in each run it is copied to the writable folder and
// opened read-only there.
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class Chistes {
public:
    // Made at the first call of each run.
    static Chistes* getInstance();
    static Chistes* instancia;

    // The next joke in the device language, or the empty text when the database gives
    // no row.
    std::string dameChiste();

    // The open connection (nullptr when the database could not be opened).
    sqlite3* db = nullptr;

    // Closes the database and forgets the instance, so that the next getInstance()
    // copies and opens it again (tests).
    static void destruirInstancia();

    static constexpr const char* FICHERO = "chistes.db";
    static constexpr int PRIMER_CHISTE = 1;
    static constexpr int ULTIMO_CHISTE = 100;

private:
    Chistes();
    ~Chistes();
    Chistes(const Chistes&) = delete;
    Chistes& operator=(const Chistes&) = delete;

    void abrir();
    // The prepared query of one table, made at its first use.
    sqlite3_stmt* consulta(bool espanol);

    sqlite3_stmt* consultaEs_ = nullptr;
    sqlite3_stmt* consultaEn_ = nullptr;
};
