// Any bytes as a request body to the game server, at both of its addresses: the parser
// either answers a request whose every required key is present with its type, length and
// range, or a refusal whose message is one of the server's own; and any text it accepted
// goes back out of an answer unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "gameserver/answer.h"
#include "gameserver/messages.h"
#include "gameserver/request.h"

using namespace gameserver;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool isServerMessage(const std::string& m) {
    for (const char* k : messages::ALL)
        if (m == k) return true;
    return false;
}

// A text accepted from a request comes back byte for byte from an answer.
void roundTrip(const std::string& text) {
    Answer a;
    a.set("nombre", text);
    rapidjson::Document d;
    const std::string body = a.body();
    d.Parse(body.c_str(), body.size());
    check(!d.HasParseError() && d.IsObject() && d["nombre"].IsString());
    check(std::string(d["nombre"].GetString(), d["nombre"].GetStringLength()) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (Endpoint endpoint : {Endpoint::Game, Endpoint::Notice}) {
        Parsed p = parseRequest(body, endpoint);
        if (!p.ok()) {
            check(isServerMessage(p.refusal.mensaje));
            check(p.refusal.status == 200 || p.refusal.status == 400 || p.refusal.status == 413);
            continue;
        }
        const Request& r = *p.request;
        check(r.action().endpoint == endpoint);
        check(r.token().size() <= limits::MAX_TOKEN);
        for (const KeySpec& k : r.action().keys) {
            if (!r.has(k.name)) {
                check(!k.required);
                continue;
            }
            if (k.type == KeyType::Int) {
                const std::int64_t v = r.integer(k.name);
                check(v >= k.minInt && v <= k.maxInt);
            } else {
                const std::string& t = r.text(k.name);
                check(t.size() <= k.maxBytes);
                for (unsigned char c : t) check(c >= 0x20 && c != 0x7f);
                roundTrip(t);
            }
        }
    }
    return 0;
}
