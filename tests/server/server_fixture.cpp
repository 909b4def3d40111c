#include "server_fixture.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using gameserver::Config;
using gameserver::Endpoint;
using gameserver::GameService;

// The given fields come first, then the four members common to the requests. The fields must not
// name one of those four, or the body would hold a key twice and the parser would refuse it.
std::string requestBody(const std::string& accion, const std::vector<Field>& fields, const std::string& token) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    for (const Field& f : fields) {
        w.Key(f.key.c_str());
        if (const auto* i = std::get_if<std::int64_t>(&f.value)) {
            w.Int64(*i);
        } else {
            const std::string& s = std::get<std::string>(f.value);
            // The length is passed along so that a text with a NUL inside is written whole and
            // escaped, not cut at the NUL.
            w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
        }
    }
    w.Key("accion");
    w.String(accion.c_str());
    w.Key("version");
    w.String("1");
    w.Key("deviceID");
    w.String("dispositivo-de-prueba");
    w.Key("token");
    w.String(token.c_str());
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

Reply parseReply(int status, std::string body) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    // A body that is not JSON is no failure at this point. The document keeps its parse error, and
    // the readers below then answer as if each member were absent.
    r.doc.Parse(r.body.c_str(), r.body.size());
    return r;
}

// FindMember may be called only on an object, so a failed parse and any other JSON type are ruled
// out first. The pointer leads into the document and is valid only as long as this Reply.
const rapidjson::Value* Reply::member(const char* key) const {
    if (doc.HasParseError() || !doc.IsObject()) return nullptr;
    auto it = doc.FindMember(key);
    return it == doc.MemberEnd() ? nullptr : &it->value;
}

// Success is the text "true", as the game expects it. A JSON boolean true, or a missing member,
// counts as not ok.
bool Reply::ok() const {
    const rapidjson::Value* v = member("correcto");
    return v && v->IsString() && std::string(v->GetString()) == "true";
}

std::string Reply::mensaje() const { return text("mensaje"); }

bool Reply::has(const char* key) const { return member(key) != nullptr; }

// Gives 0 for a missing member and for one that is not an integer, such as the text "7". Where 0
// is a possible value, has() tells the two apart.
std::int64_t Reply::integer(const char* key) const {
    const rapidjson::Value* v = member(key);
    return v && v->IsInt64() ? v->GetInt64() : 0;
}

std::string Reply::text(const char* key) const {
    const rapidjson::Value* v = member(key);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

void ServerTest::SetUp() {
    dataDir = scratch.path() + "datos";
    restart();
}

// Ends the service while the log list and its mutex still exist, because the log callback writes
// to them through this.
void ServerTest::TearDown() { service.reset(); }

void ServerTest::restart(Config base) {
    // The old service must be gone before the new one opens the same data directory. Of the
    // settings passed in, the directory, clock, hash cost and log are replaced below, and the
    // others are kept.
    service.reset();
    base.dataDir = dataDir;
    base.clock = clock;
    base.hashCost = gameserver::secrets::HashCost::Minimum;
    base.log = [this](const std::string& line) {
        // logText reads the list under the same lock, so a line logged from another thread cannot
        // disturb a reader.
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.push_back(line);
    };
    std::string error;
    service = GameService::create(base, error);
    // A fatal check leaves only this function. In SetUp GoogleTest then skips the test body, but a
    // test that calls restart itself would carry on with no service.
    ASSERT_TRUE(service) << error;
}

Reply ServerTest::send(const std::string& body, Endpoint endpoint) {
    gameserver::HttpAnswer a = service->handle(endpoint, body);
    return parseReply(a.status, a.body);
}

Reply ServerTest::call(const std::string& accion, const std::vector<Field>& fields, const std::string& token,
                       Endpoint endpoint) {
    return send(requestBody(accion, fields, token), endpoint);
}

// Uses EXPECT because the ASSERT macros need a function that returns void. If the request fails,
// the test is marked as failed and the player has id 0 and an empty token.
ServerTest::Player ServerTest::guest() {
    Reply r = call("crear_invitado", {{"os", "android"}});
    EXPECT_TRUE(r.ok()) << r.body;
    return Player{r.integer("idUsuario"), r.text("nombre"), r.text("token")};
}

// The name is taken from the reply and not from the argument, so the player holds what the server
// says it stored.
ServerTest::Player ServerTest::user(const std::string& name, const std::string& password, const std::string& mail) {
    Reply r = call("crear_usuario_sin_correo", {{"nombre", name}, {"pass", password}, {"mail", mail}, {"os", "android"}});
    EXPECT_TRUE(r.ok()) << r.body;
    return Player{r.integer("idUsuario"), r.text("nombre"), r.text("token")};
}

void ServerTest::upload(const Player& p, const std::vector<Field>& counters) {
    std::vector<Field> fields = {{"idUsuario", p.id}};
    fields.insert(fields.end(), counters.begin(), counters.end());
    Reply r = send(requestBody("mandar_estaditicas", fields, p.token));
    EXPECT_TRUE(r.ok()) << r.body;
}

void ServerTest::acceptUnverifiedFacebookIds() {
    Config c;
    c.unverifiedFacebookIds = true;
    restart(c);
}

void ServerTest::addToTotals(const Player& p, const std::vector<Field>& counters) {
    const std::pair<const char*, const char*> columns[] = {
        {"duelosGanados", "duelos_ganados"}, {"duelosPerdidos", "duelos_perdidos"},
        {"partidas10", "partidas10"},        {"puntos", "puntos"},
        {"preguntasAcertadas", "preguntas_acertadas"}, {"preguntasFalladas", "preguntas_falladas"}};
    service->store().write([&](gameserver::Db& db) {
        for (const Field& f : counters) {
            const std::int64_t n = std::get<std::int64_t>(f.value);
            if (f.key == "preguntasAcertadasSolo") {
                db.exec("UPDATE estadisticas SET solo_ultima = ?, solo_max = max(solo_max, ?), "
                        "solo_partidas = solo_partidas + 1 WHERE usuario = ?",
                        n, n, p.id);
                continue;
            }
            const char* column = nullptr;
            for (const auto& [key, c] : columns)
                if (f.key == key) column = c;
            ASSERT_NE(column, nullptr) << f.key;
            const std::string sql =
                "UPDATE estadisticas SET " + std::string(column) + " = " + column + " + ? WHERE usuario = ?";
            db.exec(sql.c_str(), n, p.id);
        }
    });
}

std::string ServerTest::logText() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::string all;
    for (const auto& l : log_) all += l + "\n";
    return all;
}

