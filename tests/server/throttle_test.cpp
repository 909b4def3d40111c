// The log-in throttle and the bounds over time, on the service's own clock: delays that
// grow, a door that opens again when its delay has passed, windows that end; and a log-in
// that costs one password hash whatever the name; tables of counts that keep their size.
#include <atomic>
#include <thread>

#include "gameserver/limits.h"
#include "gameserver/messages.h"
#include "gameserver/quotas.h"
#include "gameserver/secrets.h"
#include "gameserver/throttle.h"
#include "server_fixture.h"

using namespace gameserver;

namespace {

class ServerThrottle : public ServerTest {
protected:
    Reply login(const std::string& name, const std::string& password) {
        return call("login", {{"nombre", name}, {"pass", password}, {"os", "android"}});
    }
    // Fails `n` log-ins of `name`, each checked (so each a failure counted).
    void fail(const std::string& name, int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(login(name, "adivina").mensaje(), messages::WRONG_PASSWORD) << i;
    }
};

TEST_F(ServerThrottle, EachFailurePastTheFreeOnesDoublesTheDelayAndTheRightPasswordWorksAfterIt) {
    user("Ana", "clave");
    const limits::Backoff& b = limits::LOGIN_PER_ACCOUNT;
    fail("Ana", b.freeFailures);
    EXPECT_TRUE(login("Ana", "clave").ok()) << "the free failures closed the door";
    // A success forgets them: the free ones are free again.
    fail("Ana", b.freeFailures);
    std::int64_t delay = b.firstDelaySeconds;
    for (int round = 0; round < 12; ++round) {
        ASSERT_EQ(login("Ana", "adivina").mensaje(), messages::WRONG_PASSWORD) << round;
        // Closed, to the right password too, until the delay has passed.
        EXPECT_EQ(login("ana", "clave").mensaje(), messages::TOO_MANY_ATTEMPTS) << round;
        clock->advance(delay - 1);
        EXPECT_EQ(login("Ana", "clave").mensaje(), messages::TOO_MANY_ATTEMPTS) << round;
        clock->advance(1);
        delay = std::min(delay * 2, b.maxDelaySeconds);
    }
    EXPECT_EQ(delay, b.maxDelaySeconds) << "the delays never reached the longest";
    EXPECT_TRUE(login("Ana", "clave").ok());
    // A quiet time forgets the failures too.
    fail("Ana", b.freeFailures);
    clock->advance(b.forgetSeconds);
    fail("Ana", b.freeFailures);
    EXPECT_TRUE(login("Ana", "clave").ok());
}

TEST_F(ServerThrottle, GuessesSentSideBySideGetNoMoreTriesThanOneAfterAnother) {
    user("Ana", "clave");
    fail("Ana", limits::LOGIN_PER_ACCOUNT.freeFailures);
    // The next failure closes the door: of guesses sent at once, one is checked.
    constexpr int GUESSES = 8;
    std::atomic<int> checked{0}, refused{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < GUESSES; ++i) {
        guessers.emplace_back([&] {
            const std::string m = login("Ana", "adivina").mensaje();
            if (m == messages::WRONG_PASSWORD) ++checked;
            if (m == messages::TOO_MANY_ATTEMPTS) ++refused;
        });
    }
    for (auto& t : guessers) t.join();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(refused, GUESSES - 1);
}

TEST_F(ServerThrottle, ALogInCostsOnePasswordCheckWhateverTheName) {
    user("Ana", "clave");
    Player g = guest();  // an account without a password
    struct Case {
        const char* what;
        std::string name;
        const char* password;
        const char* mensaje;
    };
    const Case cases[] = {
        {"the right password", "Ana", "clave", ""},
        {"a wrong password", "Ana", "mala", messages::WRONG_PASSWORD},
        {"a name without an account", "Nadie", "mala", messages::NO_SUCH_USER},
        {"an account without a password", g.name, "mala", messages::WRONG_PASSWORD},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = secrets::hashesRun();
        Reply r = login(c.name, c.password);
        EXPECT_EQ(r.mensaje(), c.mensaje) << c.what;
        EXPECT_EQ(secrets::hashesRun() - before, 1u) << c.what;
    }
    // A closed door checks nothing at all (one failure of Ana's is counted above).
    fail("Ana", limits::LOGIN_PER_ACCOUNT.freeFailures);
    const std::uint64_t before = secrets::hashesRun();
    EXPECT_EQ(login("Ana", "clave").mensaje(), messages::TOO_MANY_ATTEMPTS);
    EXPECT_EQ(secrets::hashesRun(), before);
}

TEST_F(ServerThrottle, ABoundRefusesUntilItsWindowEnds) {
    user("Ana", "clave", "ana@example.org");
    Player p = guest();
    struct Case {
        const char* what;
        limits::Bound bound;
        std::function<Reply()> ask;
    };
    const Case cases[] = {
        {"guests", limits::GUESTS_PER_ADDRESS, [&] { return call("crear_invitado", {{"os", "android"}}); }},
        {"password mails", limits::MAILS_PER_ACCOUNT,
         [&] { return call("recuperar_contrasena_con_correo", {{"nombre", "Ana"}, {"mail", "ana@example.org"}}); }},
        {"new matches", limits::MATCHES_PER_ACCOUNT,
         [&] { return call("dame_pregunta_solo", gameFields("dame_pregunta_solo", p.id, 0), p.token); }},
    };
    for (const Case& c : cases) {
        // The guest made above counts towards the guests' bound.
        const int used = std::string(c.what) == "guests" ? 1 : 0;
        for (int i = used; i < c.bound.count; ++i) ASSERT_TRUE(c.ask().ok()) << c.what << " " << i;
        Reply over = c.ask();
        EXPECT_EQ(over.mensaje(), messages::TOO_MANY_REQUESTS) << c.what << ": " << over.body;
        clock->advance(c.bound.seconds - 1);
        EXPECT_EQ(c.ask().mensaje(), messages::TOO_MANY_REQUESTS) << c.what;
        clock->advance(1);
        EXPECT_TRUE(c.ask().ok()) << c.what;
    }
    EXPECT_NE(logText().find("too many"), std::string::npos) << logText();
}

// However many keys a flood brings, a table of counts keeps its bound: a key refused is
// kept while there is room, and a new key in a full table pushes out the oldest one.
TEST(CountTables, AFullTableForgetsItsOldestKeyForANewOne) {
    struct Case {
        const char* what;
        std::function<void(const std::string&, std::int64_t)> use;  // one more under the key
        std::function<bool(const std::string&, std::int64_t)> refused;
        int usesToRefuse;
    };
    Quotas quotas;
    LoginThrottle throttle;
    const auto refusedByQuota = [&](const std::string& key, std::int64_t now) {
        try {
            quotas.take(Quota::GuestsPerAddress, key, now);
            return false;
        } catch (const Refused&) {
            return true;
        }
    };
    const Case cases[] = {
        {"quotas", [&](const std::string& key, std::int64_t now) { refusedByQuota(key, now); }, refusedByQuota,
         limits::GUESTS_PER_ADDRESS.count},
        // Each name from an address of its own, so that only the names' table fills.
        {"log-in throttle", [&](const std::string& key, std::int64_t now) { throttle.attempt(key, key, now); },
         [&](const std::string& key, std::int64_t now) { return throttle.attempt(key, key, now) > 0; },
         limits::LOGIN_PER_ACCOUNT.freeFailures + 1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.usesToRefuse; ++i) c.use("oldest", 0);
        for (std::size_t i = 1; i < limits::MAX_COUNTED_KEYS; ++i) c.use("key" + std::to_string(i), 1);
        EXPECT_TRUE(c.refused("oldest", 1)) << c.what << ": kept while the table has room";
        c.use("newest", 1);
        EXPECT_FALSE(c.refused("oldest", 1)) << c.what << ": the oldest key was kept past the bound";
    }
}

}  // namespace
