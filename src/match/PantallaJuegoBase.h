#pragma once
// The base of every match screen: the ladder and the answer boards (live duel, bot duel,
// solo). It owns what they share:
// - the duel's statistics record and its upload ("mandar_estaditicas"), whose answer puts
//   the newly earned achievements before those still waiting to be shown;
// - the pending popup action `accionAlerta`, acted on when a popup or the timed presenter
//   ends (an opponent gone, an abandon, the end of a duel);
// - the prize draw of a won ladder duel;
// - the way on once a duel is over: the ladder, the friend duel's end screen or the solo
//   entry screen;
// - the reactions to the realtime session (ReaccionesJuego.cpp): the opponent going
//   inactive, leaving or coming back (a deserted ladder duel goes on against the bot),
//   the own connection lost and the room rejoined, the rematch (whose joiner opens the
//   new duel's board on its start event), and the letters, moves and extra questions of
//   the other device, handed to the hooks below.
//
// Rematch. The decided duel is settled once: a rematch keeps abandonadoYo set and runs as
// an attempt of `preparacion`, which alone takes the rematch's set-up events (event 1 by
// the owner of the rematch room, event 2 by its joiner; never during a duel). A partner
// who leaves or drops while it is arranged, or a set-up that fails, ends the rematch with
// an alert ("REVANCHA_ACABADA") whose accept leads where the end screen leads.
//
// Initialisation. A board runs the scene base's initialisation first and then this one:
//     if (!PantallaBase::init() || !PantallaJuegoBase::init()) return false;
// so that this one's connection-lost handler replaces the scene base's log-only one. The
// ladder runs only this one (its layer keeps no screen tag). It makes the realtime session
// when there is none and fills the session's slots with this screen's reactions; when the
// screen goes, every slot and search callback that still holds one of them is emptied.
//
// Ownership. This screen owns `datosPartidaLive` (set it in the screen's own
// initialisation) and `estadisticas`: both are released with the screen, except a record
// handed on to the ladder at the end of a random duel, which the ladder owns from then on.
// A screen built on this one frees neither.
//
// Popup actions. `accionAlerta` holds what a popup still has to act on, and each value
// belongs to one kind of popup:
//   presenter  "NUEVO_CONTRARIO"                      acted on when a presenter ends
//              "ESTADIST"                             acted on by the win presenter that set it
//   alert      "SALIR", "DESCONECTADO", "RECUPERAR",  acted on by its popup's accept
//              "ERROR_ESTADIST", "REVANCHA_ACABADA"   (onCancel)
//   confirm    "ABANDONAR", "ABANDONAR_AUTO"          acted on by its confirm (onConfirmar);
//                                                     its cancel drops it
//   board      "REINTENTAR_PREGUNTAS",                the answer board's own (both buttons act)
//              "SALIR_SIN_PREGUNTAS"
//   ladder     "BORRAR", "GANADO"                     the ladder's own onConfirmar
//   none       "PARTIDA_TR", ""                       nothing
// Acting on a value consumes it, so a presenter and an alert never act twice on one value,
// and a presenter that ends never runs an alert's ending. A popup that this base closes
// without its hook takes its alert action with it.
//
// Statistics. The boards write the record's counters as the duel goes and call
// mandarEstadisticas() after each life lost; this base uploads it when the duel ends.
// Every upload carries its own way on, decided when it is sent: only the final upload of a
// duel moves the player on (a late answer of an earlier upload never does), and the player
// moves on once. Each upload keeps its own body and re-send count (20 re-sends); when the
// last one fails while the player waits for it, an alert "ERROR_CONEXION" offers the way on.
//
// For the boards. A decided duel: show its presenter, set abandonadoYo and accionAlerta =
// "NUEVO_CONTRARIO"; the presenter's end (terminaPresentador, not onCancel) uploads and
// moves on. A board that overrides onCancel, onConfirmar or terminaPresentador calls this
// base's version. Its timed steps are untagged actions of the board itself, so that
// pararDuelo cancels them and the reconnection reactions leave them running. The ladder
// puts its own handlers into the slots it needs right after this base's initialisation.
//
// Timers. The reconnection watchdogs are actions of this screen tagged TAG_VIGILANCIA
// (and TAG_REINTENTO for the rejoin attempts); the reactions stop only those, never the
// duel's own pending steps. An abandon, or an opponent gone for good, stops the duel
// (pararDuelo): the clock, every pending step of the screen, then the upload.
#include <cstdint>
#include <functional>
#include <string>

#include "match/PreparacionDuelo.h"
#include "ui/Alertas.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Layer;
class Node;
}  // namespace eng

class Estadis;
class LoadBalancingListener;
class PartidaLive;

