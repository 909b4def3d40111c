#pragma once
// Sessions: a random token handed out at each log-in, checked on every request that needs
// one. The database keeps only the token's digest. A session left unused for
// IDLE_SECONDS is gone; one older than RENEW_SECONDS is renewed on its next use: the
// answer carries the new token as "newToken" and the old one keeps working for
// GRACE_SECONDS, for the requests the game already had on their way.
#include <cstdint>
#include <string>

namespace gameserver {

class Db;

namespace sessions {

constexpr std::int64_t IDLE_SECONDS = 30 * 24 * 3600;
constexpr std::int64_t RENEW_SECONDS = 7 * 24 * 3600;
constexpr std::int64_t GRACE_SECONDS = 10 * 60;
// Last use is written at most this often, so that reading requests stay reads.
constexpr std::int64_t TOUCH_SECONDS = 3600;

// A new session of `user`; answers its token.
std::string open(Db& db, std::int64_t user, std::int64_t now);

struct Check {
    bool valid = false;
    std::int64_t user = 0;
    std::string digest;    // of the token presented
    std::string newToken;  // set when the session was renewed by this check
};
// Looks the token up; renews it when due.
Check check(Db& db, const std::string& token, std::int64_t now);

// Ends every session of `user` but the one whose digest is `keep`.
void endOthers(Db& db, std::int64_t user, const std::string& keep);
// Forgets sessions that can no longer be used.
void purge(Db& db, std::int64_t now);

}  // namespace sessions
}  // namespace gameserver
