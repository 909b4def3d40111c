#include "gameserver/quotas.h"

#include "gameserver/counted_keys.h"
#include "gameserver/limits.h"
#include "gameserver/messages.h"
#include "gameserver/request.h"

namespace gameserver {

namespace {

struct Kind {
    Quota quota;
    const char* what;  // for the log
    limits::Bound bound;
};
constexpr Kind KINDS[] = {
    {Quota::GuestsPerAddress, "guest accounts from this address", limits::GUESTS_PER_ADDRESS},
    {Quota::MailsPerAccount, "password mails for this account", limits::MAILS_PER_ACCOUNT},
    {Quota::MailsPerAddress, "password mails from this address", limits::MAILS_PER_ADDRESS},
    {Quota::MatchesPerAccount, "new matches of this player", limits::MATCHES_PER_ACCOUNT},
    {Quota::MatchesPerAddress, "new matches from this address", limits::MATCHES_PER_ADDRESS},
};

}  // namespace

void Quotas::take(Quota quota, const std::string& key, std::int64_t now) {
    const auto index = static_cast<std::size_t>(quota);
    static_assert(std::size(KINDS) == KIND_COUNT, "a bound for every kind of quota");
    const Kind& kind = KINDS[index];
    std::lock_guard<std::mutex> lock(mutex_);
    auto& book = books_[index];
    const auto over = [&](const Window& w) { return now - w.start >= kind.bound.seconds; };
    makeRoomFor(book, key, over, [](const Window& w) { return w.start; });
    Window& w = book[key];
    if (w.used == 0 || over(w)) w = Window{now, 0};
    if (w.used >= kind.bound.count)
        throw Refused(messages::TOO_MANY_REQUESTS, std::string("too many ") + kind.what + " (" +
                                                       std::to_string(kind.bound.count) + " in " +
                                                       std::to_string(kind.bound.seconds) + " s)");
    ++w.used;
}

}  // namespace gameserver
