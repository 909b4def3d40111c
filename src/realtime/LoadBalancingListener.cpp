#include "realtime/LoadBalancingListener.h"

#include <climits>
#include <cstdio>

#include "eng/device.h"
#include "eng/log.h"
#include "realtime/EventosPartida.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"

namespace rt = platform::rt;

const char* const* const PeerStatesStr = rt::kStateNames;

namespace {

// The service keeps texts of rooms and searches to this length.
constexpr std::size_t kMaxTextoSala = 1023;

// The limit counts bytes: 1023 pass whole, 1024 lose the last one. createRoom and joinRandomRoom
// must cut names and languages alike, or a search for a very long name would not match the room
// that carries it.
std::string cortar(std::string s) {
    if (s.size() > kMaxTextoSala) s.resize(kMaxTextoSala);
    return s;
}

// Keys of the room's properties. One device writes them in createRoom and the other looks them up
// when it searches or joins, so both must use the same texts.
const std::string kNombre = "nombre";
const std::string kTipo = "tipo";
const std::string kIdioma = "idioma";
const std::string kIdUsuario = "idUsuario";
const std::string kContrarios = "contrarios";

}  // namespace

LoadBalancingListener::LoadBalancingListener() = default;
LoadBalancingListener::~LoadBalancingListener() = default;

// The client is built with this listener before it is handed over here. A second call with another
// client destroys the first one.
void LoadBalancingListener::init(rt::Client* c) {
    client.reset(c);
    logEstado();
    // The client remembers the room it may rejoin only in memory: a name stored by an
    // earlier run (the process ended while in a room) can never be rejoined by this one.
    if (!BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM).empty()) {
        eng::log("sala de una ejecucion anterior olvidada");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, "");
    }
}

// Usable before init(): without a client it reports Uninitialized.
void LoadBalancingListener::logEstado() {
    const int estado = client ? client->state() : rt::Uninitialized;
    eng::log("updateState %d %s", estado, rt::stateName(estado));
}

// --- Operations ---

void LoadBalancingListener::service() {
    if (!client) return;
    client->service();
    // Answers the client will never give (operations it refused) are given here as
    // failed ones, still inside service() and after what the client delivered. A handler
    // may make new refused calls: those wait for the next service().
    std::vector<Rehusada> debidas;
    // Swapped out before the loop: a handler whose new call is refused appends to rehusadas_,
    // which would invalidate a loop running over that same vector.
    debidas.swap(rehusadas_);
    for (Rehusada op : debidas) {
        char texto[64];
        // This is the state at answering time, which may no longer be the one rehusada() logged.
        std::snprintf(texto, sizeof texto, "refused in state %d %s", client->state(), rt::stateName(client->state()));
        switch (op) {
            // The answers take the ordinary callback path, so a refused creation ends in
            // onEsperando, a refused search in onNoRandom and a refused leave in onAbandonadoYo.
            case Rehusada::CREAR_SALA: createRoomReturn(0, rt::code::Failed, texto); break;
            case Rehusada::UNIRSE_ALEATORIA: joinRandomRoomReturn(0, rt::code::Failed, texto); break;
            case Rehusada::ABANDONAR: leaveRoomReturn(rt::code::Failed, texto); break;
        }
    }
}

void LoadBalancingListener::rehusada(Rehusada op) {
    // Uses the client unchecked: callers must have tested it. Queuing instead of answering at once
    // lets the screen's own call return before its callback runs.
    eng::log("operacion rehusada en el estado %d %s; se respondera como fallida", client->state(),
             rt::stateName(client->state()));
    rehusadas_.push_back(op);
}

void LoadBalancingListener::connect(const char* nombre) {
    eng::log("1 Connecting... %s", nombre ? nombre : "");
    if (!client) return;
    client->setLocalPlayerName(nombre ? nombre : "");
    if (!client->connect()) eng::log("connect refused in state %d %s", client->state(), rt::stateName(client->state()));
}

