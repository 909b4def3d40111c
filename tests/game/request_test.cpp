// The server request cycle: the common answer check, sending through the real HTTP
// client to the loopback server, the lifetime guard, the re-send families, and what
// reaches the log.
#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bean_fixture.h"
#include "eng/http_client.h"
#include "model/BaseBean.h"
#include "model/Constantes.h"
#include "model/DatosRanking.h"
#include "model/Estadis.h"
#include "model/MensajeError.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"
#include "support/http_settle.h"
#include "support/scripted_server.h"

namespace {

// What recibirDatos made of an answer: accepted, refused (non-throwing form), or the
// text it threw.
struct Outcome {
    // Stays false when the check throws, so read thrown before trusting this verdict.
    bool accepted = false;
    // An empty optional means nothing was thrown, which is not the same as a MensajeError with an
    // empty text.
    std::optional<std::string> thrown;
};

// Turns the two ways recibirDatos can report into one value, so a test can compare them without a
// try block of its own. Only MensajeError is caught; an exception of another type leaves the
// helper and fails the test.
Outcome check(eng::HttpResponse* r, BaseBean* bean, bool lanzar) {
    Outcome o;
    try {
        o.accepted = Utilidades::recibirDatos(r, bean, lanzar);
    } catch (const MensajeError& e) {
        o.thrown = e.texto();
    }
    return o;
}

// A response as the client would deliver it, without the network.
std::unique_ptr<eng::HttpResponse> answer(bool succeeded, const std::string& body, const std::string& error = "") {
    auto* req = new eng::HttpRequest();
    auto r = std::make_unique<eng::HttpResponse>(req);  // takes over the reference
    r->setSucceeded(succeeded);
    // The code is 200 even for a failed answer, so the tests built on this helper vary just the
    // success flag, the body and the error text.
    r->setResponseCode(200);
    // Copied through iterators from begin to end, so a zero byte inside the body survives and its
    // full length reaches the check.
    r->setResponseData(std::vector<char>(body.begin(), body.end()));
    r->setErrorText(error);
    return r;
}

// Suite for tests that build their answers by hand and start no server; RequestCycleTest below
// adds a server and a screen.
class RequestTest : public BeanTest {};

// Runs each row twice, first in the throwing form and then in the non-throwing one. The rows show
// that the non-throwing form still throws ERROR_CONEXION when there is no response, the connection
// failed or the body is empty; it returns false once there is a body that it can refuse.
TEST_F(RequestTest, TheCommonAnswerCheckCoversEveryOutcome) {
    struct Case {
        const char* name;
        // When set, a null pointer is passed instead of a response, and succeeded and body are
        // ignored.
        bool noResponse;
        bool succeeded;
        std::string body;
        // Throwing form: the thrown text, or "" when accepted. Non-throwing form: the
        // thrown text, or "true"/"false" for the returned verdict.
        std::string lanzando;
        std::string sinLanzar;
    };
    // The zero byte row gives its length because a plain C string would end at the zero: the JSON
    // object takes 19 characters, the zero one and the x one, 21 in all. Its refusal shows that
    // the bytes after the zero count as part of the answer. The rows with a boolean true and with
    // "TRUE" show that neither passes for the text "true".
    const std::vector<Case> cases = {
        {"no response", true, false, "", "ERROR_CONEXION", "ERROR_CONEXION"},
        {"failed connection", false, false, "", "ERROR_CONEXION", "ERROR_CONEXION"},
        {"empty answer", false, true, "", "ERROR_CONEXION", "ERROR_CONEXION"},
        {"not JSON", false, true, "<html><body>500 Internal Server Error</body></html>", "ERROR_CONEXION", "false"},
        {"an array", false, true, R"([{"correcto":"true"}])", "ERROR_CONEXION", "false"},
        {"a number", false, true, "5", "ERROR_CONEXION", "false"},
        {"zero byte after JSON", false, true, std::string("{\"correcto\":\"true\"}\0x", 21), "ERROR_CONEXION", "false"},
        {"correcto missing", false, true, R"({"mensaje":"usuario_no_existe"})", "usuario_no_existe", "false"},
        {"correcto missing, no mensaje", false, true, R"({})", "ERROR_CONEXION", "false"},
        {"correcto false", false, true, R"({"correcto":"false","mensaje":"clave_incorrecta"})", "clave_incorrecta",
         "false"},
        {"correcto a boolean", false, true, R"({"correcto":true})", "ERROR_CONEXION", "false"},
        {"correcto TRUE", false, true, R"({"correcto":"TRUE"})", "ERROR_CONEXION", "false"},
        {"accepted", false, true, R"({"correcto":"true"})", "", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool lanzar : {true, false}) {
            // The error text goes into each response built here, the accepted one too, so that row
            // also proves that an error text alone does not turn a successful answer into a
            // failure.
            auto r = c.noResponse ? nullptr : answer(c.succeeded, c.body, "Connection refused");
            BaseBean bean;
            Outcome o = check(r.get(), &bean, lanzar);
            const std::string& want = lanzar ? c.lanzando : c.sinLanzar;
            // A throw is compared with the wanted text in both forms, since the non-throwing form
            // has rows that must throw as well.
            if (o.thrown) {
                EXPECT_EQ(*o.thrown, want) << (lanzar ? "throwing" : "non-throwing");
            } else {
                // Without a throw the throwing form has no text to compare, so "" stands for
                // accepted. The other form spells out its verdict: the "not JSON" row gives
                // "false" here.
                EXPECT_EQ(lanzar ? std::string() : std::string(o.accepted ? "true" : "false"), want)
                    << (lanzar ? "throwing" : "non-throwing");
                // A throwing call that comes back must come back with true; the "" in the table
                // would not notice a returned false.
                if (lanzar) {
                    EXPECT_TRUE(o.accepted);
                }
            }
        }
    }
}

TEST_F(RequestTest, AnAcceptedAnswerWithACountOrIdOutOfRangeIsUnreadableAndKeepsNothing) {
    struct Case {
        const char* name;
        std::function<BaseBean*()> bean;
        std::string campos;  // the answer's members beside "correcto" and "newToken"
        bool aceptada;
    };
    auto usuario = [] { return static_cast<BaseBean*>(new Usuario()); };
    auto estadis = [] { return static_cast<BaseBean*>(new Estadis()); };
    auto ranking = [] { return static_cast<BaseBean*>(new DatosRanking()); };
    auto partida = [] { return static_cast<BaseBean*>(new PartidaLive()); };
    const std::vector<Case> cases = {
        // The ends of the range, as integers and as texts, and values of other types
        // (read with the rules as 0) are taken.
        {"user id 0", usuario, R"("idUsuario":0)", true},
        {"user id 2^31 - 1", usuario, R"("idUsuario":2147483647)", true},
        {"user id as digits", usuario, R"("idUsuario":"0042")", true},
        {"user id of another type", usuario, R"("idUsuario":{"a":1})", true},
        {"user id 2^63", usuario, R"("idUsuario":9223372036854775808)", false},
        {"user id 2^31", usuario, R"("idUsuario":2147483648)", false},
        {"user id negative", usuario, R"("idUsuario":-1)", false},
        {"user id as a long text", usuario, R"("idUsuario":"99999999999")", false},
        {"a listed friend's id", usuario, R"("listaAmigosEncontrados":[{"idUsuario":1,"nombre":"a"},{"idUsuario":-7}])",
         false},
        {"a found user's id", usuario, R"("listaUsuariosEncontrados":[{"idUsuario":"-3","nombre":"a"}])", false},
        {"a promoted game's key", usuario, R"("otrosJuegos":[{"key":4294967296,"popUP":1}])", false},
        {"statistics at the top", estadis, R"("duelosGanados":2147483647,"puntos":"2147483647")", true},
        {"a statistic past 32 bits", estadis, R"("duelosPerdidos":4294967294)", false},
        {"a negative statistic", estadis, R"("preguntasFalladas":-2)", false},
        {"a ranking's total", ranking, R"("totalUsu":9223372036854775807)", false},
        {"a ranking's value", ranking, R"("listaNumPartidasGanadas":["12","9223372036854775808"])", false},
        {"a friend ranking's lost", ranking, R"("listaNumPerdidas":[0,-1])", false},
        {"ranking values of other types", ranking, R"("listaNumGanadas":[null,"x",2.5,true])", true},
        {"a match id", partida, R"("idPartida":-900)", false},
        {"a match in range", partida, R"("idPartida":900,"idUsuario":"42")", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "viejo");
        const std::string cuerpo = R"({"correcto":"true","newToken":"nuevo",)" + c.campos + "}";
        for (bool lanzar : {true, false}) {
            auto r = answer(true, cuerpo);
            BaseBean* bean = c.bean();
            Outcome o = check(r.get(), bean, lanzar);
            if (c.aceptada) {
                EXPECT_TRUE(o.accepted);
                EXPECT_FALSE(o.thrown);
            } else {
                EXPECT_FALSE(o.accepted);
                EXPECT_EQ(o.thrown.value_or("false"), lanzar ? "ERROR_CONEXION" : "false");
                EXPECT_STREQ(bean->getMensaje(), "ERROR_CONEXION");
                EXPECT_FALSE(bean->has("correcto")) << "nothing of it can be read";
                EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "viejo") << "nor kept";
                EXPECT_TRUE(logged("respuesta mal formada"));
            }
            bean->release();
        }
    }
    // A refusal is judged by its message, whatever else it holds.
    auto r = answer(true, R"({"correcto":"false","mensaje":"clave_incorrecta","idUsuario":-1})");
    Usuario u;
    EXPECT_EQ(check(r.get(), &u, true).thrown.value_or(""), "clave_incorrecta");
}

