#pragma once
// The answer board: the screen the three duel boards (live duel, bot duel, solo) build
// on. It lays the board out, puts each question on it, takes the player's letters from
// the on-screen keyboard, checks a complete answer byte for byte, runs the 30-second
// clock, and plays a duel by its rules on one device: turns, rebounds, lives, the pause
// before each next question, the end of the duel, the refills of questions and the
// built-in bot that answers for the opponent.
//
// Layout (PantallaTableroBase.cpp): every element by the design table, the keys from the
// keyboard table (match/Teclado.h), the boxes by Casillas (match/Casillas.h). A key
// answers only while no popup, spinner or opponent search is on show and the board lets
// touches through (`dejamosPulsarPartida`); on the opponent's turn the keyboard is hidden
// and a key tapped there does nothing.
//
// Rules (ReglasDuelo.cpp). A question's mover answers first; a miss (the clock, the pass
// button, the bot's pass, or the cheat rule) gives the other player the same question as
// a rebound; a rebound answered right costs the mover a life, and the duel is decided
// when a count reaches 0. "miTurno" flips after every result and "ronda" goes up when a
// question is done with. Each result shows its presenter for 3 s; the next question comes
// 3.1 s after it. Every pending step of the duel (the next question, the time bar, the
// bot's moves) is an action of this board tagged TAG_PASO; a miss stops them all and
// nothing else (the match base's watchdogs keep running).
//
// Questions and refills (RecargaPreguntas.cpp). The board plays only questions that can
// be played (Pregunta::jugable) and skips the others, a round each, by the same rule on
// both devices. One device asks the game server for more ("dame_pregunta") when "ronda"
// reaches the count minus 2: the only device of an off-line duel, or in a live duel the
// host (the record's "master"), or a device whose opponent the bot took over; the other
// device gets each batch from it as event 8. Batches are numbered by "peticion": a batch
// is appended only as the next one (once, and in order), and a device never has two
// requests out. A board that runs out of questions waits for the next batch with the
// spinner; the question (and, on the bot's turn, the bot) comes once the batch is there.
// A batch that fails the check or holds nothing playable counts as a failed answer (re-sent,
// then given up). When the last re-send fails while the board waits, the player is told and
// may ask again or leave; the back key under the spinner asks whether to leave. Leaving
// there costs the player nothing (PantallaJuegoBase::dejarDueloSinPerder).
//
// What the other device sends (events 4, 8, 9, 10) is acted on only in its phase: a
// letter only during the opponent's try at a question on the board, a result only on
// the opponent's turn of an undecided duel, a batch only as the next one, a "put the
// question" only while this board waits for one.
//
// The bot (JugadorAutomata.cpp) plays the opponent on a board without realtime play and
// on a live board whose opponent it took over; its choices are Automata's.
//
// A board's own initialisation sets `datosPartidaLive` and `tiempoReal`, runs init()
// (the scene base's, then the match base's, then this board's event slots), and then
// ponerDatosPartida().
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "eng/types.h"
#include "match/Automata.h"
#include "match/PantallaJuegoBase.h"

namespace eng {
class Event;
class HttpClient;
class HttpResponse;
class Label;
class Node;
class Sprite;
class Touch;
}  // namespace eng

class PantallaTableroBase : public PantallaJuegoBase {
public:
    // --- sizes ---
    static constexpr int NUM_CASILLAS = 20;
    static constexpr int NUM_TECLAS = 38;
    static constexpr int NUM_VIDAS = 6;

    // --- timings, in seconds ---
    static constexpr float TIEMPO_PREGUNTA = 30.0f;   // the clock of one question
    static constexpr float AVISO_TIEMPO = 10.0f;      // the clock pulses from here on
    static constexpr float INTERVALO_RELOJ = 0.01f;   // between two clock steps
    static constexpr float RETRASO_BARRA = 0.28f;     // from a question to its time bar
    static constexpr float PAUSA_RESULTADO = 3.1f;    // from a result to the next question
    static constexpr float SEGUNDOS_PRESENTADOR = 3.0f;
    static constexpr float RETRASO_AVISO_TRAMPAS = 0.2f;
    static constexpr float REINTENTO_DESCONECTAR = 1.0f;

    // Tags of the board's actions: the duel's pending steps, and the retries of leaving
    // the realtime service.
    static constexpr int TAG_PASO = 0x7102;
    static constexpr int TAG_DESCONECTAR = 0x7103;