void LoadBalancingListener::createRoom(const char* nombre, bool aleatoria, bool sinSufijo, std::string idioma,
                                       int idUsuario, std::string contrarios) {
    if (!client) return;
    client->setLocalPlayerName(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO));
    const std::string dado = nombre ? nombre : "";
    std::string sala = dado;
    if (!sinSufijo) {
        const int sufijo = static_cast<int>(eng::Random::draw(eng::Random::Stream::Game) % 1000u);
        sala = dado + "-" + std::to_string(sufijo);
    }
    sala = cortar(std::move(sala));

    rt::Table props;
    if (aleatoria) {
        props.put(kTipo, 1);
        props.put(kNombre, sala);
    } else {
        props.put(kNombre, cortar(dado));
        props.put(kTipo, 2);
        eng::log("crea partida para %s", dado.c_str());
    }
    props.put(kIdioma, cortar(idioma));
    props.put(kIdUsuario, idUsuario);
    if (!contrarios.empty()) {
        props.put(kContrarios, cortar(contrarios));
        eng::log("prop contrarios %s", contrarios.c_str());
    }

    rt::RoomOptions o;
    o.visible = true;
    o.open = true;
    o.maxPlayers = 2;
    o.customProperties = props;
    o.listedProperties = {kNombre, kTipo, kIdioma};
    o.playerTtlMs = INT_MAX;  // a player who loses the connection stays, inactive, and may come back
    o.emptyRoomTtlMs = 5000;
    // A room by name with a suffix is a friend's invitation, named after him: its second
    // place is kept for him, so that no other player's search takes it.
    if (!aleatoria && !sinSufijo) o.expectedUsers = {cortar(dado)};
    eng::log("Creating room %s", sala.c_str());
    if (!client->opCreateRoom(sala, o)) rehusada(Rehusada::CREAR_SALA);
}

void LoadBalancingListener::joinRandomRoom(bool aleatoria, std::string nombre, std::string idioma) {
    eng::log("Joining Random Room");
    if (!client) return;
    rt::Table esperadas;
    if (aleatoria) {
        esperadas.put(kTipo, 1);
    } else {
        esperadas.put(kNombre, cortar(nombre));
        esperadas.put(kTipo, 2);
        eng::log("busca partida para %s", nombre.c_str());
    }
    // An empty language sets no condition, so rooms of every language match.
    if (!idioma.empty()) esperadas.put(kIdioma, cortar(idioma));
    if (!client->opJoinRandomRoom(esperadas, 2, rt::Matchmaking::Serial, "", "", {}))
        rehusada(Rehusada::UNIRSE_ALEATORIA);
}

// Keeps the list as ids each followed by a comma: adding 7 to "12," gives "12,7,", and with
// reiniciar just "7,". A property that is absent or not a text counts as an empty list.
void LoadBalancingListener::addContrario(int id, bool reiniciar) {
    if (!client) return;
    auto& sala = client->joinedRoom();
    std::string actual;
    if (!reiniciar) {
        if (const auto* t = sala.customProperties().getText(kContrarios)) actual = *t;
    }
    sala.setCustomProperty(kContrarios, actual + std::to_string(id) + ",");
}

void LoadBalancingListener::abandonRoom() {
    eng::log("Abandoning");
    if (!client) return;
    // Accepted: the answer will come through leaveRoomReturn.
    if (client->opLeaveRoom(false)) return;
    // Refused (not in a room): the screen still waits for its answer, so it gets one at
    // the next service(). A leave already under way answers for itself.
    if (client->state() != rt::Leaving) rehusada(Rehusada::ABANDONAR);
}

// Disconnects only from the lobby. In a room, or while still connecting, it changes nothing and
// returns false, so a player in a room has to go through abandonRoom() first.
bool LoadBalancingListener::leave() {
    if (!client || client->state() != rt::JoinedLobby) return false;
    client->disconnect();
    return true;
}

// --- Event senders ---

void LoadBalancingListener::mandar(std::uint8_t codigo, const rt::Table& datos, int cache) {
    // Common path of all the senders, each of which picks its code, payload and caching. Only the
    // other player receives the event, so the sending device must apply its own move itself.
    if (!client) return;
    rt::RaiseOptions o;
    o.channel = 0;
    o.caching = cache;
    o.receivers = rt::Receivers::Others;
    o.interestGroup = 0;
    o.webFlags = 0;
    client->opRaiseEvent(true, datos, codigo, o);
}

// Introduces this player to the other device, whose customEventAction drops the event if the id
// equals its own user's.
void LoadBalancingListener::mandarUnido(int idUsuario, std::string nombre, std::string idFB) {
    eng::log("mandarUnido");
    rt::Table t;
    t.put(EventosPartida::CLAVE_ID_USUARIO, idUsuario);
    t.put(EventosPartida::CLAVE_NOMBRE, std::move(nombre));
    t.put(EventosPartida::CLAVE_ID_FB, std::move(idFB));
    mandar(EventosPartida::UNIDO, t, rt::caching::DoNotCache);
}

