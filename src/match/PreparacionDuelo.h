#pragma once
// The set-up of a live duel, shared by its three ways in (the ladder's search, the main
// screen's invitations, the end screen's rematch): the owner's questions request and the
// duel record made from its answer, with the copy the joiner gets as the start event; the
// joiner's record from that event; and `Preparacion`, each screen's one record of where
// its set-up stands, which every set-up check asks.
#include <string>

#include "eng/log.h"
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
    static void completarYEmpezar(PartidaLive& partida, bool aleatoria, int numGanados, LoadBalancingListener& lbl);

    // The joiner's record from the owner's start event (logged without its answers): the
    // joiner moves second. The kind of duel and both players' lives are the joiner's own
    // (what it looked for, full lives), whatever the owner wrote. The caller owns it.
    static PartidaLive* partidaDelInicio(const std::string& json, int idPartida, bool aleatoria);

    // Whether the joined room still holds both players of the duel.
    static bool salaConDos(LoadBalancingListener* lbl);
    // Leaves a room this device made for an attempt that has ended, closed and hidden
    // first so that nobody finds it while the service keeps it (nothing outside a room).
    static void dejarSalaPropia(LoadBalancingListener* lbl);

    PreparacionDuelo() = delete;
};

// One screen's way into a live duel, from the search (a ladder search, an invitation, a
// rematch) to the board: which attempt is on, this device's part in it and how far it has
// got. The three ways in keep one each and ask it before acting on the other player's
// set-up events (1 joined, 2 start), on the room they waited in and on the server's
// questions answer, so that whatever comes out of its phase, or for an attempt that has
// ended (cancelled, refused, its partner gone), is logged and dropped.
//
//   prep.empezar(Preparacion::Rol::INVITADO);   // a search: joins a room or makes one
//   if (!Preparacion::admitir(prep.tomaUnido(), "evento 1")) return;
//   HacerPeticion::peticion(cuerpo, prep.respuestaDe(this, &Pantalla::recibirPreguntas));
//
// It lives in its screen; handlers made by respuestaDe() carry the screen's lifetime.
class Preparacion {
public:
    // The room's owner, who asks for the questions and sends event 2, or the joiner, who
    // sends event 1 and waits for event 2. A search starts as the joiner and becomes the
    // owner when it makes a room of its own.
    enum class Rol { DUENO, INVITADO };
    enum class Fase {
        NINGUNA,    // nothing wanted
        ESPERANDO,  // searching, or in a room waiting for the other player
        UNIDO,      // the joiner sent event 1 (or accepted): event 2 is awaited
        PIDIENDO,   // the owner's questions request is out (a live duel or the bot's)
        ABIERTA,    // the board is on its way: nothing more is taken
    };

    // A new attempt (ending any earlier one), waiting for the other player.
    void empezar(Rol rol);
    // The attempt's part changes while it waits (the search makes a room of its own, or
    // joins the other's after its own could not be made).
    void ponerRol(Rol rol) {
        if (fase_ == Fase::ESPERANDO) rol_ = rol;
    }
    // The attempt ends here: nothing of it is taken from now on.
    void terminar() { fase_ = Fase::NINGUNA; }

    // --- the steps; each answers false out of its phase, changing nothing ---
    // The joiner sent event 1.
    bool unido();
    // The owner's questions request goes out, after event 1.
    bool pedir();
    // A bot duel's questions request goes out: this device sets it up, whatever it was
    // looking for; with nothing under way it is an attempt of its own; never once a set-up
    // has been taken or the board is on its way.
    bool pedirAutomata();
    // The partner went before the duel started: the owner's room waits again, as a new
    // attempt (its late answer is dropped).
    void esperarOtro();
    // The board opens: after event 2 (joiner) or the questions answer (owner).
    bool abrir();

    // --- what is taken now ---
    bool activa() const { return fase_ != Fase::NINGUNA && fase_ != Fase::ABIERTA; }
    // A callback of this attempt (made when it was `numero`).
    bool deEsta(int numero) const { return activa() && numero == numero_; }
    // Event 1: only an owner waiting for the other player.
    bool tomaUnido() const { return fase_ == Fase::ESPERANDO && rol_ == Rol::DUENO; }
    // Event 2: only a joiner who has sent event 1.
    bool tomaEmpezar() const { return fase_ == Fase::UNIDO && rol_ == Rol::INVITADO; }
    // The questions answer of attempt `numero`.
    bool tomaRespuesta(int numero) const { return fase_ == Fase::PIDIENDO && numero == numero_; }
    // Logs what is dropped; answers `admitido`.
    static bool admitir(bool admitido, const char* que) {
        if (!admitido) eng::log("%s fuera de su fase: ignorado", que);
        return admitido;
    }

    int numero() const { return numero_; }
    Fase fase() const { return fase_; }
    bool esDueno() const { return rol_ == Rol::DUENO; }

    // The handler of this attempt's questions request (and of its re-sends): `metodo`
    // runs only while the attempt still waits for that answer; a late one is dropped.
    template <class T>
    HacerPeticion::Manejador respuestaDe(T* pantalla, void (T::*metodo)(eng::HttpClient*, eng::HttpResponse*)) {
        const int numero = numero_;
        return HacerPeticion::Manejador(
            [this, pantalla, metodo, numero](eng::HttpClient* c, eng::HttpResponse* r) {
                if (!tomaRespuesta(numero)) {
                    eng::log("respuesta de una preparacion terminada: descartada");
                    return;
                }
                (pantalla->*metodo)(c, r);
            },
            pantalla->lifetime());
    }

private:
    int numero_ = 0;
    Rol rol_ = Rol::INVITADO;
    Fase fase_ = Fase::NINGUNA;
};
