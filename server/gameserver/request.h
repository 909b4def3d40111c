#pragma once
// The one way into the server: a request body from the network becomes a Request only
// when it is a JSON object within the limits of limits.h, names an action of the table
// below for the endpoint it came to, and carries every key that action needs with the
// right type and within range. Anything else is a Refusal with the status and the
// "mensaje" to answer, and the reason to log; no handler ever sees it.
//
//   Parsed p = parseRequest(body, Endpoint::Game);
//   if (!p.ok()) return answerRefusal(p.refusal);
//   p.request->integer("idUsuario");   // present and in range: checked above
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gameserver/limits.h"

namespace gameserver {

// The two addresses the game posts to.
enum class Endpoint {
    Game,    // "/peticion.php": every action but one
    Notice,  // "/aviso_dravels.php": the player-network notice
};

enum class KeyType { Int, Text };

struct KeySpec {
    const char* name;
    KeyType type;
    bool required;
    // Texts: most bytes. Integers: the accepted range.
    std::size_t maxBytes = limits::MAX_TEXT;
    std::int64_t minInt = 0;
    std::int64_t maxInt = limits::MAX_ID;
};

struct ActionSpec {
    const char* name;  // the "accion" text
    Endpoint endpoint;
    bool needsSession;
    // When set, this integer key names the session's own user: a request for anyone
    // else is refused as a session that does not hold.
    const char* ownUserKey;
    std::vector<KeySpec> keys;
};

// Every action the game sends, with its keys.
const std::vector<ActionSpec>& actionTable();
// The action of that name for that endpoint, or none.
const ActionSpec* findAction(std::string_view name, Endpoint endpoint);

// A refusal: the HTTP status (the game reads only the body), the "mensaje" key, and a
// reason for the server's log (never holding a secret).
struct Refusal {
    int status = 400;
    std::string mensaje;
    std::string reason;
};

// Thrown by handlers to refuse; the request's changes are rolled back.
class Refused : public std::runtime_error {
public:
    explicit Refused(const char* mensaje, std::string reason = "", int status = 200)
        : std::runtime_error(reason.empty() ? mensaje : reason), refusal_{status, mensaje, std::move(reason)} {}
    const Refusal& refusal() const { return refusal_; }

private:
    Refusal refusal_;
};

class Request {
public:
    struct Value {
        KeyType type;
        std::int64_t integer = 0;
        std::string text;
    };

    Request(const ActionSpec& action, std::map<std::string, Value> values, std::string token, std::string deviceId)
        : action_(&action), values_(std::move(values)), token_(std::move(token)), deviceId_(std::move(deviceId)) {}

    const ActionSpec& action() const { return *action_; }
    const std::string& token() const { return token_; }
    const std::string& deviceId() const { return deviceId_; }

    // Whether an optional key of the action came (required ones always did).
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    // A key of the action's table; a key that did not come throws Refused as a
    // malformed request (handlers use it for keys required only in some forms).
    std::int64_t integer(const std::string& key) const;
    const std::string& text(const std::string& key) const;
    std::optional<std::int64_t> optInteger(const std::string& key) const;
    std::optional<std::string> optText(const std::string& key) const;

private:
    const Value& value(const std::string& key, KeyType type) const;

    const ActionSpec* action_;
    std::map<std::string, Value> values_;
    std::string token_;
    std::string deviceId_;
};

struct Parsed {
    std::optional<Request> request;
    Refusal refusal;  // when there is no request
    bool ok() const { return request.has_value(); }
};

Parsed parseRequest(std::string_view body, Endpoint endpoint);

// The game's version this server speaks ("version" of every request).
constexpr const char* GAME_VERSION = "1";

}  // namespace gameserver