// The message "old_token" is not thrown as it came, unlike "clave_incorrecta" in the table above:
// the text that obtenerCadenaIdioma gives for that key takes its place. In the non-throwing form
// the same answer is a plain refusal.
TEST_F(RequestTest, AnExpiredSessionThrowsTheLocalisedText) {
    auto r = answer(true, R"({"correcto":"false","mensaje":"old_token"})");
    BaseBean bean;
    Outcome o = check(r.get(), &bean, true);
    ASSERT_TRUE(o.thrown);
    EXPECT_EQ(*o.thrown, Utilidades::obtenerCadenaIdioma("old_token"));
    // Two missing texts would compare equal above, so the text must also not be empty.
    EXPECT_FALSE(o.thrown->empty());

    BaseBean quiet;
    Outcome q = check(r.get(), &quiet, false);
    EXPECT_FALSE(q.thrown);
    EXPECT_FALSE(q.accepted);
}

// Takes the check through a failed connection, a thrown refusal, an acceptance and a quiet
// refusal. The log is cleared between them so that a line left by one cannot satisfy the next.
TEST_F(RequestTest, TheCheckLogsWhatHappenedWithoutSecrets) {
    auto failed = answer(false, "", "Connection refused");
    // The bean is null here, so a failed connection has to be reported without filling one.
    check(failed.get(), nullptr, true);
    EXPECT_TRUE(logged("response failed"));
    EXPECT_TRUE(logged("error buffer: Connection refused"));

    clearLog();
    // Both secret values start with "secreto", so the single search below finds either of them.
    auto refused = answer(true, R"({"correcto":"false","mensaje":"x","newToken":"secreto-nuevo","token":"secreto"})");
    BaseBean bean;
    check(refused.get(), &bean, true);
    EXPECT_TRUE(logged("JSON {"));
    EXPECT_TRUE(logged("\"newToken\":\"***\""));
    EXPECT_TRUE(logged("excepcion x"));
    // Scans the whole log and not just the JSON line, as a secret would be just as readable in the
    // line about the exception.
    for (const auto& line : logLines()) {
        EXPECT_EQ(line.find("secreto"), std::string::npos) << line;
    }

    clearLog();
    auto ok = answer(true, R"({"correcto":"true"})");
    check(ok.get(), &bean, true);
    EXPECT_TRUE(logged("retorna true"));
    clearLog();
    // Checks the same response a second time, which relies on the first check having left its data
    // in place.
    check(refused.get(), &bean, false);
    EXPECT_TRUE(logged("retorna false"));
}

