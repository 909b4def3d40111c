#pragma once
// The live duel's set-up as the room's owner sees it, shared by the ladder and the main
// screen (friend duels): the questions request, and the duel record made from its answer
// with the copy the joiner gets as the start event.
#include <string>

#include "services/HacerPeticion.h"

class LoadBalancingListener;
class PartidaLive;
namespace eng {
class HttpResponse;
}

class PreparacionDuelo {
public:
    // The lives each player starts with (1 when the build shortens matches).
    static int vidasIniciales();

    // The "dame_pregunta" body for the joiner of event 1 in the duel's question language,
    // also kept under HAY_PETICION for its re-sends.
    static std::string peticion(int idUsuario, const char* nombre, const char* idFB, const std::string& idioma);

    // What the answer to peticion() brought.
    struct Preguntas {
        PartidaLive* partida = nullptr;  // the duel record, the caller's to own; null on failure
        bool reenviada = false;          // failed and sent again: the handler is called once more
        std::string mensaje;             // failed for good: the server's message for the alert
    };
    // Reads the answer; a failed one is sent again to `manejador` while its re-sends last.
    static Preguntas leerPreguntas(eng::HttpResponse* respuesta, const HacerPeticion::Manejador& manejador);

    // Completes the owner's record from the server's answer (round 0, both players'
    // lives, a ladder duel or not, the ladder's wins), sends the joiner its side of it as
    // event 2 (its own name and id, the lives swapped, not the master, no token), and
    // makes the owner the master who plays first.
    // The joiner's record from the owner's start event (logged without its answers): the
    // joiner moves second. The caller owns it.
    static PartidaLive* partidaDelInicio(const std::string& json, int idPartida);

    static void completarYEmpezar(PartidaLive& partida, bool aleatoria, int numGanados, LoadBalancingListener& lbl);

    PreparacionDuelo() = delete;
};
