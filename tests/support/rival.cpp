/*
 * Plays the opposing device of a duel by sending protocol events and reacting to the ones it
 * hears. A callback run after each frame first handles the calls newly recorded by the scripted
 * device, then runs the script steps that have come due. Room methods first bring the device to a
 * state from which it can create or join, leaving its current room if need be. Coming back takes
 * two stages: volver asks for the rejoin, and the event that announces it goes out once the
 * successful answer is heard.
 */
#include "support/rival.h"

#include <algorithm>

#include "platform/realtime/client.h"
#include "support/engine_test.h"

namespace rt = platform::rt;

namespace {

// Payload keys.
constexpr int kIdUsuario = 1;
constexpr int kNombre = 2;
constexpr int kIdFb = 3;
constexpr int kTexto = 4;
constexpr int kCambioTurno = 5;
constexpr int kAcertado = 8;
constexpr int kIdPartida = 9;

// A player who drops stays in the room for as long as it lives; an empty room lives 5 s.
constexpr std::int64_t kTtlJugador = -1;
constexpr std::int64_t kTtlSalaVacia = 5000;

rt::Table propiedades(std::initializer_list<std::pair<const char*, rt::Value>> pares) {
    rt::Table t;
    for (const auto& [k, v] : pares) t.put(std::string(k), v);
    return t;
}

// The searches below filter on these keys alone; idUsuario and contrarios go into the room's table
// but not into this list.
const std::vector<std::string> kListadas = {"nombre", "tipo", "idioma"};

// These are the codes this class sends with AddToRoomCache; a newly cached event belongs here too,
// or its handled copies would stay in the cache.
bool cacheada(std::uint8_t codigo) {
    return codigo == Rival::MOVIMIENTO || codigo == Rival::PREGUNTAS || codigo == Rival::LETRA ||
           codigo == Rival::PONER_PREGUNTA;
}

}  // namespace

Rival::Rival(EngineTest& test, rt::ScriptedDevice& dispositivo) : Rival(test, dispositivo, Identidad()) {}

Rival::Rival(EngineTest& test, rt::ScriptedDevice& dispositivo, Identidad yo)
    : test_(test), disp_(dispositivo), yo_(std::move(yo)) {
    disp_.client().setLocalPlayerName(yo_.nombre);
    // Calls recorded before this object existed are skipped, so an earlier duel on the same device
    // is not replayed.
    atendidas_ = disp_.heard().calls().size();
    // The callback keeps this object's address, so the object must outlive the frames the fixture
    // still runs.
    test_.everyFrame([this] { trasFotograma(); });
}

// Affects what is sent from now on; the properties of a room already created are not rewritten.
void Rival::cambiarIdentidad(Identidad yo) {
    yo_ = std::move(yo);
    disp_.client().setLocalPlayerName(yo_.nombre);
}

std::string Rival::sala() const { return disp_.client().joinedRoom().name(); }

// ------------------------------------------------------------------ rooms

bool Rival::conectar() {
    // Out of the room it is in, as a device that starts a new search.
    if (disp_.state() == rt::Joined) {
        disp_.leave();
        for (int i = 0; i < 5 && disp_.state() != rt::JoinedLobby; ++i) disp_.service();
    }
    const int estado = disp_.state();
    // Connected, outside the lobby, is accepted as ready as well, so no second connect is made on
    // a live connection.
    if (estado == rt::JoinedLobby || estado == rt::Connected) return true;
    if (!disp_.connect()) return false;
    for (int i = 0; i < 5 && disp_.state() != rt::JoinedLobby; ++i) disp_.service();
    return disp_.state() == rt::JoinedLobby;
}

bool Rival::crearSalaAleatoria(const std::string& idioma, const std::string& contrarios) {
    if (!conectar()) return false;
    // The counter makes names differ between rooms: rival-100, then rival-101. It advances even
    // when the service refuses the room, and continues across a change of identity.
    const std::string nombre = yo_.nombre + "-" + std::to_string(100 + salas_++);
    rt::Table t = propiedades({{"nombre", nombre}, {"tipo", 1}, {"idioma", idioma}, {"idUsuario", yo_.idUsuario}});
    if (!contrarios.empty()) t.put(std::string("contrarios"), contrarios);
    return disp_.createRoom(nombre, t, kListadas, 2, kTtlJugador, kTtlSalaVacia);
}

bool Rival::crearSalaPara(const std::string& nombre, const std::string& idioma) {
    if (!conectar()) return false;
    // Here nombre is the name being looked for, not the rival's own; unirsePorNombre finds such a
    // room by the same nombre, tipo 2 and idioma.
    rt::Table t = propiedades({{"nombre", nombre}, {"tipo", 2}, {"idioma", idioma}, {"idUsuario", yo_.idUsuario}});
    return disp_.createRoom(nombre, t, kListadas, 2, kTtlJugador, kTtlSalaVacia);
}

bool Rival::unirseAleatoria(const std::string& idioma) {
    if (!conectar()) return false;
    return disp_.joinRandom(propiedades({{"tipo", 1}, {"idioma", idioma}}));
}

bool Rival::unirsePorNombre(const std::string& nombre, const std::string& idioma) {
    if (!conectar()) return false;
    // Joins through the random search with the name as a filter, so the room's actual identifier
    // need not match it.
    return disp_.joinRandom(propiedades({{"nombre", nombre}, {"tipo", 2}, {"idioma", idioma}}));
}