// Follows the stored value from "t0" to "t1" by a refusal and to "t2" by an acceptance; from then
// on it must stay "t2". As that is not empty, the later steps can tell a wiped session from a kept
// one.
TEST_F(RequestTest, OnlyAServerAnswerRenewsTheSessionToken) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "t0");

    // Refused or accepted, a server answer's "newToken" is stored.
    auto refused = answer(true, R"({"correcto":"false","mensaje":"x","newToken":"t1"})");
    BaseBean a;
    // The verdict is not looked at: the token must be stored although the answer is refused, or
    // the next request would go out with the old one.
    check(refused.get(), &a, false);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "t1");
    auto accepted = answer(true, R"({"correcto":"true","newToken":"t2"})");
    BaseBean b;
    check(accepted.get(), &b, true);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "t2");

    // An empty or non-text "newToken" does not wipe the session.
    for (const char* body : {R"({"correcto":"true","newToken":""})", R"({"correcto":"true","newToken":7})"}) {
        auto r = answer(true, body);
        BaseBean c;
        check(r.get(), &c, true);
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "t2") << body;
    }

    // A record from the other player or a saved ladder never touches it.
    PartidaLive evento;
    // deserialize is called directly, without recibirDatos, so a "newToken" read this way is plain
    // data and must not reach BDLocal.
    evento.deserialize(R"({"idPartida":9,"newToken":"del-otro","token":"del-otro"})");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "t2");
    BaseBean cualquiera;
    cualquiera.deserialize(R"({"newToken":"suelto"})");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "t2");
}