    // --- colours of the boxes ---
    static constexpr eng::Color3B BLANCO{255, 255, 255};
    static constexpr eng::Color3B AMARILLO_CURSOR{255, 204, 0};  // where the next letter goes
    static constexpr eng::Color3B ROJO_ERROR{255, 51, 51};
    static constexpr eng::Color3B VERDE_ACIERTO{51, 255, 51};
    static constexpr eng::Color3B AMARILLO{255, 255, 0};  // the opponent's right answer, the answer shown

    // --- members ---
    eng::Label* lblTu = nullptr;         // the own name tag; green on the player's turn
    eng::Label* lblContrario = nullptr;  // the opponent's name; green on the opponent's turn
    bool esSolo = false;                 // the solo layout (the time animation sits higher)
    std::string respuesta;               // the right answer of the question on the board
    std::string respuestaMedia;          // the answer as shown, "_" where a letter is still to type
    eng::Sprite* barraTiempo = nullptr;
    eng::Label* lblPregunta = nullptr;
    std::array<eng::Sprite*, NUM_TECLAS> teclas{};    // in the keyboard table's order
    std::array<eng::Sprite*, NUM_CASILLAS> casillas{};
    eng::Size visibleSize;
    bool dejamosPulsarPartida = false;  // touches and the back key may act
    float tiempo = TIEMPO_PREGUNTA;     // seconds left for the question
    eng::Label* lblTiempo = nullptr;    // child of the time bar
    std::array<eng::Sprite*, NUM_VIDAS> vidasOn{};   // 0 to 2 the player's, 3 to 5 the opponent's
    std::array<eng::Sprite*, NUM_VIDAS> vidasOff{};  // the lost-life marks under them
    std::vector<int> posLetrasFaltan;   // the boxes to type, ascending
    bool rebote = false;                // the question on the board is a rebound
    bool haceTrampas = false;           // the player was away during the question

    // --- the duel's steps ---
    // The next question, with the bot's answer scheduled on its turn.
    virtual void ponerPregunta();
    // The bot types its next letter; `fallo` is the entry of posLetrasFaltan it gets
    // wrong (Automata::SIN_FALLO: none).
    virtual void ponerSiguienteLetra(unsigned fallo);
    // The bot decides to pass or to type (on its own turn only).
    virtual void ponerRespuestaAuto();
    // Leaves the realtime service (a duel played off line), retrying every second while
    // the client cannot leave yet; one retry chain at a time, ended once disconnected.
    virtual void desconectar();
    // One step of the clock: each board's own.
    virtual void bajarTiempo(float dt) = 0;
    // The question on the board was answered right, and missed.
    virtual void onAcertado();
    virtual void pasar();
    // An image standing over the keyboard, fading in (replaces the one there).
    virtual void mostrarMensajeTeclado(const std::string& imagen);

    // --- hooks of the bases ---
    void foreGround(eng::Scene* escena) override;
    void trampas() override;
    void desconectado() override;
    void reconectado() override;
    bool relojEnMarcha() const override;
    void ponerLetra(char c) override;
    void borrarLetra() override;
    // The board's own popup actions first (a wait for questions), then the match base's.
    void onConfirmar() override;
    void onCancel() override;

    // --- the board ---
    // Lays the board out (each board's initialisation, once).
    void ponerDatosPartida();
    // The life marks for "vidas1" and "vidas2".
    void ponerVidas();
    // Box i (0 to 19), or null.
    eng::Sprite* obtenerCasilla(int i) const;
    // Puts the question of the current round (skipping what cannot be played), or waits
    // for the next batch.
    void ponerNuevaPregunta();
    // Fills the boxes from respuesta and respuestaMedia and rebuilds posLetrasFaltan.
    void rellenarCasillasRespuesta();
    // Shows the time bar.
    void mostrarImagenTiempo();

    // --- the rules' display ---
    // 1 the player, 2 the opponent loses a life, with its three blinks.
    void quitarVida(int jugador);
    // true: the life at stake in a rebound pulses; false: every pulse stops.
    void animacionRebote(bool activar);
    // The whole answer, every box flashing.
    void ponerRespuestaCompleta(bool acierto);
    void pararTiempo();

    // --- refills ---
    void obtenerMasPreguntas();
    // Whether this device is the one that asks for more questions (see above).
    virtual bool pidePreguntas() const;

