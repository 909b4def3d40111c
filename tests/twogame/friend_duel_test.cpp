// A friend duel between two running games: the invitation, the duel played to its end
// screen, and the rematch both players ask for; and a duel whose one side dies.
#include <csignal>
#include <string>

#include "two_games_fixture.h"

namespace {

TEST_F(TwoGames, AnInvitationAcceptedIsPlayedToTheEndScreenAndARematchStartsANewDuel) {
    Player ana = enterAsGuest("ana");
    Player bea = enterAsGuest("bea");
    ASSERT_FALSE(HasFailure());

    ASSERT_NO_FATAL_FAILURE(inviteAndAccept(ana, bea));
    ASSERT_NO_FATAL_FAILURE(waitForBoards(ana, bea));
    EXPECT_TRUE(ana->waitForLog("me llega unido " + std::to_string(bea.id) + " " + bea.name));

    // The challenger moves first; she loses her three lives to Bea's rebounds.
    ASSERT_NO_FATAL_FAILURE(loseLives(ana, bea, 3));

    // Each sees the end screen with its own result, and both ask for the rematch.
    std::size_t ownerMark[2] = {};
    for (Player* p : {&ana, &bea}) {
        ownerMark[p == &bea] = (*p)->logSize();
        const char* result = p == &bea ? "hasganado.png" : "hasperdido.png";
        auto end = (*p)->waitFor(std::string("the end screen with ") + result, [result](const HostScreen& s) {
            const HostScreen::Item* rematch = s.image("bt_verde.png");
            return s.image(result) && rematch && rematch->x == 340;
        });
        ASSERT_TRUE(end);
        ASSERT_TRUE((*p)->tapUntilLogged("image", "bt_verde.png", "mostrarAlertaLobby"));
    }
    ASSERT_NO_FATAL_FAILURE(waitForBoards(ana, bea));
    // One found the other's rematch room and joined it; the room's owner set the new duel
    // up when the joiner's event came.
    const bool anaJoined = ana->log().find("empezar partida revancha") != std::string::npos;
    Player& joiner = anaJoined ? ana : bea;
    Player& owner = anaJoined ? bea : ana;
    EXPECT_TRUE(joiner->waitForLog("empezar partida revancha"));
    EXPECT_TRUE(owner->waitForLog("me llega unido " + std::to_string(joiner.id) + " " + joiner.name,
                                  ownerMark[&owner == &bea]));
}

TEST_F(TwoGames, ASideKilledMidDuelEndsItForTheOtherAndDropsItWhenStartedAgain) {
    Player ana = enterAsGuest("ana");
    Player bea = enterAsGuest("bea");
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(inviteAndAccept(ana, bea));
    ASSERT_NO_FATAL_FAILURE(waitForBoards(ana, bea));
    ASSERT_NO_FATAL_FAILURE(loseLives(ana, bea, 1));

    // Bea's phone dies in the middle of the duel, and she starts the game again at once.
    const std::size_t mark = ana->logSize();
    bea->kill(SIGKILL);
    bea.host = startHost(bea.folder);

    // Ana waits for her, then is told she is gone; accepting ends the duel on the main
    // screen.
    ASSERT_TRUE(ana->waitForLog("PantallaJuegoBase::timeout 1", mark));
    ASSERT_TRUE(ana->waitFor("the opponent-gone alert", [](const HostScreen& s) {
        return s.name == "PantallaTablero" && s.image("bt_verde.png");
    }));
    ASSERT_TRUE(ana->tapUntilLogged("image", "bt_verde.png", "onCancel DESCONECTADO"));
    ASSERT_TRUE(ana->waitForScreen("PantallaPrincipal"));

    // Bea's new run knows nothing of the old room: it comes to the main screen and stays.
    ASSERT_TRUE(bea->waitForScreen("PantallaPrincipal"));
    ASSERT_TRUE(bea->waitForLog("PANTALLA PRINCIPAL CONECTADO PHOTON"));
    EXPECT_EQ(bea->screen().name, "PantallaPrincipal");
}

}  // namespace
