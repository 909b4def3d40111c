/*
 * Plays two host processes through taps, typed text and signals, and follows them by screen
 * snapshots and log lines. SetUp() must bring up the game server and the realtime service first,
 * because startHost() passes their addresses on. Where an older log line could match, logSize() is
 * taken before the action and only what follows counts. An ASSERT leaves just the helper it stands
 * in, so calls between helpers are wrapped in ASSERT_NO_FATAL_FAILURE.
 */
#include "two_games_fixture.h"

#include <csignal>
#include <regex>

#include "match/Teclado.h"

namespace {

// A bank of a few questions a language, all with the one answer.
std::string bank(const char* answer) {
    std::string out = "# two-game tests: every answer is the same\n";
    // One underscore for each byte of the answer: for sol the first question line is Pregunta 1,
    // sol and ___, parted by tabs.
    const std::string shown(std::string(answer).size(), '_');
    for (int i = 1; i <= 12; ++i) out += "Pregunta " + std::to_string(i) + "\t" + answer + "\t" + shown + "\n";
    return out;
}

}  // namespace

void TwoGames::SetUp() {
    // The bank has to be on disk before the server starts with its folder as an argument.
    scratch_.write("preguntas/es.tsv", bank(kAnswer));
    scratch_.write("preguntas/en.tsv", bank(kAnswer));
    server_ = std::make_unique<LocalGameServer>(
        LocalGameServer::Options{"", {"--questions", scratch_.file("preguntas"), "--no-bot"}});
    ASSERT_TRUE(server_->ready()) << server_->log();
    realtime_ = std::make_unique<platform::rt::ServiceProcess>();
    ASSERT_TRUE(realtime_->running()) << realtime_->error();
}

std::unique_ptr<HostProcess> TwoGames::startHost(const std::string& folder) {
    HostProcess::Options o;
    o.dataDir = folder;
    o.server = server_->url("");
    o.realtime = realtime_->address();
    return std::make_unique<HostProcess>(o);
}

// ASSERT macros need a void function, so a failed step returns the Player as far as it is filled,
// with id 0 and an empty name; the tests check HasFailure() after the calls.
TwoGames::Player TwoGames::enterAsGuest(const std::string& who) {
    Player p;
    p.folder = scratch_.file(who);
    p.host = startHost(p.folder);
    if (!p->waitForScreen("PantallaEntrada") || !p->tapImage("ico_guest.png")) return p;
    if (!p->waitForLog("nombre invitado")) return p;
    std::smatch m;
    // Kept in a local because m holds iterators into this string. A line with idUsuario 12 nombre
    // inv7 gives id 12 and name inv7.
    const std::string log = p->log();
    static const std::regex entered(R"(idUsuario (\d+) nombre (\S+))");
    if (std::regex_search(log, m, entered)) {
        p.id = std::stoi(m[1]);
        p.name = m[2];
    }
    p->waitForScreen("PantallaPrincipal");
    p->waitForLog("PANTALLA PRINCIPAL CONECTADO PHOTON");
    return p;
}

void TwoGames::seekOpponent(Player& p) {
    auto ladder = p->waitFor("the ladder's markers", [](const HostScreen& s) {
        return s.name == "PantallaPartida" && s.image("oponent_on.png");
    });
    ASSERT_TRUE(ladder);
    // Tapped at its place in this snapshot; the wait for it to vanish keeps the marker tap below
    // from meeting the overlay.
    if (const HostScreen::Item* help = ladder->image("tuto.jpg")) {
        ASSERT_TRUE(p->tap(help->x, help->y));
        ASSERT_TRUE(p->waitFor("the help gone", [](const HostScreen& s) { return !s.image("tuto.jpg"); }));
    }
    ASSERT_TRUE(p->tapUntilLogged("image", "oponent_on.png", "crea partida estado"));
}

void TwoGames::toBackgroundAndBack(Player& p) {
    // One signal at a time: each is one trip, taken at the next frame.
    std::size_t mark = p->logSize();
    p->signal(SIGUSR1);
    ASSERT_TRUE(p->waitForLog("No Es tablero", mark));
    mark = p->logSize();
    p->signal(SIGUSR1);
    ASSERT_TRUE(p->waitForLog("ForeGround", mark));
}

