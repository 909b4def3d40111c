#pragma once
// A scripted game server on loopback for tests: it answers each "accion" of a POSTed
// JSON body as the test says, records every body it received, and can be slow, silent,
// refuse connections or answer garbage. GET requests are served from files the test
// registers (pictures).
//
//   ScriptedServer server;                        // points the game's endpoints at itself
//   server.on("login", R"({"correcto":"true","idUsuario":7})");
//   ... the game sends ...
//   settleHttp();
//   EXPECT_EQ(server.count("login"), 1u);
//   EXPECT_STREQ(server.lastBody()["nombre"].GetString(), "ana");
//
// While a server exists the HTTP client's time-outs are cut to 2 s (connect and read) so
// that a scripting mistake costs seconds, not minutes; a test of silence cuts them more
// with eng::HttpClient::overrideTimeouts().
#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ScriptedServer {
public:
    struct Answer {
        std::string body;
        int status = 200;
        double delaySeconds = 0;  // real time, before the answer goes out
        bool silent = false;      // never answers (until the server goes)
        // Sends the body in this many pieces with a pause before each (0: all at once).
        int pieces = 0;
        double pauseBetweenPieces = 0;
        std::string contentType = "application/json";
        // The answer is lost: the connection is cut after the headers, so the client
        // gets no answer (a failed exchange, at once, with no time-out to wait for).
        bool cutOff = false;
        // Passes the request's body on (to another server) and answers what comes back
        // as the body; with cutOff the request is carried out there but its answer lost.
        std::function<std::string(const std::string& body)> relay = nullptr;
    };
    struct Received {
        std::string method;  // "POST" or "GET"
        std::string path;
        std::string accion;  // the body's "accion" text ("" when there is none)
        std::string body;
        std::string contentType;  // the request's Content-Type header
    };

    // Starts on 127.0.0.1 at a free port; sets the deployment's "servidor" to
    // url("/peticion.php") and "servidorGloptera" to url("/aviso_dravels.php"), and puts
    // them back when it goes.
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // The answer to an action, every time.
    void on(const std::string& accion, const std::string& body);
    void on(const std::string& accion, const Answer& answer);
    // Successive answers to an action; the last one repeats.
    void onSequence(const std::string& accion, const std::vector<std::string>& bodies);
    void onSequence(const std::string& accion, const std::vector<Answer>& answers);
    // Shorthands that change how an action is answered.
    void slow(const std::string& accion, double seconds, const std::string& body);
    void silent(const std::string& accion);
    void garbage(const std::string& accion);
    // Every answer to the action lost (see Answer::cutOff).
    void cutOff(const std::string& accion);
    // The answer to actions that were not scripted (default: a refusal
    // {"correcto":"false","mensaje":"accion_no_prevista"}).
    void otherwise(const Answer& answer);

    // A file for GET requests of this path.
    void serve(const std::string& path, const std::string& bytes, const std::string& contentType = "image/png",
               int status = 200);

    // Closes the port: from now on connections are refused.
    void refuse();

    std::string url(const std::string& path = "/peticion.php") const;
    int port() const;

    // What arrived, in order.
    std::vector<Received> received() const;
    std::vector<std::string> bodies() const;
    std::vector<std::string> bodies(const std::string& accion) const;
    std::size_t count(const std::string& accion) const;
    std::size_t requestCount() const;
    // The last body (of one action), parsed. An empty object when none arrived; a body
    // that is not JSON parses as a document with a parse error.
    rapidjson::Document lastBody() const;
    rapidjson::Document lastBody(const std::string& accion) const;
    // The member names of a body in their order (for checks on member order).
    static std::vector<std::string> keysOf(const std::string& body);
    void clearReceived();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
