#include "support/scripted_server.h"

#include <httplib.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "eng/http_client.h"
#include "services/Despliegue.h"

struct ScriptedServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    bool listening = false;

    mutable std::mutex mutex;
    std::condition_variable wake;  // ends delays and silences when the server goes
    bool closing = false;
    std::map<std::string, std::vector<Answer>> script;
    std::map<std::string, std::size_t> served;  // answers given per action
    Answer fallback;
    std::map<std::string, Answer> files;
    std::vector<Received> received;

    std::string previousServer;
    std::string previousGloptera;

    // Returns a copy, so the lock is free while hold() waits and the test may script the action
    // anew in the meantime. An action with no script, or with an empty list, gets the fallback.
    Answer answerFor(const std::string& accion) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = script.find(accion);
        if (it == script.end() || it->second.empty()) return fallback;
        // The counter runs on past the list while the index stops at the last entry: with two
        // answers, four calls take entries 0, 1, 1 and 1.
        std::size_t n = served[accion]++;
        const auto& list = it->second;
        return list[n < list.size() ? n : list.size() - 1];
    }

    // Waits (real time) for the delay, or for ever when silent, unless the server goes.
    // Answers false when the server is going.
    bool hold(const Answer& a) {
        std::unique_lock<std::mutex> lock(mutex);
        if (a.silent) {
            wake.wait(lock, [this] { return closing; });
            return false;
        }
        if (a.delaySeconds > 0) {
            // The predicate keeps a spurious wake-up from cutting the delay short; only closing
            // ends it early.
            wake.wait_for(lock, std::chrono::duration<double>(a.delaySeconds), [this] { return closing; });
        }
        return !closing;
    }

    void record(const httplib::Request& req, const std::string& accion) {
        Received r;
        r.method = req.method;
        r.path = req.path;
        r.accion = accion;
        r.body = req.body;
        r.contentType = req.get_header_value("Content-Type");
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(std::move(r));
    }

    // Pauses before a piece; false when the server is going.
    bool pause(double seconds) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return closing; });
        return !closing;
    }

    void answer(const Answer& a, httplib::Response& res) {
        res.status = a.status;
        if (a.cutOff) {
            // The headers promise a body that never comes: the connection ends first.
            res.set_content_provider(a.body.size() + 1, a.contentType.c_str(),
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (a.pieces <= 0 || a.body.empty()) {
            res.set_content(a.body, a.contentType.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(a.body);
        std::size_t size = body->size();
        std::size_t piece = (size + static_cast<std::size_t>(a.pieces) - 1) / static_cast<std::size_t>(a.pieces);
        double pauseSeconds = a.pauseBetweenPieces;
        res.set_content_provider(size, a.contentType.c_str(),
                                 [this, body, piece, pauseSeconds](std::size_t offset, std::size_t length,
                                                                   httplib::DataSink& sink) {
                                     if (!pause(pauseSeconds)) return false;
                                     std::size_t n = std::min(piece, length);
                                     sink.write(body->data() + offset, n);
                                     return true;
                                 });
    }

    // Can run twice, from refuse() and then from the destructor: the second time listening is
    // false and the thread is no longer joinable, so both steps are skipped.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex so that a handler between testing closing and falling asleep
            // cannot miss the notification. The waiters must be woken before the join, or a silent
            // answer would hold it up for ever.
            closing = true;
        }
        wake.notify_all();
        if (listening) server.stop();
        if (thread.joinable()) thread.join();
        listening = false;
    }
};

namespace {
// Gives an empty string for a body that is not JSON, is not an object or has no text member of
// this name; such a POST is still recorded and answered.
std::string accionOf(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str(), body.size());
    if (d.HasParseError() || !d.IsObject()) return "";
    auto it = d.FindMember("accion");
    if (it == d.MemberEnd() || !it->value.IsString()) return "";
    return std::string(it->value.GetString(), it->value.GetStringLength());
}
}  // namespace