void TwoGames::inviteAndAccept(Player& from, Player& to) {
    ASSERT_TRUE(from->waitForScreen("PantallaPrincipal"));
    ASSERT_TRUE(from->tapUntilLogged("image", "bt_jugar_amigos.png", "mostrarAlertaNuevaPartida"));
    ASSERT_TRUE(from->tapUntilLogged("image", "ico_amigos_buscar.png", "mostrarAlertaBuscarUsuariosNuevaPartida"));
    auto search = from->waitFor("the search box", [](const HostScreen& s) { return !s.all("box").empty(); });
    ASSERT_TRUE(search);
    ASSERT_TRUE(from->typeInto(*search->all("box").front(), to.name));
    // The picture that opened the search above now starts the search itself.
    ASSERT_TRUE(from->tapUntilLogged("image", "ico_amigos_buscar.png", "buscar_posibles_amigos"));
    // The found player is a row of the list, under the box.
    const int boxY = search->all("box").front()->y;
    auto found = from->waitFor("the row of " + to.name, [&to, boxY](const HostScreen& s) {
        const HostScreen::Item* l = s.label(to.name);
        // A smaller y is lower on the screen: with the box at 400 a row at 300 counts, while a
        // label level with the box does not.
        return l && l->y < boxY;
    });
    ASSERT_TRUE(found);
    const std::size_t mark = from->logSize();
    ASSERT_TRUE(from->tap(found->label(to.name)->x, found->label(to.name)->y));
    ASSERT_TRUE(from->waitForLog("Esperando amigo...", mark));

    // Taken before the trip to the background, so the invitation must be found on this return. By
    // now the challenger is already waiting in the duel's room.
    const std::size_t seen = to->logSize();
    ASSERT_NO_FATAL_FAILURE(toBackgroundAndBack(to));
    ASSERT_TRUE(to->waitForLog("empezar partida invitacion", seen));
    ASSERT_TRUE(to->waitFor("the invitation from " + from.name,
                            [&from](const HostScreen& s) { return s.label(from.name) && s.image("bt_verde.png"); }));
    ASSERT_TRUE(to->tapUntilLogged("image", "bt_verde.png", "mandarUnido"));
}

void TwoGames::waitForBoards(Player& a, Player& b) {
    for (Player* p : {&a, &b}) {
        const Player& other = p == &a ? b : a;
        ASSERT_TRUE((*p)->waitFor("a board against " + other.name, [&other](const HostScreen& s) {
            // Without leaving out the two result pictures, the finished duel's screen could pass
            // for the board of the rematch.
            return s.name == "PantallaTablero" && s.label(other.name) && !s.image("hasganado.png") &&
                   !s.image("hasperdido.png");
        }));
    }
}

bool TwoGames::myTurn(const HostScreen& s) {
    return s.name == "PantallaTablero" && s.image(Teclado::tecla('s')->imagen) != nullptr;
}

void TwoGames::pass(Player& p) {
    ASSERT_TRUE(p->waitFor("the player's turn", myTurn));
    ASSERT_TRUE(p->tap(static_cast<int>(Teclado::pasar().x), static_cast<int>(Teclado::pasar().y)));
}

void TwoGames::answerRight(Player& p) {
    ASSERT_TRUE(p->waitFor("the player's turn", myTurn));
    // No confirming key follows the last letter: for sol the taps are s, o and l, and then the log
    // must report the hit.
    const std::size_t mark = p->logSize();
    for (const char* c = kAnswer; *c; ++c) {
        const Teclado::Tecla& key = *Teclado::tecla(*c);
        ASSERT_TRUE(p->tap(static_cast<int>(key.x), static_cast<int>(key.y)));
    }
    ASSERT_TRUE(p->waitForLog("acertamos", mark));
}

void TwoGames::loseLives(Player& loser, Player& winner, int lives) {
    for (int i = 0; i < lives; ++i) {
        SCOPED_TRACE("life " + std::to_string(i + 1));
        // Both helpers first wait for their own player's turn, which is all that keeps the two
        // processes in step. With lives at 3 this makes three pairs of a pass and a right answer.
        ASSERT_NO_FATAL_FAILURE(pass(loser));
        ASSERT_NO_FATAL_FAILURE(answerRight(winner));
    }
}