// Masking goes by the whole key at whatever depth it sits: "passes" keeps its value, and the word
// "token" stays when it is itself a value. A masked number becomes text, so "pass":5 turns into
// "pass":"***".
TEST_F(RequestTest, LoggedTextsLeaveSecretsOut) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The row with the escaped quote has no closing brace, so it takes the text path: that quote
    // must not end the value early, the bare 12 becomes a quoted mask, and the blanks around the
    // colon stay. An unterminated value is masked to the end of the text and gets a closing quote.
    const std::vector<Case> cases = {
        {R"({"accion":"login","nombre":"ana","pass":"p1","token":"t"})",
         R"({"accion":"login","nombre":"ana","pass":"***","token":"***"})"},
        {R"({"a":{"passNuevo":"x","b":[{"newToken":"y"}]},"pass":5})",
         R"({"a":{"passNuevo":"***","b":[{"newToken":"***"}]},"pass":"***"})"},
        {R"({"mensaje":"token","passes":"keep"})", R"({"mensaje":"token","passes":"keep"})"},
        // The questions of a duel: the answer goes, the question and its template stay.
        {R"({"preguntas":[{"pregunta":"Capital","respuesta":"paris","respuestaMedia":"p_r_s"}]})",
         R"({"preguntas":[{"pregunta":"Capital","respuesta":"***","respuestaMedia":"p_r_s"}]})"},
        // Texts that do not parse are cleaned as text.
        {R"({"pass" : "a\"b", "token":12, "x":"token")", R"({"pass" : "***", "token":"***", "x":"token")"},
        {R"(garbage "newToken":"zz")", R"(garbage "newToken":"***")"},
        {R"({"token":"unterminated)", R"({"token":"***")"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Utilidades::textoSinSecretos(c.in), c.out);
    }
}

// A screen: an engine object whose handler checks the answer as every screen does.
class Pantalla : public eng::Ref {
public:
    // Records what it saw instead of checking it, because a test can judge only after the answer
    // has arrived.
    void recibir(eng::HttpClient*, eng::HttpResponse* r) {
        // Counted before the check, so a refused answer counts as a call too.
        ++llamadas;
        // The time-outs come from the request attached to the response, which shows what that
        // request carried and not what the client is set to now. Without a request they stay as
        // they were.
        if (r && r->request()) {
            conexion = r->request()->connectTimeout();
            lectura = r->request()->readTimeout();
        }
        Usuario respuesta;
        try {
            // On a throw neither this assignment nor the next line takes effect, so aceptada and
            // nombre keep earlier values, and a later acceptance does not clear error. Use a new
            // screen where that matters.
            aceptada = Utilidades::recibirDatos(r, &respuesta, true);
            nombre = respuesta.getString("nombre");
        } catch (const MensajeError& e) {
            error = e.texto();
        }
    }
    int llamadas = 0;
    bool aceptada = false;
    std::string nombre;
    std::string error;
    double conexion = 0;  // the time-outs the answered request asked for
    double lectura = 0;
};

// Gives each test a scripted server and one screen. A test sends, calls settleHttp, and then reads
// the screen, the server's record and the log; looked at sooner, the screen may not have been
// called yet.
class RequestCycleTest : public BeanTest {
protected:
    void SetUp() override {
        BeanTest::SetUp();
        server = std::make_unique<ScriptedServer>();
        // The reference from new belongs to the fixture; TearDown, or the test itself, must give
        // it back.
        pantalla = new Pantalla();
    }
    // Takes things down in the order screen, client, server, so the client is gone before the
    // server it talks to, and the base fixture comes last.
    void TearDown() override {
        // Null when a test has released the screen itself; a second release would give back a
        // reference no longer held.
        if (pantalla) pantalla->release();
        eng::HttpClient::destroyInstance();
        server.reset();
        BeanTest::TearDown();
    }
    // Sends a login whose password is easy to search for in the body and the log. The answer is
    // not in yet on return, so the caller has to run settleHttp.
    void enviarLogin() {
        Usuario pide;
        pide.setString("accion", Constantes::ACCION_LOGIN);
        pide.setNombre("ana");
        pide.setString("pass", "clave-secreta");
        HacerPeticion::peticion(pide.serialize(), {pantalla, &Pantalla::recibir});
    }
    std::unique_ptr<ScriptedServer> server;
    Pantalla* pantalla = nullptr;
};

// Follows one login the whole way: the stored device id and token go into the body, the answer
// reaches the screen, and its "newToken" replaces the stored token.
TEST_F(RequestCycleTest, ARequestArrivesAsSerialisedAndItsAnswerReachesTheScreen) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "dev-9");
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "tok-9");
    server->on("login", R"({"correcto":"true","nombre":"ana","newToken":"tok-10"})");
    enviarLogin();
    ASSERT_TRUE(settleHttp());

    EXPECT_EQ(pantalla->llamadas, 1);
    EXPECT_TRUE(pantalla->aceptada);
    EXPECT_EQ(pantalla->nombre, "ana");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "tok-10");

    ASSERT_EQ(server->count("login"), 1u);
    const std::string body = server->bodies("login")[0];
    // The whole text is compared, so key order counts: the caller's fields first, then version,
    // deviceID and token.
    EXPECT_EQ(body,
              R"({"accion":"login","nombre":"ana","pass":"clave-secreta","version":"1","deviceID":"dev-9","token":"tok-9"})");
    EXPECT_EQ(server->received()[0].path, "/peticion.php");
    EXPECT_TRUE(logged("enviamos al servidor {\"accion\":\"login\""));
    // "tok-9" is not contained in "tok-10", so the old and the new token need a search each.
    for (const auto& line : logLines()) {
        EXPECT_EQ(line.find("clave-secreta"), std::string::npos) << line;
        EXPECT_EQ(line.find("tok-9"), std::string::npos) << line;
        EXPECT_EQ(line.find("tok-10"), std::string::npos) << line;
    }

    // The request carried the game server's time-outs; the shared client's own settings
    // (what a picture download would otherwise get) are left as they were.
    EXPECT_EQ(pantalla->conexion, 20.0);
    // Plain numbers pin the values. The next test compares with the constants, so a change to a
    // constant is noticed here.
    EXPECT_EQ(pantalla->lectura, 30.0);
}

