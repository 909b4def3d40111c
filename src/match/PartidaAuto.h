#pragma once
// The built-in bot opponent's identities and the making of a bot duel's record.
//
// The bot plays under the identity of one of the game server's bot accounts: the server
// gets its id in the question request, and the ladder keeps its id and nickname as the
// opponent met. A ladder never meets the same bot twice.
#include <string>

class PartidaLive;

struct ContrarioAuto {
    int idUsuario;
    const char* nombre;
};

class PartidaAuto {
public:
    static constexpr int NUM_CONTRARIOS = 17;
    // The server's bot accounts (ids 1 to 17) with their nicknames.
    static const ContrarioAuto tablaContrariosAuto[NUM_CONTRARIOS];

    // A row of the table whose id is not in `contrarios` (the ladder's ids met, "15,2,"),
    // drawn at random (draw again while the row was met). A ladder meets at most ten
    // opponents; a saved ladder that lists every bot gets the first row drawn.
    static int elegirContrario(const std::string& contrarios);

    // The body of the first question request of a duel against the bot of that row.
    static std::string peticionPreguntas(int fila);

    // Turns the server's answer into the duel record of the ladder `escalera` (null: an
    // empty ladder) fought at trapdoor `tachado`: a random ladder duel, the player to
    // move, the bot's lives full, the ladder's lists with this opponent appended.
    static void prepararDuelo(PartidaLive& duelo, const PartidaLive* escalera, int tachado);

    // Whether the server's answer can start a duel: the player's lives ("vidas1") an
    // integer from 1 to 3, and at least one question the board can play. `motivo` gets
    // why not.
    static bool puedeEmpezar(const PartidaLive& duelo, std::string* motivo);
};