void LoadBalancingListener::mandarEmpezar(std::string json, int idPartida) {
    eng::log("mandarEmpezar");
    rt::Table t;
    // What travels is the text sinDatosPrivados returns, not json as given; mandarPreguntas does
    // the same.
    t.put(EventosPartida::CLAVE_JSON, EventosPartida::sinDatosPrivados(json));
    t.put(EventosPartida::CLAVE_ID_PARTIDA, idPartida);
    mandar(EventosPartida::EMPEZAR, t, rt::caching::DoNotCache);
}

void LoadBalancingListener::mandarMovimiento(bool acertado, bool cambioTurno) {
    eng::log("mandarMovimiento %d", acertado ? 1 : 0);
    rt::Table t;
    t.put(EventosPartida::CLAVE_ACERTADO, acertado);
    t.put(EventosPartida::CLAVE_CAMBIO_TURNO, cambioTurno);
    // Moves, questions, letters and the call for a question go to the room cache, where they stay
    // until the receiver has checked them and clears them in customEventAction. Set-up, ping and
    // rejoin events are not cached.
    mandar(EventosPartida::MOVIMIENTO, t, rt::caching::AddToRoomCache);
}

void LoadBalancingListener::mandarRejoin() {
    eng::log("mandarRejoin");
    mandar(EventosPartida::REJOIN, rt::Table{}, rt::caching::DoNotCache);
}

// The other device answers a ping with mandarRejoin(), which comes back here as onRejoin(true).
void LoadBalancingListener::mandarPing() {
    eng::log("mandarPing");
    mandar(EventosPartida::PING, rt::Table{}, rt::caching::DoNotCache);
}

void LoadBalancingListener::mandarPreguntas(std::string json) {
    eng::log("mandarPreguntas");
    rt::Table t;
    t.put(EventosPartida::CLAVE_JSON, EventosPartida::sinDatosPrivados(json));
    mandar(EventosPartida::PREGUNTAS, t, rt::caching::AddToRoomCache);
}

void LoadBalancingListener::mandarLetra(std::string letra) {
    eng::log("mandarLetra");
    rt::Table t;
    // The letter shares the key CLAVE_JSON although it is sent as plain text, not wrapped in JSON.
    t.put(EventosPartida::CLAVE_JSON, std::move(letra));
    mandar(EventosPartida::LETRA, t, rt::caching::AddToRoomCache);
}

void LoadBalancingListener::mandarPonerPregunta() {
    eng::log("mandarPonerPregunta");
    mandar(EventosPartida::PONER_PREGUNTA, rt::Table{}, rt::caching::AddToRoomCache);
}

// --- Search callbacks and slot owners ---

void LoadBalancingListener::ponerListenerPartidas(const DuenoSlot& dueno, std::unique_ptr<ListenerPartidas> lp) {
    listenerPartidas = std::move(lp);
    // This flag, not duenoListener_, tells a listener without an owner from one whose owner has
    // gone: listenerActivo() asks for expiry only when it is set.
    listenerConDueno_ = true;
    duenoListener_ = dueno;
}

void LoadBalancingListener::ponerListenerPartidas(const eng::Ref* dueno, std::unique_ptr<ListenerPartidas> lp) {
    ponerListenerPartidas(dueno->lifetime(), std::move(lp));
}

void LoadBalancingListener::ponerListenerPartidas(std::unique_ptr<ListenerPartidas> lp) {
    listenerPartidas = std::move(lp);
    // Without an owner the callbacks stay active until another search replaces them;
    // vaciarSlotsDe() leaves them alone.
    listenerConDueno_ = false;
    duenoListener_.reset();
}

// Clears by owner and not wholesale because the next screen may already have filled some slots
// before the old one goes; its handlers must survive.
void LoadBalancingListener::vaciarSlotsDe(const DuenoSlot& d) {
    paraCadaSlot([&d](auto& slot) { slot.clearIfOwnedBy(d); });
    if (listenerPartidas && listenerConDueno_ && mismoDueno(duenoListener_, d)) {
        listenerPartidas.reset();
        listenerConDueno_ = false;
        duenoListener_.reset();
    }
}

