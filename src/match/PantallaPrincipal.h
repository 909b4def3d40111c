#pragma once
// The hub a player with an account reaches after start-up, log-in and most screens: the
// ladder, play with friends, the solo mode (Amazon-store build), the menu, the
// achievements, the sound toggle and the question language. On creation it also asks the
// game server for its switches ("orden_publicidad": the full-screen advertising order,
// whether the bot opponent is allowed, the games to promote), counts down to the rate
// prompt, preloads a full-screen ad, registers for push notifications and starts the
// realtime connection with its invitation search. The back key quits the application.
//
// The realtime side (InvitacionesPrincipal.cpp) is the friend duel seen from the hub:
// - the challenger: the friend pickers dispatch "partida_real_amigo"; the hub opens a room
//   named for the friend and waits under the opponent-search popup; the friend's event 1
//   starts the duel's set-up (questions from the game server, event 2 to the friend) and
//   the live duel board;
// - the friend: on each completed connection, on layout while connected and on each
//   return to the foreground without a popup, the hub looks for a room named for its own
//   user; finding one it asks the player to accept ("PARTIDA_TR"); accepting sends event
//   1, the challenger's event 2 opens the live board; declining leaves the room.
//
// Set-up. The friend duel under way is one attempt of `preparacion_` (PreparacionDuelo.h):
// event 1 acts only at the challenger waiting for her friend, event 2 only at the friend
// who accepted, a questions answer only for the set-up still under way, and no board opens
// unless the room still holds both. A challenge that ends without a duel says why ("the
// friend declined", "could not be reached": a friend who finds an invitation while another
// popup is on show marks its room before leaving it); an accepted invitation that ends
// without a start says "the duel did not start".
//
// Waits. Every wait under the spinner ends: by its answer, or after TIEMPO_ESPERA by a
// time-out that hides the spinner (and ends an accepted invitation whose start never
// came). A return from the background while the player waits for a friend, or has an
// invitation on screen or accepted, leaves that room alone.
//
// Ownership. The hub owns `respuestaPublicidad` and the friend duel's record under
// set-up (`datosPartidaLive`, handed to the live board when the set-up completes); it
// retains nothing of the "partida_real_amigo" event, whose bean is the sender's. Each
// realtime slot and search callback it fills is emptied when it goes, unless a newer
// screen has filled it since.
#include <string>

#include "eng/event.h"
#include "match/PreparacionDuelo.h"
#include "ui/Alertas.h"
#include "ui/Retenido.h"

namespace eng {
class EventListenerCustom;
class EventCustom;
class HttpClient;
class HttpResponse;
class Sprite;
}  // namespace eng

class LoadBalancingListener;
class ObjPhoton;
class OtrosJuegos;
class Usuario;

class PantallaPrincipal : public Alertas {
public:
    FABRICA_PANTALLA(PantallaPrincipal)

    // The value of accionAlerta while an invitation waits for the player's answer.
    static const char* const PARTIDA_TR;
    // The volume of the looping sound with sound on.
    static constexpr float VOLUMEN_SONIDO = 0.6f;
    // The longest wait under the spinner, in seconds.
    static constexpr float TIEMPO_ESPERA = 20.0f;
    // The tag of the wait's time-out action on the screen.
    static constexpr int TAG_ESPERA = 0x3109;
    // The realtime failure code of a connection attempt that failed.
    static constexpr int CODIGO_CONEXION_FALLIDA = 1023;
    // The room property a friend sets on a challenge's room before leaving it unseen
    // (another popup was on show): the challenger is told he could not be reached.
    static constexpr const char* PROPIEDAD_NO_LOCALIZADO = "noLocalizado";

    // --- members ---
    eng::Size visibleSize;
    std::string accionAlerta;
    Usuario* respuestaPublicidad = nullptr;
    eng::Sprite* btIdiomaEs = nullptr;
    eng::Sprite* btIdiomaEn = nullptr;
    eng::Sprite* btSonido = nullptr;
    eng::Sprite* btLogros = nullptr;
    // Held: the dispatcher may let go of it first (a reset of every listener).
    Retenido<eng::EventListenerCustom> listenerPartidaRealAmigo;

    // Lays the hub out and starts the realtime connection.
    void mostrarPantalla();
    // The server switches and their answer.
    void ordenPublicidad();
    void recibirOrdenPublicidad(eng::HttpClient* client, eng::HttpResponse* response);
    // The popup that promotes another game (nothing while a popup is on show).
    void mostrarVentanaJuegoNuevo(OtrosJuegos* juego);

    // The return to the foreground: the connection and invitation search, when no popup
    // is on show and no friend duel is under way.
    void mirarNotificacion(eng::Scene* escena) override;
    void teclaAtras() override;

    // --- popup answers ---
    void onSalir() override;
    void onCancel() override;
    void onConfirmar() override;
    void onCancelPartidaTR() override;

    // --- realtime (InvitacionesPrincipal.cpp) ---
    void gestionPartidasReales();
    void conectarPhoton();
    void listenersBuscarInvitacio(ObjPhoton* photon);
    void listenersPartidaAmigo(ObjPhoton* photon, std::string idioma);
    // The friend duel's set-up, as the room's owner, and its answer.
    void crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* photon) override;
    void recibirPreguntas(eng::HttpClient* client, eng::HttpResponse* response) override;

    bool init() override;
    ~PantallaPrincipal() override;

protected:
    PantallaPrincipal() = default;

private:
    // --- layout and buttons ---
    void jugar();
    void cambiarSonido();
    void elegirIdioma(const char* idioma);
    void pintarIdioma();
    void cuentaPuntuar();
    void precargarPublicidad();
    void cerrarComoCancelar();

    // --- realtime ---
    static LoadBalancingListener* sesion();
    static int estadoCliente();
    void mostrarCargandoConEspera();
    void terminarEspera();
    void finEspera();
    void buscarInvitacion(const std::string& idioma);
    void partidaRealAmigo(eng::EventCustom* evento);
    void invitacionEncontrada(const std::string& nombre);
    void sinInvitacion();
    void aceptarInvitacion();
    void invitacionRetirada();
    void onUnido(int idUsuario, const std::string& nombre, const std::string& idFB);
    void onEmpezar(const std::string& json, int idPartida);
    void onAbandonado();
    void onDesconectado();
    void onAbandonadoYo();
    void onPerdidoConexion(int codigo);
    void abandonarSala();
    bool dueloEnCurso() const;
    bool tableroAbierto() const;
    bool invitacionAceptada() const;
    void abrirTablero(PartidaLive* partida);
    // The challenge ends without a duel: the player is told why and the room is left.
    void retoTerminado(const char* clave);
    // The accepted invitation ends without a duel.
    void partidaNoEmpezada();

    // The friend duel under way on this hub: the challenger's wait and set-up (owner), or
    // the invitation on show and accepted (joiner); the live board once it is on its way.
    Preparacion preparacion_;
    // The hub itself left its room and waits for the answer to go on searching.
    bool buscarTrasSalir_ = false;
};