// ------------------------------------------------------------------ events

void Rival::mandar(std::uint8_t codigo, const rt::Table& datos, int cache) { disp_.raise(codigo, datos, cache); }

void Rival::unido() {
    rt::Table t;
    t.put(kIdUsuario, yo_.idUsuario);
    t.put(kNombre, yo_.nombre);
    t.put(kIdFb, yo_.idFb);
    mandar(UNIDO, t, rt::caching::DoNotCache);
}

void Rival::empezar(const std::string& json, int idPartida) {
    rt::Table t;
    t.put(kTexto, json);
    t.put(kIdPartida, idPartida);
    mandar(EMPEZAR, t, rt::caching::DoNotCache);
}

void Rival::movimiento(bool acertado) {
    rt::Table t;
    t.put(kAcertado, acertado);
    // The turn change is sent as true for right and wrong answers alike; only the kAcertado value
    // varies.
    t.put(kCambioTurno, true);
    mandar(MOVIMIENTO, t, rt::caching::AddToRoomCache);
}

void Rival::rejoin() { mandar(REJOIN, rt::Table{}, rt::caching::DoNotCache); }
void Rival::ping() { mandar(PING, rt::Table{}, rt::caching::DoNotCache); }

void Rival::preguntas(const std::string& json) {
    rt::Table t;
    t.put(kTexto, json);
    mandar(PREGUNTAS, t, rt::caching::AddToRoomCache);
}

void Rival::letra(const std::string& l) {
    rt::Table t;
    t.put(kTexto, l);
    mandar(LETRA, t, rt::caching::AddToRoomCache);
}

void Rival::ponerPregunta() { mandar(PONER_PREGUNTA, rt::Table{}, rt::caching::AddToRoomCache); }

// ------------------------------------------------------------------ leaving

bool Rival::abandonar() { return disp_.leave(); }
bool Rival::inactivo() { return disp_.goInactive(); }

bool Rival::volver() {
    // Remembers whether a rejoin is pending, so that atender can tell its answer from that of an
    // ordinary join.
    volviendo_ = disp_.rejoin();
    return volviendo_;
}

// ------------------------------------------------------------------ script and reactions

void Rival::guion(std::vector<std::pair<double, Paso>> pasos) {
    const double inicio = test_.now();
    // Times become absolute: a step at 2.0 scheduled when the clock reads 3.0 is due at 5.0. Steps
    // still waiting from an earlier script are kept and merged, and the stable sort preserves the
    // given order for equal times.
    for (auto& [segundos, paso] : pasos) pasos_.push_back(PasoProgramado{inicio + segundos, std::move(paso)});
    std::stable_sort(pasos_.begin(), pasos_.end(),
                     [](const PasoProgramado& a, const PasoProgramado& b) { return a.en < b.en; });
}

void Rival::trasFotograma() {
    // What the device heard since the last frame, each call once.
    const auto& llamadas = disp_.heard().calls();
    while (atendidas_ < llamadas.size()) {
        // The index moves on before the call is handled, and the call is a copy, so calls recorded
        // during handling are picked up by this same loop without repeating this one.
        const Llamada llamada = llamadas[atendidas_++];
        atender(llamada);
    }
    const double ahora = test_.now();
    // The small margin absorbs rounding in the summed frame times, so a step due at 2.0 still runs
    // when the clock reads a hair less.
    while (!pasos_.empty() && pasos_.front().en <= ahora + 1e-9) {
        // Taken out of the list before it runs, because a step may itself call guion, which grows
        // and sorts the list. Within the last step guionTerminado is therefore already true.
        Paso paso = std::move(pasos_.front().paso);
        pasos_.erase(pasos_.begin());
        paso(*this);
    }
}

void Rival::atender(const Llamada& llamada) {
    if (llamada.name == "joinRoomReturn" && volviendo_) {
        // Cleared whatever the answer was, so a refused rejoin sends nothing and a later join is
        // not mistaken for a return.
        volviendo_ = false;
        // Back in: the other device resumes on event 6.
        if (llamada.code == rt::code::Ok) rejoin();
        return;
    }
    if (llamada.name != "customEventAction") return;
    // The device's own events are ignored, which keeps oidos to what the other player sent.
    if (llamada.number == disp_.number()) return;
    oidos_.push_back(llamada);
    const std::uint8_t codigo = static_cast<std::uint8_t>(llamada.code);
    // The ping has already been recorded, so oidos shows it even when answering is switched off.
    if (codigo == PING && contestaPing_) rejoin();
    // What was handled leaves the room cache (the sender's events of that code only).
    if (cacheada(codigo)) disp_.raise(codigo, rt::Table{}, rt::caching::RemoveFromRoomCache, {llamada.number});
}

std::vector<Rival::Llamada> Rival::oidos() const { return oidos_; }

std::vector<Rival::Llamada> Rival::oidos(std::uint8_t codigo) const {
    std::vector<Llamada> out;
    for (const auto& l : oidos_)
        if (l.code == codigo) out.push_back(l);
    return out;
}

// The position in the device's record stays where it is, so forgotten events are not heard again.
void Rival::olvidar() { oidos_.clear(); }
