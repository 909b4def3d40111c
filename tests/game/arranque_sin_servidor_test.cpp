// A phone with a stored account and no network: the game, run as a process of its own,
// comes up on the hub after the splash and stays there once every request has failed.
#include "services/BDLocal.h"
#include "support/game_test.h"
#include "support/host_process.h"

namespace {

class ArranqueSinServidorTest : public GameTest {};

}  // namespace

TEST_F(ArranqueSinServidorTest, AStoredAccountWithoutAServerReachesTheHubAndStaysThere) {
    // The folder as an earlier run left it: the first run's settings, then the account the
    // log-in screens stored.
    BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Arranque);
    storeAccount(7, "ana");
    HostProcess::Options o;
    o.dataDir = writablePath();
    o.server = "http://127.0.0.1:1";  // nobody listens: every request fails at once
    HostProcess juego(o);
    // The hub, not the entry screen of a phone without an account.
    auto primera = juego.waitFor("the screen after the splash", [](const HostScreen& s) {
        return s.name == "PantallaPrincipal" || s.name == "PantallaEntrada";
    });
    ASSERT_TRUE(primera);
    ASSERT_EQ(primera->name, "PantallaPrincipal");
    // Until the hub's first request has failed and its answer was handled, one way or
    // the other; then the hub is still up.
    auto tratada = juego.waitFor("the switches' failure handled", [&juego](const HostScreen& s) {
        const std::string log = juego.log();
        return s.name == "PantallaPrincipal" && s.image("bt_jugar.png") &&
               (log.find("orden_publicidad: ERROR_CONEXION") != std::string::npos ||
                log.find("dejo escapar") != std::string::npos);
    });
    ASSERT_TRUE(tratada);
    EXPECT_EQ(juego.log().find("dejo escapar"), std::string::npos) << "the hub's handler took its own failure";
    ASSERT_TRUE(juego.running());
    EXPECT_EQ(juego.stop(), 0) << "the run ends as asked, not by a crash";
}