void LoadBalancingListener::vaciarSlotsDe(const eng::Ref* dueno) { vaciarSlotsDe(dueno->lifetime()); }

// Answers nullptr both when no search is installed and when its owner has gone.
// getListenerPartidas() makes no such check, so callbacks are to be fired through this method.
ListenerPartidas* LoadBalancingListener::listenerActivo() const {
    if (!listenerPartidas) return nullptr;
    if (listenerConDueno_ && duenoListener_.expired()) return nullptr;
    return listenerPartidas.get();
}

// Each runs a copy of the callback: it may install a new search, which deletes this one.
void LoadBalancingListener::lanzarGameStart(const std::string& nombre, int idUsuario) {
    if (auto lp = listenerActivo(); lp && lp->onGameStart) {
        auto f = lp->onGameStart;
        f(nombre, idUsuario);
    }
}

void LoadBalancingListener::lanzarNoRandom() {
    if (auto lp = listenerActivo(); lp && lp->onNoRandom) {
        auto f = lp->onNoRandom;
        f();
    }
}

void LoadBalancingListener::lanzarEsperando() {
    if (auto lp = listenerActivo(); lp && lp->onEsperando) {
        auto f = lp->onEsperando;
        f();
    }
}

// --- The client's callbacks ---

void LoadBalancingListener::debugReturn(int level, const std::string& message) {
    logEstado();
    // crearSesion() asks the client for level 2 as well; a more detailed message would leave only
    // the state in the log.
    if (level <= 2) eng::log("%s", message.c_str());
}

void LoadBalancingListener::connectionErrorReturn(int errorCode) {
    logEstado();
    eng::log("connection failed with error %d", errorCode);
    onPerdidoConexion(errorCode);
}

// Only logged, like warnings and server errors. Screens learn of a lost connection through
// onPerdidoConexion, fired by connectionErrorReturn, connectReturn and disconnectReturn.
void LoadBalancingListener::clientErrorReturn(int errorCode) {
    logEstado();
    eng::log("received error %d from client", errorCode);
}

void LoadBalancingListener::warningReturn(int warningCode) {
    logEstado();
    eng::log("received warning %d from client", warningCode);
}

void LoadBalancingListener::serverErrorReturn(int errorCode) {
    logEstado();
    eng::log("received error %d from server", errorCode);
}

void LoadBalancingListener::connectReturn(int errorCode, const std::string& errorString) {
    logEstado();
    eng::log("connectReturn");
    if (errorCode == 0) {
        eng::log("connected");
        // The flags tell the screen where the connection ended up, in the lobby or in a room.
        onConectado(client->inLobby(), client->inRoom());
        return;
    }
    eng::log("Warn: connect failed %d %s", errorCode, errorString.c_str());
    // The screens wait for an answer to their connect; a refusal is a connection attempt
    // that failed, which they treat as final (no reconnection loop).
    onPerdidoConexion(rt::code::ConnectFailed);
}

void LoadBalancingListener::disconnectReturn() {
    logEstado();
    eng::log("disconnected");
    // The code is -1 for every disconnection, whether or not leave() asked for it.
    onPerdidoConexion(-1);
}

void LoadBalancingListener::comprobarSalaUnida() {
    auto& sala = client->joinedRoom();
    eng::log("afterRoomJoined: localPlayerNr= %d", client->localPlayerNumber());
    // A creator who is still alone counts 1, so the room stays visible and open for the second
    // player.
    if (sala.playerCount() == 2) {
        // No third player may find or enter a room with two.
        sala.setIsVisible(false);
        sala.setIsOpen(false);
    }
}

void LoadBalancingListener::createRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {
    logEstado();
    if (errorCode != 0)
        eng::log("Warn: opCreateRoom() failed: %s", errorString.c_str());
    else
        eng::log("room created");
    // Fired on failure too, so the handler cannot take it as proof that a room exists.
    lanzarEsperando();
    // Asked again because the handler that has just run may have changed the client's state.
    if (errorCode == 0 && client->inRoom()) comprobarSalaUnida();
}

void LoadBalancingListener::joinRandomRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {
    logEstado();
    // Success fires no search callback here: onGameStart comes from joinRoomEventAction, once the
    // player list is known.
    if (errorCode == 0) {
        eng::log("game room joined");
        comprobarSalaUnida();
        return;
    }
    if (errorCode == rt::code::NoMatchFound)
        eng::log("no match found for random room");
    else
        eng::log("opJoinRandomRoom() failed: %s", errorString.c_str());
    lanzarNoRandom();
}