TEST_F(RequestCycleTest, EachRequestCarriesItsOwnTimeOutsWhateverTheClientIsSetTo) {
    server->on("login", R"({"correcto":"true"})");
    eng::HttpClient* cliente = eng::HttpClient::getInstance();
    const double conexionAntes = cliente->timeoutForConnect();
    const double lecturaAntes = cliente->timeoutForRead();
    // One setting lies below the request's own 20.0 and 30.0 and one above, so taking the smaller
    // or the larger of the two values would show up.
    for (double ajuste : {1.0, 120.0}) {
        SCOPED_TRACE(ajuste);
        cliente->setTimeoutForConnect(ajuste);
        cliente->setTimeoutForRead(ajuste);
        enviarLogin();
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(pantalla->conexion, HacerPeticion::TIEMPO_CONEXION);
        EXPECT_EQ(pantalla->lectura, HacerPeticion::TIEMPO_LECTURA);
        EXPECT_EQ(cliente->timeoutForConnect(), ajuste) << "the shared setting is not touched";
        EXPECT_EQ(cliente->timeoutForRead(), ajuste);
    }
    cliente->setTimeoutForConnect(conexionAntes);
    cliente->setTimeoutForRead(lecturaAntes);
}

// Four different failures must look the same to a screen: one call, not accepted, and
// ERROR_CONEXION.
TEST_F(RequestCycleTest, TimeOutRefusedPortAndGarbageAllEndAsConnectionErrors) {
    // Short limits keep the silent case brief; a request's own read time-out is 30.0.
    eng::HttpClient::overrideTimeouts(1.0, 0.3);
    struct Case {
        const char* name;
        std::function<void(ScriptedServer&)> script;
    };
    // The first three scripts change what "login" gets, while refuse() acts on the server as a
    // whole, so it has to stay last.
    const std::vector<Case> cases = {
        {"silent", [](ScriptedServer& s) { s.silent("login"); }},
        {"garbage", [](ScriptedServer& s) { s.garbage("login"); }},
        {"error page", [](ScriptedServer& s) { s.on("login", ScriptedServer::Answer{"<html>oops</html>", 500}); }},
        {"refused", [](ScriptedServer& s) { s.refuse(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen per row, so that the single call and the error text cannot be left over
        // from the row before.
        auto* p = new Pantalla();
        c.script(*server);
        Usuario pide;
        pide.setString("accion", "login");
        HacerPeticion::peticion(pide.serialize(), {p, &Pantalla::recibir});
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(p->llamadas, 1);
        EXPECT_FALSE(p->aceptada);
        EXPECT_EQ(p->error, "ERROR_CONEXION");
        p->release();
    }
}

TEST_F(RequestCycleTest, AnAnswerForAReleasedScreenIsDropped) {
    // The delay holds the answer back until the screen has been released.
    server->slow("login", 0.2, R"({"correcto":"true"})");
    enviarLogin();
    // Read while the screen still exists, as the pointer may not be used after the release. The 0
    // expected below proves that no answer had come by then.
    int llamadasAntes = pantalla->llamadas;
    pantalla->release();  // the screen is replaced while the request is on its way
    // Keeps TearDown from releasing the screen a second time.
    pantalla = nullptr;
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(llamadasAntes, 0);
    EXPECT_EQ(server->count("login"), 1u) << "the request itself still went out";
    EXPECT_TRUE(logged("dropped, its owner is gone"));
}

TEST_F(RequestCycleTest, WhateverAHandlerLetsEscapeIsLoggedWithItsActionAndTheGameGoesOn) {
    struct Caso {
        const char* que;
        std::function<void()> lanzar;
        const char* registro;
    };
    const Caso casos[] = {
        {"the common check's text", [] { throw MensajeError("ERROR_CONEXION"); },
         "ERROR: la respuesta de login dejo escapar \"ERROR_CONEXION\"; se descarta"},
        {"any exception", [] { throw std::runtime_error("vector::at"); },
         "ERROR: la respuesta de login dejo escapar \"vector::at\"; se descarta"},
        {"anything else", [] { throw 7; }, "ERROR: la respuesta de login dejo escapar una excepcion; se descarta"},
    };
    server->on("login", R"({"correcto":"true"})");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        clearLog();
        int llamadas = 0;
        Usuario pide;
        pide.setString("accion", Constantes::ACCION_LOGIN);
        HacerPeticion::peticion(pide.serialize(), HacerPeticion::Manejador([&](eng::HttpClient*, eng::HttpResponse*) {
                                    ++llamadas;
                                    c.lanzar();
                                }));
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(llamadas, 1);
        EXPECT_TRUE(logged(c.registro));
    }
    // And the next answer still reaches its screen.
    enviarLogin();
    ASSERT_TRUE(settleHttp());
    EXPECT_TRUE(pantalla->aceptada);
}

TEST_F(RequestCycleTest, AnEmptyHandlerSendsAndDropsTheAnswer) {
    server->on("guardar_id_fb", R"({"correcto":"true"})");
    Usuario pide;
    pide.setString("accion", Constantes::ACCION_GUARDAR_ID_FB);
    // A null handler is allowed; the server's count proves that the request goes out all the same.
    HacerPeticion::peticion(pide.serialize(), nullptr);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count("guardar_id_fb"), 1u);
}

TEST_F(RequestCycleTest, ThePlayerNetworkNoticeGoesToItsOwnEndpoint) {
    server->on("avisar_gloptera_ahora", R"({"correcto":"true"})");
    Usuario pide;
    pide.setString("accion", Constantes::ACCION_AVISO_GLOPTERA);
    HacerPeticion::peticionGloptera(pide.serialize(), {pantalla, &Pantalla::recibir});
    ASSERT_TRUE(settleHttp());
    // A total of one request rules out a copy sent to the usual /peticion.php.
    ASSERT_EQ(server->received().size(), 1u);
    EXPECT_EQ(server->received()[0].path, "/aviso_dravels.php");
    EXPECT_TRUE(pantalla->aceptada);
}

// A request that is held back must still end in a call to its handler, or the screen would wait
// for an answer that never comes.
TEST_F(RequestCycleTest, TheSessionTokenNeverTravelsOverPlainHttp) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "tok-claro");
    Despliegue::fijar(Despliegue::SERVIDOR, "http://juego.vorlindo.example/peticion.php");
    enviarLogin();
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pantalla->llamadas, 1) << "the screen still gets its one answer";
    EXPECT_EQ(pantalla->error, "ERROR_CONEXION");
    EXPECT_TRUE(logged("ERROR: no se envía la petición"));

    struct Case {
        const char* url;
        const char* body;
        bool allowed;
    };
    // Plain HTTP is refused when the body holds a non-empty token and the host is not this
    // machine. Upper case in the scheme makes no difference, nor do a user and a port. The host
    // counts as a whole: 127.0.0.1.evil.example merely begins like the loopback address and is
    // refused.
    const std::vector<Case> cases = {
        {"https://juego.example/p.php", R"({"token":"t"})", true},
        {"http://juego.example/p.php", R"({"token":"t"})", false},
        {"HTTP://juego.example/p.php", R"({"token":"t"})", false},
        {"http://user@juego.example:80/p.php", R"({"token":"t"})", false},
        {"http://127.0.0.1:8080/p.php", R"({"token":"t"})", true},
        {"http://localhost/p.php", R"({"token":"t"})", true},
        {"http://127.0.0.1.evil.example/p.php", R"({"token":"t"})", false},
        {"http://juego.example/p.php", R"({"token":""})", true},
        {"http://juego.example/p.php", R"({"accion":"x"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.body);
        EXPECT_EQ(HacerPeticion::puedeViajar(c.url, c.body), c.allowed);
    }
}