ScriptedServer::ScriptedServer() : impl_(std::make_unique<Impl>()) {
    Impl* im = impl_.get();
    im->fallback.body = R"({"correcto":"false","mensaje":"accion_no_prevista"})";

    im->server.Post(".*", [im](const httplib::Request& req, httplib::Response& res) {
        std::string accion = accionOf(req.body);
        im->record(req, accion);
        Answer a = im->answerFor(accion);
        if (a.relay) a.body = a.relay(req.body);
        if (!im->hold(a)) {
            res.status = 503;
            return;
        }
        im->answer(a, res);
    });
    im->server.Get(".*", [im](const httplib::Request& req, httplib::Response& res) {
        im->record(req, "");
        Answer a;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(im->mutex);
            auto it = im->files.find(req.path);
            if (it != im->files.end()) {
                a = it->second;
                found = true;
            }
        }
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        if (!im->hold(a)) {
            res.status = 503;
            return;
        }
        im->answer(a, res);
    });

    im->server.set_tcp_nodelay(true);
    // One request per connection: a kept-alive connection would hold a server thread
    // (and the server's shutdown) for seconds after the client has finished with it.
    im->server.set_keep_alive_max_count(1);
    im->port = im->server.bind_to_any_port("127.0.0.1");
    im->listening = im->port > 0;
    if (im->listening) {
        im->thread = std::thread([im] { im->server.listen_after_bind(); });
        while (!im->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    im->previousServer = Despliegue::servidor();
    im->previousGloptera = Despliegue::servidorGloptera();
    Despliegue::fijar(Despliegue::SERVIDOR, url("/peticion.php"));
    Despliegue::fijar(Despliegue::SERVIDOR_GLOPTERA, url("/aviso_dravels.php"));
    eng::HttpClient::overrideTimeouts(2.0, 2.0);
}

ScriptedServer::~ScriptedServer() {
    impl_->stop();
    Despliegue::fijar(Despliegue::SERVIDOR, impl_->previousServer);
    Despliegue::fijar(Despliegue::SERVIDOR_GLOPTERA, impl_->previousGloptera);
    eng::HttpClient::clearTimeoutOverride();
}

void ScriptedServer::on(const std::string& accion, const std::string& body) {
    Answer a;
    a.body = body;
    on(accion, a);
}

void ScriptedServer::on(const std::string& accion, const Answer& answer) { onSequence(accion, std::vector<Answer>{answer}); }

void ScriptedServer::onSequence(const std::string& accion, const std::vector<std::string>& bodies) {
    std::vector<Answer> answers;
    for (const auto& b : bodies) {
        Answer a;
        a.body = b;
        answers.push_back(a);
    }
    onSequence(accion, answers);
}

void ScriptedServer::onSequence(const std::string& accion, const std::vector<Answer>& answers) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Replaces the earlier script and restarts the count, so an action scripted anew in mid-test
    // begins with its first new answer.
    impl_->script[accion] = answers;
    impl_->served[accion] = 0;
}

void ScriptedServer::slow(const std::string& accion, double seconds, const std::string& body) {
    Answer a;
    a.body = body;
    a.delaySeconds = seconds;
    on(accion, a);
}

void ScriptedServer::silent(const std::string& accion) {
    Answer a;
    a.silent = true;
    on(accion, a);
}

void ScriptedServer::garbage(const std::string& accion) {
    Answer a;
    a.body = std::string("\x01\x7f<html>{{not json");
    // Appended on its own because a NUL inside the literal would end the string there.
    a.body += '\0';
    a.body += "\xff\xfe]]";
    a.contentType = "application/octet-stream";
    on(accion, a);
}

void ScriptedServer::cutOff(const std::string& accion) {
    Answer a;
    a.cutOff = true;
    on(accion, a);
}

void ScriptedServer::otherwise(const Answer& answer) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->fallback = answer;
}

void ScriptedServer::serve(const std::string& path, const std::string& bytes, const std::string& contentType,
                           int status) {
    Answer a;
    a.body = bytes;
    a.contentType = contentType;
    a.status = status;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->files[path] = a;
}

void ScriptedServer::refuse() { impl_->stop(); }

std::string ScriptedServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

int ScriptedServer::port() const { return impl_->port; }

std::vector<ScriptedServer::Received> ScriptedServer::received() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->received;
}

std::vector<std::string> ScriptedServer::bodies() const {
    std::vector<std::string> out;
    // received() hands over a copy, so the loop runs without the lock while handlers go on
    // recording.
    for (const auto& r : received())
        if (r.method == "POST") out.push_back(r.body);
    return out;
}

std::vector<std::string> ScriptedServer::bodies(const std::string& accion) const {
    std::vector<std::string> out;
    for (const auto& r : received())
        if (r.method == "POST" && r.accion == accion) out.push_back(r.body);
    return out;
}

std::size_t ScriptedServer::count(const std::string& accion) const { return bodies(accion).size(); }

// Counts GET requests as well, unlike count() and bodies(), even those answered with 404.
std::size_t ScriptedServer::requestCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->received.size();
}

namespace {
rapidjson::Document parsed(const std::vector<std::string>& list) {
    rapidjson::Document d;
    if (list.empty()) {
        // An object rather than the default null value, so a test may look members up in it.
        d.SetObject();
        return d;
    }
    d.Parse(list.back().c_str(), list.back().size());
    return d;
}
}  // namespace

rapidjson::Document ScriptedServer::lastBody() const { return parsed(bodies()); }

rapidjson::Document ScriptedServer::lastBody(const std::string& accion) const { return parsed(bodies(accion)); }

// Empty when the body is not a JSON object. A name that occurs twice is listed twice, since
// RapidJSON keeps duplicate members.
std::vector<std::string> ScriptedServer::keysOf(const std::string& body) {
    std::vector<std::string> keys;
    rapidjson::Document d;
    d.Parse(body.c_str(), body.size());
    if (d.HasParseError() || !d.IsObject()) return keys;
    for (auto it = d.MemberBegin(); it != d.MemberEnd(); ++it)
        keys.emplace_back(it->name.GetString(), it->name.GetStringLength());
    return keys;
}

// Leaves the script and its counters alone, so a sequence goes on where it was.
void ScriptedServer::clearReceived() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->received.clear();
}
