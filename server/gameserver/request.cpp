#include "gameserver/request.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "gameserver/messages.h"

namespace gameserver {

namespace {

// Keys shared by several actions.
KeySpec idUsuario() { return {"idUsuario", KeyType::Int, true, 0, 1, limits::MAX_ID}; }
KeySpec idKey(const char* name) { return {name, KeyType::Int, true, 0, 1, limits::MAX_ID}; }
KeySpec text(const char* name, std::size_t maxBytes = limits::MAX_TEXT) { return {name, KeyType::Text, true, maxBytes}; }
KeySpec optText(const char* name, std::size_t maxBytes = limits::MAX_TEXT) {
    return {name, KeyType::Text, false, maxBytes};
}
KeySpec counter(const char* name, std::int64_t most) { return {name, KeyType::Int, false, 0, 0, most}; }
KeySpec language() { return text("idioma", limits::MAX_LANGUAGE); }
KeySpec batch() { return {"peticion", KeyType::Int, true, 0, 0, limits::MAX_BATCH}; }
KeySpec lives() { return {"vidas1", KeyType::Int, false, 0, 1, limits::MAX_LIVES}; }

std::vector<ActionSpec> buildTable() {
    const Endpoint G = Endpoint::Game;
    const bool S = true;   // needs a session
    const bool N = false;  // does not
    const char* own = "idUsuario";
    std::vector<ActionSpec> t = {
        // Accounts.
        {"login", G, N, nullptr, {text("nombre"), text("pass", limits::MAX_PASSWORD), optText("os")}},
        {"login_fb",
         G,
         N,
         nullptr,
         {text("idFB", limits::MAX_ID_FB), text("nombre"), text("mail", limits::MAX_MAIL),
          optText("idFBBrenquidos", limits::MAX_ID_FB), optText("os")}},
        {"crear_invitado", G, N, nullptr, {optText("os")}},
        {"crear_usuario_sin_correo",
         G,
         N,
         nullptr,
         {text("nombre"), text("pass", limits::MAX_PASSWORD), text("mail", limits::MAX_MAIL), optText("os")}},
        {"recuperar_contrasena_con_correo", G, N, nullptr, {text("nombre"), text("mail", limits::MAX_MAIL)}},
        {"modificar_nombreusuario_con_clave",
         G,
         S,
         own,
         {idUsuario(), text("nombre"), text("nombreNuevo"), optText("pass", limits::MAX_PASSWORD),
          optText("mail", limits::MAX_MAIL), optText("passNuevo", limits::MAX_PASSWORD),
          {"invitado", KeyType::Int, false, 0, 1, 1}}},
        {"modificar_clave_con_clave",
         G,
         S,
         own,
         {idUsuario(), text("nombre"), text("pass", limits::MAX_PASSWORD), text("passNuevo", limits::MAX_PASSWORD)}},
        {"guardar_id_fb",
         G,
         S,
         own,
         {text("idFB", limits::MAX_ID_FB), idUsuario(), text("nombre"), text("mail", limits::MAX_MAIL)}},
        // Statistics, achievements and rankings.
        {"obtener_estadis_totales", G, S, nullptr, {idUsuario()}},
        {"obtener_logros", G, S, own, {idUsuario()}},
        {"obtener_estadis_top_ganadas", G, S, own, {idUsuario()}},
        {"obtener_estadis_top_partidas", G, S, own, {idUsuario()}},
        {"obtener_estadis_top_paneles", G, S, own, {idUsuario()}},
        {"obtener_estadis_top_porcentaje", G, S, own, {idUsuario()}},
        {"obtener_estadis_top_puntos", G, S, own, {idUsuario()}},
        {"obtener_estadis_top_solo", G, S, own, {idUsuario()}},
        {"obtener_estadis_ganadas_perdidas_amigos", G, S, own, {idUsuario()}},
        {"mandar_estaditicas",
         G,
         S,
         own,
         {idUsuario(), counter("duelosGanados", limits::MAX_UPLOAD_DUELS),
          counter("duelosPerdidos", limits::MAX_UPLOAD_DUELS), counter("partidas10", limits::MAX_UPLOAD_DUELS),
          counter("puntos", limits::MAX_UPLOAD_POINTS), counter("preguntasAcertadas", limits::MAX_UPLOAD_QUESTIONS),
          counter("preguntasFalladas", limits::MAX_UPLOAD_QUESTIONS),
          counter("preguntasAcertadasSolo", limits::MAX_SOLO_HITS),
          {"idContrario", KeyType::Int, false, 0, 0, limits::MAX_ID}}},
        // Friends, search and notices.
        {"listar_amigos", G, S, own, {idUsuario()}},
        {"listar_amigos_gloptera", G, S, own, {idUsuario()}},
        {"buscar_posibles_amigos", G, S, own, {text("nombre"), idUsuario()}},
        {"nuevo_amigo", G, S, own, {idUsuario(), idKey("idNuevoAmigo")}},
        {"eliminar_amigo", G, S, own, {idUsuario(), idKey("idJugador2")}},
        {"aviso_partida_tiempo_real", G, S, own, {idUsuario(), text("nombre"), idKey("idJugador2"), language()}},
        {"partida_nombrefb", G, S, own, {idUsuario(), text("idFB", limits::MAX_ID_FB)}},
        {"avisar_gloptera_ahora", Endpoint::Notice, S, own, {idUsuario(), idKey("idJugador2")}},
        // Questions. The session's user is one of the two players, checked by the handler.
        {"dame_pregunta",
         G,
         S,
         nullptr,
         {idUsuario(), idKey("idJugador2"), optText("nombre"), optText("idFB", limits::MAX_ID_FB), batch(), lives(),
          language()}},
        {"dame_pregunta_solo", G, S, own, {idUsuario(), lives(), language(), batch()}},
        // Server switches, asked also without an account.
        {"orden_publicidad", G, N, nullptr, {language()}},
    };
    return t;
}

// One member of the top-level object as the reader saw it.
struct Raw {
    // Other covers null, booleans, fractions, nested values and integers beyond 64 signed bits. It
    // matches neither key type, so an optional key sent as null is refused, not taken as absent.
    enum class Kind { Text, Int, Other } kind = Kind::Other;
    std::int64_t integer = 0;
    std::string text;
};

// Reads a flat JSON object without building a document, so that nesting, size and
// repeated keys are refused while reading.
class FlatObjectReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FlatObjectReader> {
public:
    // Only members of the top-level object are kept here, by key.
    std::map<std::string, Raw> members;
    std::string problem;  // set when the reader stopped on purpose