void LoadBalancingListener::joinRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {
    logEstado();
    eng::log("joinRoomReturn %d - %s", errorCode, errorString.c_str());
    if (errorCode == 0) {
        eng::log("game room joined");
        comprobarSalaUnida();
        return;
    }
    // The room is no longer the player's: nothing to come back to.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, "");
    // Failed has three outcomes. With no active search it counts as a disconnection; with one, an
    // error text that begins with kUnknownActorText leads to onEsperando and any other text to
    // onNoRandom. Other error codes end in onRejoin(false).
    if (errorCode == rt::code::Failed) {
        if (!listenerActivo())
            onDesconectado();
        else if (errorString.rfind(rt::kUnknownActorText, 0) == 0)
            lanzarEsperando();
        else
            lanzarNoRandom();
        return;
    }
    eng::log("opJoinRoom() failed: %d - %s", errorCode, errorString.c_str());
    onRejoin(false);
}

void LoadBalancingListener::joinRoomEventAction(int playerNr, const std::vector<int>&, const rt::PlayerInfo& player) {
    logEstado();
    auto& sala = client->joinedRoom();
    const int miNumero = client->localPlayerNumber();
    eng::log("player %d %s joined game", playerNr, player.name.c_str());
    eng::log("Mi numero %d", miNumero);
    eng::log("PROPIEDADES ROOM %s", sala.customProperties().toString().c_str());
    // Stored at every join, one's own or the other player's, so that the room can be found again
    // after a lost connection.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, sala.name());
    const int jugadores = sala.playerCount();
    eng::log("numero de jugadores %d -- name %s", jugadores, player.name.c_str());
    // The own player is told apart by number: two players may share a name.
    if (jugadores == 2 && (playerNr == miNumero || miNumero == 2)) {
        eng::log("segundo jugador empezamos");
        std::string otro;
        for (const auto& p : sala.players()) {
            if (p.number != miNumero) {
                otro = p.name;
                break;
            }
        }
        // A null pointer means the property is absent or not an int, and 0 is passed on.
        const auto* creador = sala.customProperties().getInt(kIdUsuario);
        lanzarGameStart(otro, creador ? *creador : 0);
    } else if (playerNr > 1 && jugadores == 1) {
        // A player numbered above 1 is alone, so the creator is no longer there. A creator alone
        // has number 1 and simply goes on waiting.
        lanzarNoRandom();
    }
}

void LoadBalancingListener::leaveRoomEventAction(int playerNr, bool isInactive) {
    logEstado();
    eng::log("player %d %s", playerNr, isInactive ? "suspended game" : "abandoned game");
    // An inactive player keeps the place and may return, which playerTtlMs in createRoom allows;
    // otherwise the departure is final.
    if (isInactive)
        onDesconectado();
    else
        onAbandonado();
}

void LoadBalancingListener::leaveRoomReturn(int errorCode, const std::string& errorString) {
    logEstado();
    // Fired before the result is looked at, so a screen waiting to leave is released on failure
    // too. The handler still finds the room name stored; it is blanked below only if the leave
    // succeeded.
    onAbandonadoYo();
    if (errorCode != 0) {
        eng::log("opLeaveRoom() failed: %s", errorString.c_str());
        return;
    }
    eng::log("game room left");
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, "");
    eng::log("mi nombre %s", client->localPlayerName().c_str());
}

void LoadBalancingListener::joinLobbyReturn() {
    logEstado();
    eng::log("joined lobby");
}

void LoadBalancingListener::leaveLobbyReturn() {
    logEstado();
    eng::log("left lobby");
}

void LoadBalancingListener::gotQueuedReturn() {
    logEstado();
    eng::log("gotQueuedReturn");
}

void LoadBalancingListener::onRoomListUpdate() {
    logEstado();
    eng::log("onRoomListUpdate");
    for (const auto& sala : client->roomList()) {
        const auto* nombre = sala.listedProperties.getText(kNombre);
        eng::log("Room nombre %s", nombre ? nombre->c_str() : "");
    }
}

void LoadBalancingListener::onRoomPropertiesChange(const rt::Table&) {
    logEstado();
    eng::log("onRoomPropertiesChange");
}

// --- Receiving ---