class PantallaJuegoBase : public Alertas {
public:
    // --- values of accionAlerta ---
    static const char* const NUEVO_CONTRARIO;
    static const char* const ESTADIST;
    static const char* const SALIR;
    static const char* const DESCONECTADO;
    static const char* const RECUPERAR;
    static const char* const ABANDONAR;
    static const char* const ABANDONAR_AUTO;
    static const char* const PARTIDA_TR;
    static const char* const BORRAR;
    static const char* const GANADO;
    // The alert offered when an upload the player waits for cannot be sent.
    static const char* const ERROR_ESTADIST;
    // A board that ran out of questions: the alert of a refill that failed for good
    // (accept: ask again; cancel: leave), and the back key's question under the spinner
    // (confirm: leave; cancel: go on waiting). Leaving there costs the player nothing.
    static const char* const REINTENTAR_PREGUNTAS;
    static const char* const SALIR_SIN_PREGUNTAS;
    // The alert of a rematch that ended before its duel started: its accept leads where
    // the end screen leads (the ladder after a ladder duel, else the main screen).
    static const char* const REVANCHA_ACABADA;

    // The ten prizes by prize index; two each of 1, 500, 1000, 2000, 5000 (17002 in all).
    static constexpr int NUM_PREMIOS = 10;
    static const int tablaPuntos[NUM_PREMIOS];

    // --- timings, in seconds ---
    static constexpr float ESPERA_CONTRARIO = 10.0f;   // an inactive opponent's time to come back
    static constexpr float ESPERA_RECONEXION = 10.0f;  // the own rejoin's time to complete
    static constexpr float RETRASO_REUNIRSE = 1.0f;    // before each rejoin attempt
    static constexpr float RETRASO_REANUDAR = 0.5f;    // from a completed rejoin to the clock
    static constexpr float SEGUNDOS_VICTORIA = 3.0f;   // the win presenter of an opponent gone
    // Tags of the reconnection timers on the screen.
    static constexpr int TAG_VIGILANCIA = 0x7107;
    static constexpr int TAG_REINTENTO = 0x7108;

    // --- members ---
    std::string accionAlerta;
    // A ladder duel whose opponent left or stayed away: the built-in bot plays his side.
    bool contrarioAutomata = false;
    Estadis* estadisticas = nullptr;
    // The board's message over its keyboard and its keyboard (the ladder has neither).
    eng::Node* mensajeTeclado = nullptr;
    eng::Layer* teclado = nullptr;
    // The opponent is away, or an alert about a lost connection is pending.
    bool contrarioDesconectado = false;
    // The own connection was lost and a rejoin is under way.
    bool esperandoReconexion = false;
    // The duel is decided or being closed: later leave events are ignored.
    bool abandonadoYo = false;
    // The solo player asked to leave after the current question.
    bool salir = false;

    // --- hooks of the boards; the base's own bodies do nothing ---
    // The opponent's result (event 4), on a live board.
    virtual void gestionarMovimiento(bool acertado, bool cambioTurno);
    virtual void empezarPalabra();
    virtual void llegaRevancha(bool revancha);
    // Stop the clock, keeping the time left. Called when the duel pauses for a connection
    // problem, and when it stops for good (pararDuelo).
    virtual void desconectado();
    // The pause has ended: schedule the clock again and do the board's take-over step
    // (after contrarioAutomata was set). After a pause the base calls it only when the
    // clock ran when the pause began; right after the bot took over, always; never once
    // the duel has stopped.
    virtual void reconectado();
    // Whether the board's clock runs now (asked when a pause begins).
    virtual bool relojEnMarcha() const;
    // A letter of the other device (event 9), and its deletion.
    virtual void ponerLetra(char letra);
    virtual void borrarLetra();
    // The prize draw of a won ladder duel (see obtenerPuntos below); not meant to change.
    virtual void obtenerPuntos();
    // The friend duel's end screen, shown once the decided duel's statistics are up.
    virtual void animacionFin();

    // --- popup hooks ---
    // A modal popup's accept or cancel (close code 1), and its confirm (code 6).
    void onCancel() override;
    void onConfirmar() override;
    // The presenter's end: acts on a presenter action only.
    void terminaPresentador() override;

    // --- statistics ---
    // Uploads the record and resets its six counters at once. Its way on is decided now:
    // a decided duel ("NUEVO_CONTRARIO", "ABANDONAR_AUTO" or abandonadoYo) moves on, a
    // closed one ("ESTADIST") leaves the room, a solo player who asked to leave goes to the
    // solo entry screen, and anything else (a life lost) only uploads.
    void mandarEstadisticas();

    // --- realtime ---
    // Asks the realtime client to reconnect and rejoin the last room.
    static void conectarRoom();
    // The end of the wait for an inactive opponent, and for the own rejoin.
    void timeout();
    void timeoutReconectar();

