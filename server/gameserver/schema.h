#pragma once
// The database's tables and how an older database is brought up to date. The version is
// kept in SQLite's user_version; each step runs inside the opening transaction.
#include <array>
#include <cstdint>

namespace gameserver {
class Db;
}

namespace gameserver::schema {

constexpr std::int64_t VERSION = 1;
constexpr const char* SET_VERSION = "PRAGMA user_version = 1";

// Brings a database of `version` one step up.
void upgradeFrom(Db& db, std::int64_t version);

// The accounts the game's bot opponent plays under: user ids 1 to 17, made with the
// database. They never log in, and search, friends and rankings leave them out.
struct Bot {
    std::int64_t id;
    const char* nickname;
};
constexpr std::array<Bot, 17> BOTS = {{{1, "Chispa"},
                                       {2, "Trueno"},
                                       {3, "Lince"},
                                       {4, "Cometa"},
                                       {5, "Rayo"},
                                       {6, "Pixel"},
                                       {7, "Bruma"},
                                       {8, "Tornado"},
                                       {9, "Neblina"},
                                       {10, "Faro"},
                                       {11, "Brasa"},
                                       {12, "Sable"},
                                       {13, "Ciclon"},
                                       {14, "Duende"},
                                       {15, "Halcon"},
                                       {16, "Nube"},
                                       {17, "Zafiro"}}};

}  // namespace gameserver::schema
