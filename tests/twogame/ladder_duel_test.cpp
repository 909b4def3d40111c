// A random ladder duel between two running games: both seek an opponent at about the
// same time, meet each other (the server allows no bot), and play the duel to its end.
#include "two_games_fixture.h"

namespace {

TEST_F(TwoGames, TwoPlayersSeekingARandomOpponentMeetEachOtherAndPlayTheDuelOut) {
    Player ana = enterAsGuest("ana");
    Player bea = enterAsGuest("bea");
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(ana.name, bea.name);

    // Ana seeks first and opens a room of her own; Bea, seeking right after, joins it.
    for (Player* p : {&ana, &bea}) ASSERT_TRUE((*p)->tapImage("bt_jugar.png"));
    ASSERT_NO_FATAL_FAILURE(seekOpponent(ana));
    ASSERT_TRUE(ana->waitForLog("Esperando aleatoria"));
    ASSERT_NO_FATAL_FAILURE(seekOpponent(bea));

    // Each board names the other player: they met each other, not the bot.
    for (Player* p : {&ana, &bea}) {
        const Player& other = p == &ana ? bea : ana;
        ASSERT_TRUE((*p)->waitFor("the board against " + other.name, [&other](const HostScreen& s) {
            return s.name == "PantallaTablero" && s.label(other.name);
        }));
    }
    EXPECT_TRUE(ana->waitForLog("me llega unido " + std::to_string(bea.id) + " " + bea.name));

    // The room's owner moves first. Ana gives up each of her questions, Bea answers each
    // rebound: Ana loses her three lives and Bea wins.
    ASSERT_NO_FATAL_FAILURE(loseLives(ana, bea, 3));

    // Both go back to their ladders: Bea's shows the beaten opponent crossed out.
    ASSERT_TRUE(bea->waitFor("the ladder with a beaten opponent", [](const HostScreen& s) {
        return s.name == "PantallaPartida" && s.image("oponent_off.png");
    }));
    ASSERT_TRUE(ana->waitForScreen("PantallaPartida"));
    EXPECT_TRUE(bea->waitForLog("Ganadas 0"));
}

}  // namespace
