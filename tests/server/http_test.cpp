// The server as its own process on loopback: each action family answers over HTTP at the
// game's two addresses, bad requests get the same JSON refusal whatever went wrong, and the
// data folder outlives the process.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include "gameserver/messages.h"
#include "server_fixture.h"
#include "support/local_game_server.h"

namespace {

// Starts LocalGameServer processes, sends them request bodies over HTTP and reads each answer as a
// Reply made of the status and the JSON body. The tests check ready() before the first request, as
// a process that failed to start has nothing to answer with. Where the method, the path or the
// content type is itself under test, an httplib client is used in place of post(). The last two
// tests also look at the wait status that stop() returns.
Reply post(const LocalGameServer& s, const std::string& body, const std::string& path = "/peticion.php") {
    LocalGameServer::Reply r = s.post(body, path);
    return parseReply(r.status, r.body);
}

TEST(ServerProcess, AnswersEveryActionFamilyOverLoopback) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();

    Reply made = post(server, requestBody("crear_usuario_sin_correo",
                                          {{"nombre", "Ana"}, {"pass", "clave"}, {"mail", ""}, {"os", "android"}}));
    ASSERT_TRUE(made.ok()) << made.body;
    const std::int64_t ana = made.integer("idUsuario");
    // Registered as Ana and entered as ana, so the login must ignore the case of the name. The
    // steps below use the token of this login.
    Reply in = post(server, requestBody("login", {{"nombre", "ana"}, {"pass", "clave"}, {"os", "android"}}));
    ASSERT_TRUE(in.ok()) << in.body;
    const std::string token = in.text("token");
    Reply guest = post(server, requestBody("crear_invitado", {{"os", "android"}}));
    ASSERT_TRUE(guest.ok());

    struct Step {
        const char* family;
        std::string body;
        std::string path;
        const char* answerKey;  // a key the game reads from the answer
    };
    const std::int64_t other = guest.integer("idUsuario");
    // The order counts: the statistics are uploaded before totals, achievements and ranking are
    // read, and the friend is added before the list is asked for. The bodies are built here in one
    // go, so ids and token must be known by now. The search relies on the guest's name containing
    // invitado.
    const Step steps[] = {
        {"questions", requestBody("dame_pregunta", gameFields("dame_pregunta", ana, 3), token), "/peticion.php",
         "preguntas"},
        {"solo", requestBody("dame_pregunta_solo", gameFields("dame_pregunta_solo", ana, 0), token), "/peticion.php",
         "preguntas"},
        {"statistics", requestBody("mandar_estaditicas", gameFields("mandar_estaditicas", ana, 3), token),
         "/peticion.php", "logros"},
        {"totals", requestBody("obtener_estadis_totales", {{"idUsuario", ana}}, token), "/peticion.php", "puntos"},
        {"achievements", requestBody("obtener_logros", {{"idUsuario", ana}}, token), "/peticion.php",
         "duelosGanados1"},
        {"ranking", requestBody("obtener_estadis_top_puntos", {{"idUsuario", ana}}, token), "/peticion.php",
         "listaNombres"},
        {"friends", requestBody("nuevo_amigo", {{"idUsuario", ana}, {"idNuevoAmigo", other}}, token), "/peticion.php",
         "correcto"},
        {"friends list", requestBody("listar_amigos", {{"idUsuario", ana}}, token), "/peticion.php",
         "listaAmigosEncontrados"},
        {"search", requestBody("buscar_posibles_amigos", {{"nombre", "invitado"}, {"idUsuario", ana}}, token),
         "/peticion.php", "listaUsuariosEncontrados"},
        {"network notice", requestBody("avisar_gloptera_ahora", {{"idUsuario", ana}, {"idJugador2", other}}, token),
         "/aviso_dravels.php", "correcto"},
        {"switches", requestBody("orden_publicidad", {{"idioma", "es"}}), "/peticion.php", "ordenPublicidad"},
    };
    for (const Step& s : steps) {
        Reply r = post(server, s.body, s.path);
        EXPECT_EQ(r.status, 200) << s.family;
        EXPECT_TRUE(r.ok()) << s.family << ": " << r.body;
        EXPECT_TRUE(r.has(s.answerKey)) << s.family << ": " << r.body;
    }
    Reply top = post(server, requestBody("obtener_estadis_top_puntos", {{"idUsuario", ana}}, token));
    EXPECT_EQ(top.integer("posicionUsuario"), 1) << "the upload did not reach the ranking";
}

