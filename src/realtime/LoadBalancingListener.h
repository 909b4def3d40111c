#pragma once
// The realtime session: owns the realtime client, answers its callbacks, and turns them
// into fourteen callback slots that the screens fill with their reactions. It also offers
// the room operations the screens call and the senders and the receiver of the game's
// events (codes and payloads in EventosPartida).
//
// Everything runs on the main thread inside service(), which the screens' tick calls.
//
// Slots (CallbackSlot): a screen fills the slots it uses when it is created, with itself
// as owner, and empties what still holds its handlers when it goes (vaciarSlotsDe). An
// empty slot is skipped when its event comes.
//
// What comes from the other device is checked before it reaches a slot: an event whose
// sender is not the other player of the joined room, or whose payload has a missing key,
// a wrong type, or a text that is too long or broken, is logged and dropped and changes
// nothing (eventosDescartados() counts them).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/realtime/client.h"
#include "platform/realtime/listener.h"
#include "realtime/CallbackSlot.h"
#include "realtime/ListenerPartidas.h"

// The client states' names for the logs, by number.
extern const char* const* const PeerStatesStr;

class LoadBalancingListener : public platform::rt::ClientListener {
public:
    LoadBalancingListener();
    ~LoadBalancingListener() override;

    // Takes the client over (owned from now on) and logs its state. A room name stored
    // by an earlier run is forgotten here: the new client cannot rejoin it.
    void init(platform::rt::Client* client);

    // --- Operations ---
    void service();
    void connect(const char* nombre);
    void createRoom(const char* nombre, bool aleatoria, bool sinSufijo, std::string idioma, int idUsuario,
                    std::string contrarios);
    void joinRandomRoom(bool aleatoria, std::string nombre, std::string idioma);
    void addContrario(int id, bool reiniciar);
    void abandonRoom();
    bool leave();
    platform::rt::Client* getClient() const { return client.get(); }

    // --- Event senders ---
    void mandarUnido(int idUsuario, std::string nombre, std::string idFB);
    void mandarEmpezar(std::string json, int idPartida);
    void mandarMovimiento(bool acertado, bool cambioTurno);
    void mandarRejoin();
    void mandarPing();
    void mandarPreguntas(std::string json);
    void mandarLetra(std::string letra);
    void mandarPonerPregunta();

    // --- Search callbacks ---
    // Installs a search's callbacks, deleting the previous ones. With an owner they are
    // skipped once the owner has gone, and vaciarSlotsDe(owner) removes them.
    void ponerListenerPartidas(const DuenoSlot& dueno, std::unique_ptr<ListenerPartidas> lp);
    void ponerListenerPartidas(const eng::Ref* dueno, std::unique_ptr<ListenerPartidas> lp);
    void ponerListenerPartidas(std::unique_ptr<ListenerPartidas> lp);
    ListenerPartidas* getListenerPartidas() const { return listenerPartidas.get(); }

    // Empties every slot, and the search callbacks, that still hold a handler of `dueno`.
    void vaciarSlotsDe(const DuenoSlot& dueno);
    void vaciarSlotsDe(const eng::Ref* dueno);

    // Events from the other device dropped because they failed the checks.
    int eventosDescartados() const { return descartados_; }

    // --- The client's callbacks ---
    void debugReturn(int level, const std::string& message) override;
    void connectionErrorReturn(int errorCode) override;
    void clientErrorReturn(int errorCode) override;
    void warningReturn(int warningCode) override;
    void serverErrorReturn(int errorCode) override;
    void joinRoomEventAction(int playerNr, const std::vector<int>& playerNrs,
                             const platform::rt::PlayerInfo& player) override;
    void leaveRoomEventAction(int playerNr, bool isInactive) override;
    void customEventAction(int playerNr, std::uint8_t eventCode, const platform::rt::Value& content) override;
    void connectReturn(int errorCode, const std::string& errorString) override;
    void disconnectReturn() override;
    void createRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) override;
    void joinRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) override;
    void joinRandomRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) override;
    void leaveRoomReturn(int errorCode, const std::string& errorString) override;
    void joinLobbyReturn() override;
    void leaveLobbyReturn() override;
    void gotQueuedReturn() override;
    void onRoomListUpdate() override;
    void onRoomPropertiesChange(const platform::rt::Table& changes) override;

private:
    // Field order as the session keeps them: the client, the search callbacks, the slots.
    std::unique_ptr<platform::rt::Client> client;
    std::unique_ptr<ListenerPartidas> listenerPartidas;
    bool listenerConDueno_ = false;
    DuenoSlot duenoListener_;

public:
    // The fourteen slots, listed once here in the session's order: the declarations below
    // and paraCadaSlot() both come from this list, so no slot can be left out of either.
#define VORLINDO_SLOTS_SESION(X)                                                     \
    X(onConectado, void(bool enLobby, bool enSala))                                 \
    X(onUnido, void(int idUsuario, const std::string& nombre, const std::string& idFB)) \
    X(onEmpezar, void(const std::string& json, int idPartida))                      \
    X(onEmpezarPalabra, void()) /* never fired */                                   \
    X(onMovimiento, void(bool acertado, bool cambioTurno))                          \
    X(onRevancha, void(bool)) /* never fired */                                     \
    X(onDesconectado, void())                                                       \
    X(onAbandonado, void())                                                         \
    X(onAbandonadoYo, void())                                                       \
    X(onRejoin, void(bool))                                                         \
    X(onPerdidoConexion, void(int codigo))                                          \
    X(onPreguntas, void(const std::string& json))                                   \
    X(onLetra, void(const std::string& letra)) /* a letter or "BORRAR" */           \
    X(onPonerPregunta, void())

#define VORLINDO_DECLARAR_SLOT(nombre, firma) SlotDe<firma> nombre;
    VORLINDO_SLOTS_SESION(VORLINDO_DECLARAR_SLOT)
#undef VORLINDO_DECLARAR_SLOT

    // Runs f on every slot, in the list's order.
    template <class F>
    void paraCadaSlot(F&& f) {
#define VORLINDO_VISITAR_SLOT(nombre, firma) f(nombre);
        VORLINDO_SLOTS_SESION(VORLINDO_VISITAR_SLOT)
#undef VORLINDO_VISITAR_SLOT
    }

private:
    void logEstado();
    ListenerPartidas* listenerActivo() const;
    void lanzarGameStart(const std::string& nombre, int idUsuario);
    void lanzarNoRandom();
    void lanzarEsperando();
    void comprobarSalaUnida();
    void mandar(std::uint8_t codigo, const platform::rt::Table& datos, int cache);
    void descartar(int playerNr, std::uint8_t eventCode, const std::string& motivo);

    // An operation the client refused at once: the game still waits for its answer,
    // which service() gives as a failed one.
    enum class Rehusada { CREAR_SALA, UNIRSE_ALEATORIA, ABANDONAR };
    void rehusada(Rehusada op);

    int descartados_ = 0;
    std::vector<Rehusada> rehusadas_;  // answers still owed, in the order asked
};
