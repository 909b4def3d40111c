#pragma once
// The game-level test fixture: the engine fixture plus the game's own state put back to
// its start values before and after every test (deployment settings, the splash exits,
// the build flags and run-time switches, the text dictionary, the jokes database, the
// realtime session and the shared realtime service, the settings write observer; the
// engine fixture seeds every random stream), and startApp() to start the real
// application as the engine would. Every game fixture builds on it, so a new piece of
// game state that outlives a test is forgotten here, once.
//
//   Pantallas::sustituirEntrada([] { return MiPantalla::createScene(); });  // wins over the game's own
//   startApp();          // start-up, then the splash
//   advance(1.0);        // 0.5 s splash, 0.5 s fade
//   EXPECT_TRUE(showing<MiPantalla>());
#include <cstddef>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "support/engine_test.h"

class GameTest : public EngineTest {
protected:
    GameTest();
    ~GameTest() override;
    void SetUp() override;
    void TearDown() override;

    // Makes the application delegate (once per test), sets it as `app`, and runs what
    // the engine runs at launch: the context attributes, then the start-up, which shows
    // the splash. Answers what the start-up answered.
    bool startApp();

    // The running application (nullptr before startApp()).
    AppDelegate* appDelegate() const { return delegate_.get(); }

    // settleHttp() while re-sends wait their turn: virtual time moves on in steps of the
    // first re-send's wait until no answer is in flight and no re-send waits. Answers false
    // when the client stayed busy or `maxVirtualSeconds` ran out first.
    bool settleResends(double maxVirtualSeconds = 600);

    // Stores an account as the log-in screens leave it (user id, name, token).
    static void storeAccount(int userId, const char* name = "jugador", const char* token = "token-de-prueba");

    // How often the game sent a request of that action since the log began, the sends
    // that never reached a server included (its "enviamos al servidor" lines).
    std::size_t sendsOf(const std::string& accion) const;

private:
    std::unique_ptr<AppDelegate> delegate_;
};