// contarFallo says whether to send again and moves the counter it is given. GUARDADA_10 adds two
// per re-send, so 18 gives 20 and 19 gives 21, both re-sent; at 20 it stops and adds one.
// RECONSTRUIR_21 still re-sends at 20, and at 21 leaves the counter alone.
TEST_F(RequestCycleTest, ReSendCountingFollowsEachFamily) {
    using F = HacerPeticion::Familia;
    struct Case {
        F familia;
        int antes;
        bool reenvia;
        int despues;
    };
    const std::vector<Case> cases = {
        {F::RECONSTRUIR_20, 0, true, 1},   {F::RECONSTRUIR_20, 19, true, 20},  {F::RECONSTRUIR_20, 20, false, 21},
        {F::GUARDADA_20, 19, true, 20},    {F::GUARDADA_20, 20, false, 21},    {F::GUARDADA_10, 0, true, 2},
        {F::GUARDADA_10, 18, true, 20},    {F::GUARDADA_10, 19, true, 21},     {F::GUARDADA_10, 20, false, 21},
        {F::RECONSTRUIR_21, 20, true, 21}, {F::RECONSTRUIR_21, 21, false, 21},
    };
    for (const auto& c : cases) {
        // One number names the row: the family's value times 100 plus the counter, which stays
        // below 100 here so that the two cannot run together.
        SCOPED_TRACE(static_cast<int>(c.familia) * 100 + c.antes);
        int n = c.antes;
        EXPECT_EQ(HacerPeticion::contarFallo(c.familia, n), c.reenvia);
        EXPECT_EQ(n, c.despues);
    }
}