    bool Null() { return scalar(Raw{}); }
    bool Bool(bool) { return scalar(Raw{}); }
    // The reader calls a different method by sign and size: 5 arrives as Uint and -5 as Int. All
    // of them end in the same 64-bit form, so checkKey() has one integer kind to test. A number
    // written as 1.0 arrives as Double and does not count as an integer.
    bool Int(int i) { return scalar(integer(i)); }
    bool Uint(unsigned u) { return scalar(integer(u)); }
    bool Int64(std::int64_t i) { return scalar(integer(i)); }
    bool Uint64(std::uint64_t u) {
        // 9223372036854775808 is one more than the signed type holds; converting it would change
        // its value, so it becomes Other.
        return scalar(u <= static_cast<std::uint64_t>(INT64_MAX) ? integer(static_cast<std::int64_t>(u)) : Raw{});
    }
    bool Double(double) { return scalar(Raw{}); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return scalar(Raw{}); }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        Raw r;
        r.kind = Raw::Kind::Text;
        // Copying by length keeps a zero byte that came as an escape inside the text, so that the
        // control character check can see it.
        r.text.assign(s, n);
        return scalar(std::move(r));
    }
    bool StartObject() { return open(true); }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        // Keys inside nested values are passed over, leaving key_ as the name of the top-level
        // member.
        if (depth_ != 1) return true;
        key_.assign(s, n);
        // The previous member's value is already stored when the next key arrives, so looking in
        // the map is enough to find a repeat. Without this the later value would silently replace
        // the earlier one.
        if (members.count(key_)) return stop("the key \"" + printable(key_) + "\" comes twice");
        // Tested before the new member is stored: with 64 members in the map, the 65th key stops
        // the reading.
        if (members.size() >= limits::MAX_MEMBERS) return stop("too many members");
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    bool sawObject() const { return sawObject_; }

private:
    static Raw integer(std::int64_t i) {
        Raw r;
        r.kind = Raw::Kind::Int;
        r.integer = i;
        return r;
    }
    static std::string printable(const std::string& s) {
        std::string out;
        for (char c : s.substr(0, 40)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
        return out;
    }
    bool stop(std::string why) {
        problem = std::move(why);
        // Returning false from a handler method makes the reader give up at once with an error of
        // its own, so the real reason is kept in problem.
        return false;
    }
    bool scalar(Raw r) {
        // Depth 0 means the value is the body itself, such as a bare 5.
        if (depth_ == 0) return stop("the body is not a JSON object");
        // Values deeper down are dropped; their member was already stored as Other when the
        // nesting opened.
        if (depth_ == 1) members[key_] = std::move(r);
        return true;
    }
    bool open(bool isObject) {
        if (depth_ == 0) {
            if (!isObject) return stop("the body is not a JSON object");
            sawObject_ = true;
        } else if (depth_ == 1) {
            members[key_] = Raw{};  // a nested value is of no type a key takes
        }
        // The top-level object counts as level 1, so three levels may open inside it and the
        // fourth is refused.
        if (++depth_ > limits::MAX_DEPTH) return stop("nested too deep");
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    bool sawObject_ = false;
    std::string key_;
};

Refusal malformed(std::string reason) { return Refusal{400, messages::UNKNOWN_REQUEST, std::move(reason)}; }

bool hasControlCharacter(const std::string& s) {
    // The bytes are taken as unsigned because plain char may be signed, and then every byte of a
    // character such as "ñ" would be negative and count as below 0x20.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Checks one key of the action's table; answers the refusal reason, empty when fine.
std::string checkKey(const KeySpec& k, const Raw& raw, Request::Value& out) {
    // Request::value() later compares this type with the one the handler asks for.
    out.type = k.type;
    if (k.type == KeyType::Int) {
        if (raw.kind != Raw::Kind::Int) return std::string("\"") + k.name + "\" must be an integer";
        // Both ends are allowed: for "peticion", 0 and 10000 pass while -1 and 10001 are refused.
        if (raw.integer < k.minInt || raw.integer > k.maxInt)
            return std::string("\"") + k.name + "\" is out of range (" + std::to_string(k.minInt) + " to " +
                   std::to_string(k.maxInt) + ")";
        out.integer = raw.integer;
        return "";
    }
    if (raw.kind != Raw::Kind::Text) return std::string("\"") + k.name + "\" must be a text";
    if (raw.text.size() > k.maxBytes)
        return std::string("\"") + k.name + "\" is longer than " + std::to_string(k.maxBytes) + " bytes";
    if (hasControlCharacter(raw.text)) return std::string("\"") + k.name + "\" holds a control character";
    out.text = raw.text;
    return "";
}

// "token" and "deviceID" come with every request the game serialises; either may be empty.
bool commonText(const std::map<std::string, Raw>& m, const char* key, std::size_t maxBytes, std::string& out,
                std::string& reason) {
    auto it = m.find(key);
    // A missing member leaves out empty, so the caller sees no difference between absent and
    // empty.
    if (it == m.end()) return true;
    if (it->second.kind != Raw::Kind::Text || it->second.text.size() > maxBytes ||
        hasControlCharacter(it->second.text)) {
        reason = std::string("\"") + key + "\" must be a text of at most " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    out = it->second.text;
    return true;
}

}  // namespace

const std::vector<ActionSpec>& actionTable() {
    // Built once, on the first call, and kept until the program ends, so pointers to its rows stay
    // valid. Initialising a local static is thread-safe, which matters as requests are served by a
    // pool of threads.
    static const std::vector<ActionSpec> table = buildTable();
    return table;
}

const ActionSpec* findAction(std::string_view name, Endpoint endpoint) {
    for (const ActionSpec& a : actionTable())
        if (a.endpoint == endpoint && name == a.name) return &a;
    return nullptr;
}

Parsed parseRequest(std::string_view body, Endpoint endpoint) {
    Parsed p;
    // The HTTP server sets the same limit, but checking again keeps the bound for any other
    // caller, before any parsing is done.
    if (body.size() > limits::MAX_BODY) {
        p.refusal = Refusal{413, messages::UNKNOWN_REQUEST, "the body is larger than " +
                                                                std::to_string(limits::MAX_BODY) + " bytes"};
        return p;
    }
    FlatObjectReader handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(body.data(), body.size());
    rapidjson::ParseResult r =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(stream, handler);
    // This must come before the IsError() test: a deliberate stop is also reported as a parse
    // error, and its real reason would be lost.
    if (!handler.problem.empty()) {
        p.refusal = malformed(handler.problem);
        return p;
    }
    if (r.IsError()) {
        p.refusal = malformed(std::string("the body is not JSON (") + rapidjson::GetParseError_En(r.Code()) +
                              " at byte " + std::to_string(r.Offset()) + ")");
        return p;
    }
    if (!handler.sawObject()) {
        p.refusal = malformed("the body is not a JSON object");
        return p;
    }
    const auto& m = handler.members;

    auto accion = m.find("accion");
    if (accion == m.end() || accion->second.kind != Raw::Kind::Text) {
        p.refusal = malformed("no \"accion\" text");
        return p;
    }
    auto version = m.find("version");
    if (version == m.end() || version->second.kind != Raw::Kind::Text) {
        p.refusal = malformed("no \"version\" text");
        return p;
    }
    // The version is compared before the action is looked up, so a game of another version is told
    // so even when its action is not in the table. The match is exact, and this refusal goes out
    // with status 200 rather than 400.
    if (version->second.text != GAME_VERSION) {
        p.refusal = Refusal{200, messages::OLD_VERSION, "version \"" + version->second.text.substr(0, 16) + "\""};
        return p;
    }
    const ActionSpec* action = findAction(accion->second.text, endpoint);
    if (!action) {
        // The client's text goes into the reason, so it is cut to 60 bytes and its control
        // characters become question marks.
        std::string name = accion->second.text.substr(0, 60);
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        p.refusal = malformed("unknown action \"" + name + "\" for this address");
        return p;
    }

    // Only the form of the token is checked here; whether it belongs to a session is not decided
    // in this function.
    std::string token, deviceId, reason;
    if (!commonText(m, "token", limits::MAX_TOKEN, token, reason) ||
        !commonText(m, "deviceID", limits::MAX_TEXT, deviceId, reason)) {
        p.refusal = malformed(reason);
        return p;
    }

    std::map<std::string, Request::Value> values;
    // The loop follows the table, not the body: a member the row does not list is ignored, and the
    // first failing key in table order gives the reason.
    for (const KeySpec& k : action->keys) {
        auto it = m.find(k.name);
        if (it == m.end()) {
            if (k.required) {
                p.refusal = malformed(std::string(action->name) + " needs \"" + k.name + "\"");
                return p;
            }
            // An absent optional key gets no entry at all, which is how optInteger() and optText()
            // can tell it from a sent value.
            continue;
        }
        Request::Value v;
        std::string why = checkKey(k, it->second, v);
        if (!why.empty()) {
            p.refusal = malformed(std::string(action->name) + ": " + why);
            return p;
        }
        values.emplace(k.name, std::move(v));
    }
    // The request is filled in only here, after every check has passed, so a caller gets either a
    // refusal or a complete request.
    p.request.emplace(*action, std::move(values), std::move(token), std::move(deviceId));
    return p;
}

const Request::Value& Request::value(const std::string& key, KeyType type) const {
    auto it = values_.find(key);
    // Reached when a handler asks for a key that its row does not list, that was optional and not
    // sent, or that has the other type. The handler needs no check of its own, as the exception
    // carries the refusal.
    if (it == values_.end() || it->second.type != type)
        throw Refused(messages::UNKNOWN_REQUEST, std::string(action_->name) + " needs \"" + key + "\"", 400);
    return it->second;
}

std::int64_t Request::integer(const std::string& key) const { return value(key, KeyType::Int).integer; }

// The reference points into this Request and must not be kept longer than it.
const std::string& Request::text(const std::string& key) const { return value(key, KeyType::Text).text; }

std::optional<std::int64_t> Request::optInteger(const std::string& key) const {
    // Only absence gives nullopt; a key present with the other type still throws. soloQuestions()
    // uses this to fall back to 3 lives when "vidas1" was not sent.
    if (!has(key)) return std::nullopt;
    return integer(key);
}

std::optional<std::string> Request::optText(const std::string& key) const {
    if (!has(key)) return std::nullopt;
    // Unlike text(), this hands back a copy, which stays valid on its own.
    return text(key);
}

}  // namespace gameserver
