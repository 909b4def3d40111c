#pragma once
// The handlers of the actions, by family, and what they share. A handler runs after its
// request passed parsing and, when its action needs one, the session check; it refuses by
// throwing Refused, so that nothing it wrote in that transaction stays.
#include <cstdint>
#include <string>
#include <string_view>

#include "gameserver/answer.h"
#include "gameserver/service.h"

namespace gameserver {

struct Context {
    const Request& req;
    std::int64_t user;           // the session's user; 0 for actions without a session
    std::string sessionDigest;   // of the session's token
    std::int64_t now;
    std::string address;         // the client's network address ("" in process)
    Store& store;
    const Config& config;
    const QuestionBanks& banks;
    Outbox& outbox;
    LoginThrottle& loginThrottle;
    Quotas& quotas;
};

using Handler = Answer (*)(Context&);
// The handler of an action of the table, or null.
Handler handlerFor(std::string_view action);

namespace accounts {
Answer login(Context&);
Answer loginFacebook(Context&);
Answer createGuest(Context&);
Answer createUser(Context&);
Answer recoverPassword(Context&);
Answer changeName(Context&);
Answer changePassword(Context&);
Answer saveFacebookId(Context&);
// How long a password sent by mail stays usable.
constexpr std::int64_t MAILED_PASSWORD_SECONDS = 24 * 3600;
}  // namespace accounts

namespace stats {
Answer upload(Context&);
Answer totals(Context&);
Answer achievements(Context&);
}  // namespace stats

namespace rankings {
Answer topDuels(Context&);
Answer topMatches(Context&);
Answer topPanels(Context&);
Answer topPercentage(Context&);
Answer topPoints(Context&);
Answer topSolo(Context&);
Answer friends(Context&);
// Duels a player needs before the share of duels won ranks.
constexpr std::int64_t MIN_DUELS_FOR_PERCENTAGE = 10;
}  // namespace rankings

namespace friends {
Answer list(Context&);
Answer listNetwork(Context&);
Answer search(Context&);
Answer add(Context&);
Answer remove(Context&);
Answer callToDuel(Context&);
Answer byFacebookId(Context&);
Answer networkNotice(Context&);
}  // namespace friends

namespace matches {
Answer duelQuestions(Context&);
Answer soloQuestions(Context&);
// Questions in one batch.
constexpr std::size_t BATCH_SIZE = 10;
}  // namespace matches

namespace switches {
Answer adOrder(Context&);
}  // namespace switches

// --- shared helpers ---

// Without leading and trailing spaces.
std::string trim(std::string_view s);
// Characters of a UTF-8 text.
std::size_t utf8Chars(std::string_view s);
// A user name the server accepts for an account (trimmed by the caller); throws the
// refusal the player sees otherwise.
void checkNewName(const std::string& name);
// "es" or "en"; throws a malformed-request refusal otherwise.
const QuestionBank& bankFor(const Context& ctx, const std::string& language);
// Whether a player account (not a bot) of that id exists.
bool playerExists(Db& db, std::int64_t id);

}  // namespace gameserver