    // The owner's side of a friend rematch (ReaccionesJuego.cpp): the other player's event
    // 1 asks the game server for the new duel's questions, in the room's language; the
    // answer (re-sent 10 times, then an alert) sends the other player the start event and
    // opens the new duel's board. Once per screen.
    void crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* photon) override;
    void recibirPreguntas(eng::HttpClient* client, eng::HttpResponse* response) override;

    // --- a duel against the built-in bot (PartidaAuto.cpp) ---
    // Started on the ladder (its record the ladder, `tachado` the trapdoor picked) when
    // nobody joined in time, and by a ladder rematch that finds no opponent: leaves the
    // search room, picks a bot identity this ladder has not met and asks the game server
    // for the duel's questions ("dame_pregunta" under the bot's id).
    void crearPartidaAuto() override;
    // Its answer: the duel record, handed over to the bot duel board. A failed answer is
    // sent again (10 re-sends), then reported in an alert; the player stays here.
    void recibirPreguntasAuto(eng::HttpClient* client, eng::HttpResponse* response);

    // The ways on after a duel. What an upload does once its answer has come.
    enum class TrasSubida {
        NADA,        // a life lost: nothing more
        SEGUIR,      // the duel is decided: the ladder, the friend end screen or the solo entry
        CERRAR,      // the duel was closed: leave the room; the lost connection moves on
        SALIR_SOLO,  // the solo player leaves: the solo entry screen
    };

    // The way into the next duel under way on this screen: the ladder's search, or the
    // rematch on a board (see Preparacion).
    const Preparacion& preparacionDuelo() const { return preparacion; }

protected:
    PantallaJuegoBase();
    ~PantallaJuegoBase() override;

    Preparacion preparacion;

    // The match base's initialisation (see above). Answers true.
    bool init() override;

    // Hands datosPartidaLive on to the next screen, which owns it from then on.
    PartidaLive* cederPartida();

    // The upload with its way on, and its answer.
    void subirEstadisticas(TrasSubida tras);
    void respuestaMandarEstadisticas(eng::HttpResponse* response, TrasSubida tras, const std::string& guardado);

    // The duel stops for good: the clock, every pending step of this screen.
    void pararDuelo();
    // The player leaves an undecided duel that cannot go on through no fault of his (no
    // questions come): the duel stops, its statistics so far go up, and nothing is lost.
    // A ladder duel is forgotten by the ladder (its opponent stays excluded) and the ladder
    // goes on; a friend duel leaves its room; a solo game is kept to be resumed.
    void dejarDueloSinPerder();
    // Closes the modal popup without its hook (its alert action goes with it).
    void cerrarPopupSinAccion();
    // Shows an alert whose accept acts on `accion`.
    void alertaConAccion(const char* accion, const char* clave, const char* imagen, const char* icono);

    // The session, or null when none exists.
    static LoadBalancingListener* sesion();
    // The realtime client's state (0 without a session).
    static int estadoCliente();
    // Leaves the room for good when joined, else disconnects; when the client is already
    // disconnected nothing would answer, so the lost-connection step runs at once.
    void salirDeSala();
    void desconectarCliente();

private:
    enum class Origen { ALERTA, CONFIRMACION, PRESENTADOR };
    void actuar(Origen origen);
    void contrarioIdo();
    // The ladder forgets the duel on show (not a win): its trapdoor and name go, the
    // opponent stays excluded, and the ladder is saved so.
    void olvidarDueloEnEscalera();
    void finalVictoria();
    void abandonar(bool alAutomata);
    void irTrasSubida(TrasSubida tras);
    void irAPartida();
    void irAPrincipal();
    void irAJugarSolo(bool conTransicion);
    // The solo game's final upload failed for good: its result is kept as a game not yet
    // reported, for the solo entry screen's next report.
    void guardarResultadoSolo();

    // --- ReaccionesJuego.cpp ---
    void instalarReacciones(LoadBalancingListener* lbl);
    void onDesconectado();
    void onRejoin(bool ok);
    void onAbandonado();
    void onAbandonadoYo();
    void onPerdidoConexion(int codigo);
    void onConectado(bool enLobby, bool enSala);
    void onPreguntas(const std::string& json);
    void onLetra(const std::string& letra);
    void instalarReconexion();
    void instalarRevancha(bool aleatoria);
    // Runs `llamada` after `segundos`, as an action of this screen with that tag.
    void temporizar(int tag, float segundos, std::function<void()> llamada);
    void vigilarReconexion();
    void pararVigilancia();
    void reintentarReunirse(float retraso);
    void tomaDelAutomata();
    void pausar();
    void reanudar();
    void unirsePorNombre();
    void empezarRevancha(const std::string& json, int idPartida);
    // The rematch ends without a duel (its partner gone, its set-up failed): the search
    // popup goes, the room is left, and the alert of `clave` leads on.
    void terminarRevancha(const char* clave);

    bool pausado_ = false;
    bool relojAlPausar_ = false;
    bool dueloParado_ = false;
    bool partidaCedida_ = false;
    bool haSeguido_ = false;
    bool finMostrado_ = false;
    bool resultadoSoloPendiente_ = false;
    TrasSubida trasFallida_ = TrasSubida::NADA;
};
