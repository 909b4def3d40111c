#include "gameserver/service.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "gameserver/handlers.h"
#include "gameserver/messages.h"
#include "gameserver/sessions.h"

namespace gameserver {

namespace {

struct Entry {
    const char* action;
    Handler handler;
};

// Every action of the request table has its handler here.
const Entry HANDLERS[] = {
    {"login", accounts::login},
    {"login_fb", accounts::loginFacebook},
    {"crear_invitado", accounts::createGuest},
    {"crear_usuario_sin_correo", accounts::createUser},
    {"recuperar_contrasena_con_correo", accounts::recoverPassword},
    {"modificar_nombreusuario_con_clave", accounts::changeName},
    {"modificar_clave_con_clave", accounts::changePassword},
    {"guardar_id_fb", accounts::saveFacebookId},
    {"obtener_estadis_totales", stats::totals},
    {"obtener_logros", stats::achievements},
    {"mandar_estaditicas", stats::upload},
    {"obtener_estadis_top_ganadas", rankings::topDuels},
    {"obtener_estadis_top_partidas", rankings::topMatches},
    {"obtener_estadis_top_paneles", rankings::topPanels},
    {"obtener_estadis_top_porcentaje", rankings::topPercentage},
    {"obtener_estadis_top_puntos", rankings::topPoints},
    {"obtener_estadis_top_solo", rankings::topSolo},
    {"obtener_estadis_ganadas_perdidas_amigos", rankings::friends},
    {"listar_amigos", friends::list},
    {"listar_amigos_gloptera", friends::listNetwork},
    {"buscar_posibles_amigos", friends::search},
    {"nuevo_amigo", friends::add},
    {"eliminar_amigo", friends::remove},
    {"aviso_partida_tiempo_real", friends::callToDuel},
    {"partida_nombrefb", friends::byFacebookId},
    {"avisar_gloptera_ahora", friends::networkNotice},
    {"dame_pregunta", matches::duelQuestions},
    {"dame_pregunta_solo", matches::soloQuestions},
    {"orden_publicidad", switches::adOrder},
};

HttpAnswer toHttp(const Answer& a) { return HttpAnswer{a.status(), a.body()}; }

// "-> X (why)" for mensaje X and reason why; just "-> X" when the reason is empty or repeats the
// mensaje.
std::string describe(const Refusal& r) {
    return "-> " + r.mensaje + (r.reason.empty() || r.reason == r.mensaje ? "" : " (" + r.reason + ")");
}

}  // namespace

// A linear search by exact, case-sensitive name; null when nothing matches.
Handler handlerFor(std::string_view action) {
    for (const Entry& e : HANDLERS)
        if (action == e.action) return e.handler;
    return nullptr;
}

// Members are initialised in the order the class declares them, so config_ is already filled when
// outbox_ reads its dataDir. Moving outbox_ above config_ in the header would break this.
GameService::GameService(Config config, std::unique_ptr<Store> store, QuestionBanks banks)
    : config_(std::move(config)), store_(std::move(store)), banks_(std::move(banks)), outbox_(config_.dataDir) {}

std::unique_ptr<GameService> GameService::create(Config config, std::string& error) {
    if (!secrets::init()) {
        error = "libsodium cannot start";
        return nullptr;
    }
    for (const ActionSpec& a : actionTable()) {
        if (!handlerFor(a.name)) {
            error = std::string("no handler for the action ") + a.name;
            return nullptr;
        }
    }
    QuestionBanks banks;
    for (const char* language : {"es", "en"}) {
        QuestionBank bank;
        std::string dir = config.questionsDir;
        if (!dir.empty() && dir.back() != '/') dir += '/';
        if (!QuestionBank::load(dir + language + ".tsv", bank, error)) return nullptr;
        banks.emplace(language, std::move(bank));
    }
    if (!config.clock) config.clock = std::make_shared<SystemClock>();
    // Made now, so that the first log-in of an unknown name costs what any other does.
    if (secrets::standInHash(config.hashCost).empty()) {
        error = "no memory to hash a password";
        return nullptr;
    }
    std::unique_ptr<Store> store = Store::open(config.dataDir, error);
    if (!store) return nullptr;
    const std::int64_t now = config.clock->now();
    try {
        store->write([&](Db& db) { sessions::purge(db, now); });
    } catch (const StoreError& e) {
        error = e.what();
        return nullptr;
    }
    return std::unique_ptr<GameService>(new GameService(std::move(config), std::move(store), std::move(banks)));
}

void GameService::log(const std::string& line) const {
    if (config_.log) {
        config_.log(line);
        return;
    }
    // One mutex for all services in the process, keeping lines from different threads apart. A
    // config_.log function is called without it and must do its own locking.
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    std::fprintf(stderr, "%s\n", line.c_str());
}

HttpAnswer GameService::handle(Endpoint endpoint, std::string_view body, std::string_view address) {
    const auto started = std::chrono::steady_clock::now();
    const auto ms = [&] {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f ms",
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        return std::string(buf);
    };

    Parsed parsed = parseRequest(body, endpoint);
    if (!parsed.ok()) {
        log("request " + describe(parsed.refusal));
        return toHttp(Answer::refusal(parsed.refusal.mensaje, parsed.refusal.status));
    }
    const Request& req = *parsed.request;
    const ActionSpec& action = req.action();
    const std::int64_t now = config_.clock->now();
    std::string who;

    sessions::Check session;
    // A renewed session's token goes with every answer, a refusal's too: the old token
    // stops working soon.
    const auto withToken = [&](Answer a) {
        if (!session.newToken.empty()) a.set("newToken", session.newToken);
        return toHttp(a);
    };
    try {
        if (action.needsSession) {
            session = store_->write([&](Db& db) { return sessions::check(db, req.token(), now); });
            if (!session.valid) throw Refused(messages::OLD_TOKEN, "no valid session");
            who = " usuario=" + std::to_string(session.user);
            if (action.ownUserKey && req.integer(action.ownUserKey) != session.user)
                throw Refused(messages::OLD_TOKEN, std::string("the session is not of the \"") + action.ownUserKey +
                                                       "\" " + std::to_string(req.integer(action.ownUserKey)));
        }
        Context ctx{req,     session.user, session.digest, now,           std::string(address), *store_,
                    config_, banks_,       outbox_,        loginThrottle_, quotas_};
        Answer answer = handlerFor(action.name)(ctx);
        log(std::string("accion=") + action.name + who + " -> correcto " + ms());
        return withToken(std::move(answer));
    } catch (const Refused& r) {
        log(std::string("accion=") + action.name + who + " " + describe(r.refusal()) + " " + ms());
        return withToken(Answer::refusal(r.refusal().mensaje, r.refusal().status));
    } catch (const StoreError& e) {
        log(std::string("accion=") + action.name + who + " -> " + messages::SERVER_ERROR + " (storage: " + e.what() +
            ")");
        return withToken(Answer::refusal(messages::SERVER_ERROR, 500));
    }
}

// --- shared helpers ---

std::string trim(std::string_view s) {
    // Removes plain spaces only, not tabs or line breaks. "  Ana " has b = 2 and e = 5, giving
    // "Ana"; a text of spaces gives an empty one.
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::size_t utf8Chars(std::string_view s) {
    std::size_t n = 0;
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "Iñaki" is 6 bytes but 5
    // characters. An accent sent as a separate combining mark counts as one more.
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
    return n;
}

void checkNewName(const std::string& name) {
    if (name.empty()) throw Refused(messages::EMPTY_FIELDS, "empty user name");
    if (name.size() < limits::NAME_MIN_BYTES || utf8Chars(name) > limits::NAME_MAX_CHARS)
        throw Refused(messages::BAD_NAME, "a user name has 3 bytes to 13 characters");
    if (name.find(',') != std::string::npos) throw Refused(messages::BAD_NAME, "a user name holds no comma");
}

// The reference points into the service's own map, so it holds as long as the service does.
const QuestionBank& bankFor(const Context& ctx, const std::string& language) {
    auto it = ctx.banks.find(language);
    if (it == ctx.banks.end())
        throw Refused(messages::UNKNOWN_REQUEST, "\"idioma\" must be \"es\" or \"en\"", 400);
    return it->second;
}

// Bots count as missing, so ids 1 to 17 answer false although they have rows.
bool playerExists(Db& db, std::int64_t id) {
    return db.queryInt("SELECT 1 FROM usuarios WHERE id = ? AND bot = 0", id).has_value();
}

}  // namespace gameserver