void LoadBalancingListener::descartar(int playerNr, std::uint8_t eventCode, const std::string& motivo) {
    // Counts every dropped event, while the search is told only of set-up events sent by the other
    // player.
    ++descartados_;
    eng::log("evento %d de %d descartado: %s", eventCode, playerNr, motivo.c_str());
    // A dropped set-up event from the other player of the room would leave its set-up
    // waiting for ever: the search hears of it.
    const bool preparacion = eventCode == EventosPartida::UNIDO || eventCode == EventosPartida::EMPEZAR;
    const bool delOtro = client && client->inRoom() && playerNr != client->localPlayerNumber() &&
                         client->joinedRoom().player(playerNr);
    if (!preparacion || !delOtro) return;
    if (auto lp = listenerActivo(); lp && lp->onEventoRehusado) {
        auto f = lp->onEventoRehusado;
        f(eventCode);
    }
}

void LoadBalancingListener::customEventAction(int playerNr, std::uint8_t eventCode, const rt::Value& content) {
    logEstado();
    const auto& sala = client->joinedRoom();
    const auto* emisor = sala.player(playerNr);
    eng::log("nombre jugador %s", emisor ? emisor->name.c_str() : "");
    eng::log("customEventAction playerNr %d eventCode %d", playerNr, eventCode);

    if (!client->inRoom()) return descartar(playerNr, eventCode, "not in a room");
    // An unknown number or the own one is refused before the payload is looked at.
    if (!emisor || playerNr == client->localPlayerNumber())
        return descartar(playerNr, eventCode, "the sender is not the other player of this room");

    static const rt::Table kVacia;
    // Content that is not a table is read as an empty one: codes that need data then fail their
    // reader, while REJOIN, PING and PONER_PREGUNTA carry none and go on.
    const rt::Table& datos = content.asTable() ? *content.asTable() : kVacia;
    std::string motivo;
    int id = 0;
    bool b1 = false, b2 = false;
    std::string t1, t2;

    // Check first: a payload that fails leaves everything, the room cache included, as it was.
    switch (eventCode) {
        case EventosPartida::UNIDO:
            if (!EventosPartida::leerUnido(datos, id, t1, t2, motivo)) return descartar(playerNr, eventCode, motivo);
            // Two devices using the same account would otherwise be matched against each other.
            if (id == BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO))
                return descartar(playerNr, eventCode, "the joiner's user id is the own one");
            break;
        case EventosPartida::EMPEZAR:
            if (!EventosPartida::leerEmpezar(datos, t1, id, motivo)) return descartar(playerNr, eventCode, motivo);
            break;
        case EventosPartida::MOVIMIENTO:
            if (!EventosPartida::leerMovimiento(datos, b1, b2, motivo)) return descartar(playerNr, eventCode, motivo);
            break;
        case EventosPartida::PREGUNTAS:
            if (!EventosPartida::leerPreguntas(datos, t1, motivo)) return descartar(playerNr, eventCode, motivo);
            break;
        case EventosPartida::LETRA:
            if (!EventosPartida::leerLetra(datos, t1, motivo)) return descartar(playerNr, eventCode, motivo);
            break;
        // Codes without a payload pass here, and so do unknown ones, which are cleared from the
        // cache and then ignored by the second switch.
        default:
            break;
    }

    // The handled code leaves the room cache, for this sender only (the other device's own
    // cached events of the same code are not this device's to clear). Done before the
    // handler runs, which may leave the room.
    rt::RaiseOptions limpiar;
    limpiar.caching = rt::caching::RemoveFromRoomCache;
    limpiar.cacheSenders = {playerNr};
    client->opRaiseEvent(true, rt::Table{}, eventCode, limpiar);

    switch (eventCode) {
        case EventosPartida::UNIDO: onUnido(id, t1, t2); break;
        case EventosPartida::EMPEZAR: onEmpezar(t1, id); break;
        case EventosPartida::MOVIMIENTO:
            onMovimiento(b1, b2);
            MensajesJava::vibrarSiActivado();
            break;
        case EventosPartida::REJOIN: onRejoin(true); break;
        // Answered directly, without a slot, so a ping gets its reply whatever screen is showing.
        case EventosPartida::PING: mandarRejoin(); break;
        case EventosPartida::PREGUNTAS: onPreguntas(t1); break;
        case EventosPartida::LETRA: onLetra(t1); break;
        case EventosPartida::PONER_PREGUNTA: onPonerPregunta(); break;
        default: break;
    }
}
