#pragma once
// The game server without its network: a request body in, an answer body out. It owns
// the storage, the question banks and the outbox, checks the session of every request
// that needs one, and hands the request to the handler of its action.
//
//   Config c;
//   c.dataDir = "/tmp/datos";
//   std::string error;
//   auto service = GameService::create(c, error);
//   HttpAnswer a = service->handle(Endpoint::Game, R"({"accion":"crear_invitado","version":"1"})");
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "gameserver/clock.h"
#include "gameserver/outbox.h"
#include "gameserver/questions.h"
#include "gameserver/quotas.h"
#include "gameserver/request.h"
#include "gameserver/secrets.h"
#include "gameserver/store.h"
#include "gameserver/throttle.h"

namespace gameserver {

struct Config {
    // Where the database and the outbox live (made when missing).
    std::string dataDir;
    // The folder of the bank files "es.tsv" and "en.tsv".
    std::string questionsDir = VORLINDO_SERVER_QUESTIONS;
    secrets::HashCost hashCost = secrets::HashCost::Interactive;
    // The switches of "orden_publicidad": the bot opponent allowed, the order of the
    // full-screen advertising networks.
    bool botAllowed = true;
    // Whether "login_fb" and "guardar_id_fb" take the Facebook id they are sent as it
    // stands. Nothing here can prove one (the request carries no Facebook proof), so by
    // default both are refused: an id any friends list hands out would open its owner's
    // account. Only for tests of the game's Facebook screens.
    bool unverifiedFacebookIds = false;
    std::string adOrder = "1,2";
    // The system clock when not given.
    std::shared_ptr<const Clock> clock;
    // Where a line per request goes (actions, users, results; never a token or a
    // password). Standard error when not given.
    std::function<void(const std::string&)> log;
};

struct HttpAnswer {
    int status = 200;
    std::string body;
};

// The question banks by language ("es", "en").
using QuestionBanks = std::map<std::string, QuestionBank>;

class GameService {
public:
    static std::unique_ptr<GameService> create(Config config, std::string& error);

    // `address` is the client's network address, for the bounds kept per address; a
    // caller in the same process may leave it empty (one address for all its requests).
    HttpAnswer handle(Endpoint endpoint, std::string_view body, std::string_view address = {});

    Store& store() { return *store_; }
    const Config& config() const { return config_; }
    const QuestionBanks& banks() const { return banks_; }
    const Outbox& outbox() const { return outbox_; }
    void log(const std::string& line) const;

private:
    GameService(Config config, std::unique_ptr<Store> store, QuestionBanks banks);

    Config config_;
    std::unique_ptr<Store> store_;
    QuestionBanks banks_;
    Outbox outbox_;
    LoginThrottle loginThrottle_;
    Quotas quotas_;
};

}  // namespace gameserver