    // --- the state of the question ---
    // A question is on the board and not yet answered or missed.
    bool preguntaEnCurso() const { return enCurso_; }
    // The board ran out of questions and waits for the next batch.
    bool esperandoPregunta() const { return esperando_; }
    // A refill request is out.
    bool pidiendoPreguntas() const { return pedido_ > 0; }

protected:
    PantallaTableroBase();
    // Every box flashes four times in that colour (a right answer, the answer shown).
    void destellar(const eng::Color3B& color);
    // The question on the board is done with (a board that decides results itself).
    void preguntaTerminada() { enCurso_ = false; }
    ~PantallaTableroBase() override;

    // The scene base's initialisation, the match base's, then this board's event slots.
    bool init() override;

    // The clock of the live and solo boards: `logFin` at the time-out; the bot board's
    // variant shows `textoCero` at the end and pulses a bounded number of times.
    void pasoDelReloj(float dt, const char* logFin, const char* textoCero = "0.00",
                      unsigned pulsos = 0 /* for ever */);

    // Runs `paso` after `segundos` as a duel step (TAG_PASO).
    void programar(float segundos, std::function<void()> paso);
    // The presenter of a result: the image with its overlay for 3 s.
    void presentar(const char* imagen);
    // Removes the keyboard message; nothing when none is shown.
    void quitarMensajeTeclado();
    // The bot plays the opponent on this board.
    bool juegaAutomata() const { return !tiempoReal || contrarioAutomata; }

    // The other device's events, each checked for its phase first.
    void letraDelContrario(const std::string& letra);
    void movimientoDelContrario(bool acertado, bool cambioTurno);
    void preguntasDelContrario(const std::string& json);
    void ponerPreguntaDelContrario();

    // The refill's answer for batch `lote`, sent as `cuerpo`.
    void recibirPreguntasNuevas(eng::HttpResponse* response, int lote, const std::string& cuerpo);

    // The back key while the board waits for questions under the spinner: asks whether
    // to leave the duel (at no cost to the player). Answers whether it asked; a board's
    // back key calls it first.
    bool preguntarSalidaSinPreguntas();

    Automata automata;

private:
    // --- layout ---
    void ponerTeclado();
    void ponerCasillasYVidas();
    bool tocarTecla(eng::Touch* toque, eng::Event* evento);
    void cambiarSonido(eng::Sprite* boton);

    // --- boxes ---
    // Box `i` shows `texto` (its label replaced).
    void escribirCasilla(int i, const std::string& texto);
    void tenir(int i, const eng::Color3B& color, float segundos);
    // The index of the first entry of posLetrasFaltan still blank, or -1.
    int primeraLibre() const;
    void comprobarRespuesta();

    // --- questions ---
    void empezarTurno();
    void ponerPreguntaEsperada();
    void esperarPregunta();
    bool anadirLote(PartidaLive& lote, int numero);
    // A refill's answer as a batch that can be played: read, numbered `lote` and cleaned
    // as the other device will take it, with at least one playable question (into
    // `limpio`); else false with the reason.
    static bool loteJugable(eng::HttpResponse* response, int lote, std::string& limpio, std::string& motivo);
    // The refill failed for good: a board that waits tells the player and offers to ask
    // again or to leave.
    void recargaFallida(const std::string& motivo);
    // Back to waiting for the batch: the spinner, and a request unless one is out.
    void volverAEsperar();
    // The answer to either popup of a board waiting for questions (the retry alert: accept
    // asks again, cancel leaves; the back key's question: confirm leaves, cancel waits on);
    // false when the popup was another one.
    bool responderEspera(bool aceptado);

    // --- rules (ReglasDuelo.cpp) ---
    void trasFallo(bool turnoJugador);
    void decidirDuelo();
    eng::Sprite* marcaDe(int jugador, int vidas) const;

    // --- the bot ---
    void escribirLetraAutomata(unsigned fallo);
    void trasRespuestaAutomata(unsigned fallo);
    void intentarDesconectar();

    bool enCurso_ = false;
    bool esperando_ = false;
    bool cargandoPorPregunta_ = false;
    bool automataTrasEspera_ = false;
    int pedido_ = 0;  // the batch asked for, 0 when none is out
    eng::Sprite* sonido_ = nullptr;
};
