#pragma once
// Two games, each a host process with a data folder of its own, against one game server
// and one realtime service process, played through their control inputs.
//
// The server's question bank is the fixture's own: every answer is kAnswer, so a player
// who is to answer right types it, whatever question came. The server allows no bot, so a
// player waiting for an opponent waits for the other game.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/realtime/service_process.h"
#include "support/host_process.h"
#include "support/local_game_server.h"
#include "support/scratch_dir.h"

class TwoGames : public ::testing::Test {
protected:
    static constexpr const char* kAnswer = "sol";

    // A player of one game: its host and the guest account it entered with.
    struct Player {
        std::string folder;  // the data folder
        std::unique_ptr<HostProcess> host;
        int id = 0;
        std::string name;
        HostProcess* operator->() const { return host.get(); }
    };

    void SetUp() override;

    // Starts a host on `who`'s data folder (the same folder again after a restart).
    std::unique_ptr<HostProcess> startHost(const std::string& folder);
    // A new game entered as a guest, on the main screen with its realtime connection made.
    Player enterAsGuest(const std::string& who);

    // On the ladder: closes its help overlay when it shows, and seeks an opponent with the
    // first free marker.
    static void seekOpponent(Player& p);

    // Sends the game to the background and brings it back, as a player who leaves the
    // app for a moment (the main screen then looks for invitations again).
    static void toBackgroundAndBack(Player& p);
    // From the main screen `from` challenges `to` (found by the user search); `to`'s main
    // screen finds the invitation on its return from the background and accepts it.
    static void inviteAndAccept(Player& from, Player& to);
    // Until both show a duel board, each naming the other player, with no end screen.
    static void waitForBoards(Player& a, Player& b);

    // The board shows the player's keyboard: the question is the player's to answer.
    static bool myTurn(const HostScreen& s);
    // On the board, once it is the player's turn: gives the question up, or answers it right.
    static void pass(Player& p);
    static void answerRight(Player& p);
    // Plays the duel on two boards until `loser` has lost the last of `lives` lives:
    // `loser` passes each question that is his and `winner` answers the rebound right.
    static void loseLives(Player& loser, Player& winner, int lives);

    ScratchDir scratch_;
    std::unique_ptr<LocalGameServer> server_;
    std::unique_ptr<platform::rt::ServiceProcess> realtime_;
};