std::string ServerTest::databaseBytes() const {
    const std::string db = dataDir + "/" + gameserver::Store::FILE_NAME;
    // SQLite in write-ahead mode keeps recent changes in the "-wal" file until a checkpoint.
    // Reading the main file alone could miss data that was just written.
    return ScratchDir::read(db) + ScratchDir::read(db + "-wal");
}

// Sample keys and values for each action, where self is the player who holds the token. An unknown
// action falls through to an empty list, which the request table test takes as a missing sample.
std::vector<Field> gameFields(const std::string& a, std::int64_t self, std::int64_t other) {
    if (a == "login") return {{"nombre", "ana"}, {"pass", "clave"}, {"os", "android"}};
    if (a == "login_fb")
        return {{"idFB", "fb-1"}, {"nombre", "Ana FB"}, {"mail", "ana@example.org"}, {"idFBBrenquidos", "red-1"},
                {"os", "android"}};
    if (a == "crear_invitado") return {{"os", "android"}};
    if (a == "crear_usuario_sin_correo")
        return {{"nombre", "ana"}, {"pass", "clave"}, {"mail", "ana@example.org"}, {"os", "android"}};
    if (a == "recuperar_contrasena_con_correo") return {{"nombre", "ana"}, {"mail", "ana@example.org"}};
    if (a == "modificar_nombreusuario_con_clave")
        return {{"idUsuario", self}, {"nombre", "ana"}, {"nombreNuevo", "anabel"}, {"pass", "clave"},
                {"mail", "ana@example.org"}};
    if (a == "modificar_clave_con_clave")
        return {{"idUsuario", self}, {"nombre", "ana"}, {"pass", "clave"}, {"passNuevo", "otra"}};
    if (a == "guardar_id_fb")
        return {{"idFB", "fb-2"}, {"idUsuario", self}, {"nombre", "Ana"}, {"mail", "ana@example.org"}};
    if (a == "mandar_estaditicas")
        return {{"idUsuario", self},       {"idContrario", other},        {"duelosGanados", 1},
                {"puntos", 500},           {"preguntasAcertadas", 4},     {"preguntasFalladas", 2},
                {"duelosPerdidos", 0},     {"partidas10", 0}};
    if (a == "buscar_posibles_amigos") return {{"nombre", "ana"}, {"idUsuario", self}};
    if (a == "nuevo_amigo") return {{"idUsuario", self}, {"idNuevoAmigo", other}};
    if (a == "eliminar_amigo") return {{"idUsuario", self}, {"idJugador2", other}};
    if (a == "aviso_partida_tiempo_real")
        return {{"idUsuario", self}, {"nombre", "ana"}, {"idJugador2", other}, {"idioma", "es"}};
    if (a == "partida_nombrefb") return {{"idUsuario", self}, {"idFB", "fb-1"}};
    if (a == "avisar_gloptera_ahora") return {{"idUsuario", self}, {"idJugador2", other}};
    // Here the other player is "idUsuario" and the caller is "idJugador2", as when a room owner
    // asks for the joiner. Swapping them would no longer match how a duel's first request is sent.
    if (a == "dame_pregunta")
        return {{"idUsuario", other}, {"idJugador2", self}, {"nombre", "Rival"}, {"idFB", ""},
                {"peticion", 0},      {"vidas1", 3},        {"idioma", "es"}};
    if (a == "dame_pregunta_solo") return {{"idUsuario", self}, {"vidas1", 3}, {"idioma", "es"}, {"peticion", 0}};
    if (a == "orden_publicidad") return {{"idioma", "es"}};
    // These actions need nothing but the caller's own id, so they share one answer.
    for (const char* own :
         {"obtener_estadis_totales", "obtener_logros", "obtener_estadis_top_ganadas", "obtener_estadis_top_partidas",
          "obtener_estadis_top_paneles", "obtener_estadis_top_porcentaje", "obtener_estadis_top_puntos",
          "obtener_estadis_top_solo", "obtener_estadis_ganadas_perdidas_amigos", "listar_amigos",
          "listar_amigos_gloptera"})
        if (a == own) return {{"idUsuario", self}};
    return {};
}