TEST(ServerProcess, RefusesBadRequestsInTheGamesOwnAnswerForm) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    httplib::Client client("127.0.0.1", server.port());
    struct Case {
        const char* what;
        std::function<httplib::Result()> send;
        int status;
        const char* mensaje;
    };
    // One byte over the limit. It is not JSON either, so the expected 413 instead of 400 shows
    // that the size is judged before the content. The lambdas below hold it by reference, so it
    // must outlive the loop.
    const std::string big(gameserver::limits::MAX_BODY + 1, 'x');
    // Bad requests are told apart by the HTTP status, but a call without a valid session is well
    // formed and keeps status 200, with the reason in the message. A GET on the game's own address
    // is answered like an unknown path, with 404 and not 405.
    const Case cases[] = {
        {"not JSON", [&] { return client.Post("/peticion.php", "hola", "text/plain"); }, 400,
         gameserver::messages::UNKNOWN_REQUEST},
        {"over the limit", [&] { return client.Post("/peticion.php", big, "application/json"); }, 413,
         gameserver::messages::UNKNOWN_REQUEST},
        {"unknown action",
         [&] { return client.Post("/peticion.php", requestBody("borrar_todo", {}), "application/json"); }, 400,
         gameserver::messages::UNKNOWN_REQUEST},
        {"no such path",
         [&] { return client.Post("/admin.php", requestBody("crear_invitado", {}), "application/json"); }, 404,
         gameserver::messages::UNKNOWN_REQUEST},
        {"a GET", [&] { return client.Get("/peticion.php"); }, 404, gameserver::messages::UNKNOWN_REQUEST},
        {"no session", [&] {
             return client.Post("/peticion.php", requestBody("listar_amigos", {{"idUsuario", 18}}, "x"),
                                "application/json");
         },
         200, gameserver::messages::OLD_TOKEN},
    };
    for (const Case& c : cases) {
        httplib::Result res = c.send();
        // No answer at all ends the test, since an empty Result cannot be dereferenced.
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        Reply r = parseReply(res->status, res->body);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.text("correcto"), "false") << c.what << ": " << res->body;
        EXPECT_EQ(r.mensaje(), c.mensaje) << c.what << ": " << res->body;
    }
    // Still serving after all of them.
    EXPECT_TRUE(post(server, requestBody("crear_invitado", {})).ok());
}

TEST(ServerProcess, KeepsItsDataAcrossARestartAndLetsOneServerUseAFolder) {
    ScratchDir dir;
    const std::string data = dir.path() + "datos";
    std::int64_t id = 0;
    std::string token;
    {
        // The block ends the first server's life before the folder is opened again; id and token
        // are declared outside it because they are needed afterwards.
        LocalGameServer first(LocalGameServer::Options{data, {}});
        ASSERT_TRUE(first.ready()) << first.log();
        Reply made = post(first, requestBody("crear_usuario_sin_correo", {{"nombre", "Rita"}, {"pass", "p"}, {"mail", ""}}));
        id = made.integer("idUsuario");
        token = made.text("token");
        ASSERT_TRUE(post(first, requestBody("mandar_estaditicas", {{"idUsuario", id}, {"puntos", 77}}, token)).ok());

        LocalGameServer second(LocalGameServer::Options{data, {}});
        EXPECT_FALSE(second.ready());
        EXPECT_NE(second.log().find("another server is using the data folder"), std::string::npos) << second.log();

        const int status = first.stop(SIGTERM);
        // A process ended by the signal itself would not count as exited; the server has to handle
        // SIGTERM and return 0. WEXITSTATUS means something only once WIFEXITED holds.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.log();
    }
    LocalGameServer again(LocalGameServer::Options{data, {}});
    ASSERT_TRUE(again.ready()) << again.log();
    // The token given before the restart still opens the session, so sessions are kept in the
    // folder along with the totals.
    Reply t = post(again, requestBody("obtener_estadis_totales", {{"idUsuario", id}}, token));
    ASSERT_TRUE(t.ok()) << t.body;
    EXPECT_EQ(t.integer("puntos"), 77);
    EXPECT_TRUE(post(again, requestBody("login", {{"nombre", "Rita"}, {"pass", "p"}})).ok());
}

TEST(ServerProcess, StopsWhenTheSignalComesBeforeAnyRequest) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    // No request has been sent yet, so the stop must not depend on one arriving to wake the
    // server.
    const int status = server.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
