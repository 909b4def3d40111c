#pragma once
// The door to solo play: the player's best solo result and the last one, as the game
// server keeps them; a play button that starts a new solo game or resumes the one that was
// left; a share button; and a back button to the main screen.
//
// A game that ended without reaching the server waits in local settings until this screen
// opens: it is reported first, and its answer brings the two results. It stays stored until
// the server accepts it, so a failed report is tried again at the next opening.
//
// A game left on the solo board waits in local settings too; play resumes it. Resuming
// takes it out of the store at once: from then on the board saves the game after every
// question, so an interrupted resumed game is reported from its last question, never
// resumed again from where it was first left.
//
// The two results arrive before the play and share buttons come into reach: until then
// the play button has scale 0 and the share button is off the canvas. The back key works
// from the start.
#include <string>

#include "eng/types.h"
#include "ui/Alertas.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Ref;
class Sprite;
class Value;
}  // namespace eng

class DatosRanking;

class PantallaJugarSolo : public Alertas {
public:
    FABRICA_PANTALLA(PantallaJugarSolo)

    // Lives a new solo game starts with (one in the shortened trial build).
    static int vidasIniciales();

    bool init() override;
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}

    // Reports the stored game that ended unreported; its answer brings the results.
    void mandarPartidaTemp();
    // Asks for the record and the last result.
    void obtenerNumPregJugarSolo();
    // The answer of the results request (and, with the game it reported, of the report).
    void recibirNumPregJugarSolo(eng::HttpClient* client, eng::HttpResponse* response);
    // The answer of "dame_pregunta_solo" and of its re-sends: the new game's board.
    void recibirPreguntas(eng::HttpClient* client, eng::HttpResponse* response) override;
    // The Java layer's answer to a shared screenshot: the banner comes back too.
    void compartidoCorrecto(eng::Ref* nodo, const eng::Value& valor) override;

    eng::Size visibleSize;
    eng::Sprite* btVolver = nullptr;
    eng::Sprite* btCompartir = nullptr;
    eng::Sprite* btJugar = nullptr;

private:
    void jugar();
    void compartir();
    // Starts a new game: "dame_pregunta_solo", re-sent up to ten times under the spinner.
    void pedirPartida();
    // Opens the solo board with this game, which the board takes over.
    void abrirTablero(PartidaLive* partida);
    // Both answers of the results: `informada` is the body of the stored game reported
    // ("" for a plain results request), cleared from the store once the server took it.
    void recibirResultados(eng::HttpResponse* response, const std::string& informada);
    void mostrarResultados(const DatosRanking& datos);
    void entrarVolver(float retraso);

    // The results are on show: play and share are in reach.
    bool resultadosMostrados_ = false;
    // The board is on its way: a second tap opens no second board.
    bool tableroAbierto_ = false;
};