// A screen that re-sends a failed request under one family and counts its gives-up.
class PantallaReenvio : public eng::Ref {
public:
    explicit PantallaReenvio(HacerPeticion::Familia f) : familia(f) {}
    // Hands itself on as the handler of the re-send, so a request keeps coming back here until it
    // is accepted or the family's limit makes reenviar return false.
    void recibir(eng::HttpClient*, eng::HttpResponse* r) {
        BaseBean respuesta;
        try {
            Utilidades::recibirDatos(r, &respuesta, true);
            ++aceptadas;
        } catch (const MensajeError&) {
            if (!HacerPeticion::reenviar(r, familia, {this, &PantallaReenvio::recibir})) ++abandonos;
        }
    }
    HacerPeticion::Familia familia;
    int aceptadas = 0;
    int abandonos = 0;
};

TEST_F(RequestCycleTest, EachFamilySendsAsOftenAsItsRuleSaysAgainstARefusingServer) {
    using F = HacerPeticion::Familia;
    struct Case {
        F familia;
        std::size_t envios;  // the first send and the re-sends
    };
    const std::vector<Case> cases = {{F::RECONSTRUIR_20, 21}, {F::GUARDADA_20, 21}, {F::GUARDADA_10, 11},
                                     {F::RECONSTRUIR_21, 22}};
    server->on("dame_pregunta", R"({"correcto":"false","mensaje":"sin_preguntas"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.familia));
        server->clearReceived();
        auto* p = new PantallaReenvio(c.familia);
        BaseBean pide;
        pide.setString("accion", Constantes::ACCION_PREGUNTAS);
        HacerPeticion::peticion(pide.serialize(), {p, &PantallaReenvio::recibir});
        ASSERT_TRUE(settleResends());
        EXPECT_EQ(server->count("dame_pregunta"), c.envios);
        EXPECT_EQ(p->abandonos, 1);
        EXPECT_EQ(p->aceptadas, 0);
        p->release();
    }
}

