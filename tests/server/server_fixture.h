#pragma once
// The game server in-process for a test: a service on a scratch data folder with a clock
// the test moves, passwords hashed at the lowest cost, its log kept for the test to read;
// and request bodies built as the game builds them (its keys, then "version",
// "deviceID" and "token").
//
//   Player ana = user("ana", "clave-de-ana");
//   Reply r = call("obtener_logros", {{"idUsuario", ana.id}}, ana.token);
//   EXPECT_TRUE(r.ok()) << r.body;
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "gameserver/service.h"
#include "support/scratch_dir.h"

// One key of a request body.
struct Field {
    Field(const char* k, std::int64_t v) : key(k), value(v) {}
    Field(const char* k, int v) : key(k), value(static_cast<std::int64_t>(v)) {}
    Field(const char* k, const char* v) : key(k), value(std::string(v)) {}
    Field(const char* k, std::string v) : key(k), value(std::move(v)) {}
    std::string key;
    std::variant<std::int64_t, std::string> value;
};

// A body as the game sends it: the fields in order, "accion", then the common keys.
std::string requestBody(const std::string& accion, const std::vector<Field>& fields, const std::string& token = "");

// An answer, parsed.
struct Reply {
    int status = 0;
    std::string body;
    rapidjson::Document doc;

    bool ok() const;  // "correcto" is "true"
    std::string mensaje() const;
    bool has(const char* key) const;
    std::int64_t integer(const char* key) const;  // 0 when absent or not an integer
    std::string text(const char* key) const;      // "" when absent or not a text
    const rapidjson::Value* member(const char* key) const;
};
Reply parseReply(int status, std::string body);

class ServerTest : public ::testing::Test {
protected:
    struct Player {
        std::int64_t id = 0;
        std::string name;
        std::string token;
    };

    void SetUp() override;
    void TearDown() override;

    // Starts the service (again) on the same data folder with this configuration
    // (the data folder, clock, cost and log are the fixture's).
    void restart(gameserver::Config base = gameserver::Config());

    // Starts the service again taking Facebook ids as sent (for the Facebook actions).
    void acceptUnverifiedFacebookIds();

    Reply send(const std::string& body, gameserver::Endpoint endpoint = gameserver::Endpoint::Game);
    Reply call(const std::string& accion, const std::vector<Field>& fields, const std::string& token = "",
               gameserver::Endpoint endpoint = gameserver::Endpoint::Game);

    // Accounts made through the actions, checked to succeed.
    Player guest();
    Player user(const std::string& name, const std::string& password, const std::string& mail = "");
    // Adds counters to a player's totals through an upload.
    void upload(const Player& p, const std::vector<Field>& counters);
    // Adds counters to a player's totals in the database, for totals no one upload may
    // carry ("preguntasAcertadasSolo" sets the last and best solo results).
    void addToTotals(const Player& p, const std::vector<Field>& counters);

    // Every line the service logged so far, joined.
    std::string logText() const;
    // The bytes of the database and its WAL, for checks of what is kept in clear.
    std::string databaseBytes() const;

    ScratchDir scratch;
    std::string dataDir;
    std::shared_ptr<gameserver::ManualClock> clock = std::make_shared<gameserver::ManualClock>();
    std::unique_ptr<gameserver::GameService> service;

private:
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
};

// The keys the game sends with each action of the server's table, in the game's order,
// with `self` as the sender's user id and `other` as another player's. Empty for an
// action the game does not send.
std::vector<Field> gameFields(const std::string& accion, std::int64_t self, std::int64_t other);