// Each re-send waits longer than the one before, up to a ceiling, in game time; a re-send
// whose screen has gone meanwhile is never sent.
TEST_F(RequestCycleTest, ReSendsWaitAGrowingDelayAndDieWithTheirScreen) {
    using F = HacerPeticion::Familia;
    server->on("dame_pregunta", R"({"correcto":"false","mensaje":"sin_preguntas"})");
    const double esperas[] = {0.25, 0.5, 1, 2, 4, 4, 4};
    for (F familia : {F::GUARDADA_20, F::GUARDADA_10}) {
        SCOPED_TRACE(static_cast<int>(familia));
        server->clearReceived();
        auto* p = new PantallaReenvio(familia);
        BaseBean pide;
        pide.setString("accion", Constantes::ACCION_PREGUNTAS);
        HacerPeticion::peticion(pide.serialize(), {p, &PantallaReenvio::recibir});
        ASSERT_TRUE(settleHttp());
        std::size_t envios = 1;
        for (double espera : esperas) {
            SCOPED_TRACE(espera);
            EXPECT_EQ(HacerPeticion::reenviosEnEspera(), 1u);
            advance(espera - 0.05);
            ASSERT_TRUE(settleHttp());
            EXPECT_EQ(server->count("dame_pregunta"), envios) << "not before its wait";
            advance(0.1);
            ASSERT_TRUE(settleHttp());
            EXPECT_EQ(server->count("dame_pregunta"), ++envios) << "once its wait is over";
        }
        // The screen goes while the next re-send waits: nothing more is sent.
        p->release();
        advance(HacerPeticion::ESPERA_MAXIMA_REENVIO + 1);
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(server->count("dame_pregunta"), envios);
        EXPECT_EQ(HacerPeticion::reenviosEnEspera(), 0u);
    }
}

TEST_F(RequestCycleTest, ReSendsCarryTheirOwnBodyWithTheRenewedToken) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "t-viejo");
    // Both fail twice, the first refusal renewing the session; then both are accepted.
    server->onSequence("mandar_estaditicas", {R"({"correcto":"false","newToken":"t-nuevo"})",
                                              R"({"correcto":"false"})", R"({"correcto":"true"})"});
    server->onSequence("dame_pregunta", {R"({"correcto":"false"})", R"({"correcto":"false"})",
                                         R"({"correcto":"true"})"});
    eng::HttpClient::getInstance()->setMaxParallel(2);
    auto* p = new PantallaReenvio(HacerPeticion::Familia::GUARDADA_20);

    BaseBean estadis;
    estadis.setString("accion", Constantes::ACCION_MANDAR_ESTADIS);
    estadis.setInt("duelosGanados", 1);
    HacerPeticion::peticion(estadis.serialize(), {p, &PantallaReenvio::recibir});
    BaseBean preguntas;
    preguntas.setString("accion", Constantes::ACCION_PREGUNTAS);
    preguntas.setInt("peticion", 2);
    HacerPeticion::peticion(preguntas.serialize(), {p, &PantallaReenvio::recibir});
    ASSERT_TRUE(settleResends());

    EXPECT_EQ(p->aceptadas, 2);
    auto subidas = server->bodies("mandar_estaditicas");
    auto recargas = server->bodies("dame_pregunta");
    ASSERT_EQ(subidas.size(), 3u);
    ASSERT_EQ(recargas.size(), 3u);
    EXPECT_EQ(subidas[0], R"({"accion":"mandar_estaditicas","duelosGanados":1,"version":"1","deviceID":"","token":"t-viejo"})");
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(subidas[i],
                  R"({"accion":"mandar_estaditicas","duelosGanados":1,"version":"1","deviceID":"","token":"t-nuevo"})");
        EXPECT_NE(recargas[i].find(R"("accion":"dame_pregunta","peticion":2)"), std::string::npos) << recargas[i];
    }
    p->release();
}

}  // namespace
