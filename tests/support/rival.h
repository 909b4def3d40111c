#pragma once
// The other device of a live duel, played at the protocol level from a short script.
//
// It makes or joins the duel's two-player room with the properties a device of the game
// gives it, sends the duel's events (1 joined, 2 start, 4 move, 6 back, 7 ping, 8 extra
// questions, 9 letter, 10 put the question) with their payload keys and caching, leaves
// for good, goes inactive and comes back. Like a device of the game it answers each ping
// with one event 6, clears every code it handled from the room cache, and sends event 6
// once it is back in its room. It knows the wire protocol only (room properties, event
// codes, payload keys, caching options), none of the game's classes, so a live test
// checks the game against an independent peer.
//
//   Rival rival(*this, rival());                // a fixture with the realtime kit
//   rival.crearSalaAleatoria("es");
//   sesion->joinRandomRoom(true, "", "es");     // the game joins it
//   rival.guion({{2.0, [](Rival& r) { r.inactivo(); }},
//                {5.0, [](Rival& r) { r.volver(); }}});
//   advance(6.0);
//   EXPECT_EQ(rival.oidos(6).size(), 0u);       // what the game sent it, by code
//
// The script runs on the fixture's virtual time: each step once its time (seconds from the
// call) has come, in order, checked after every frame; the scripted device itself is
// serviced every frame by the realtime kit.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/realtime/scripted_device.h"

class EngineTest;

class Rival {
public:
    // Event codes and payload keys of the duel's protocol.
    enum Codigo : std::uint8_t {
        UNIDO = 1,
        EMPEZAR = 2,
        MOVIMIENTO = 4,
        REJOIN = 6,
        PING = 7,
        PREGUNTAS = 8,
        LETRA = 9,
        PONER_PREGUNTA = 10,
    };
    struct Identidad {
        int idUsuario = 42;
        std::string nombre = "rival";
        std::string idFb;
    };
    using Paso = std::function<void(Rival&)>;
    using Llamada = platform::rt::RecordingListener::Call;

    // On the scripted device of the fixture's realtime kit (which services it every frame).
    Rival(EngineTest& test, platform::rt::ScriptedDevice& dispositivo);
    Rival(EngineTest& test, platform::rt::ScriptedDevice& dispositivo, Identidad yo);
    Rival(const Rival&) = delete;
    Rival& operator=(const Rival&) = delete;

    const Identidad& yo() const { return yo_; }
    // Another player on the same device from now on (a ladder meets a new one each duel).
    void cambiarIdentidad(Identidad yo);
    platform::rt::ScriptedDevice& dispositivo() { return disp_; }
    // The room it is in ("" outside a room).
    std::string sala() const;

    // --- rooms; each answers whether the service accepted it ---
    bool conectar();
    // A random ladder room (connecting first when needed): "nombre" its own name, "tipo" 1,
    // "idioma", "idUsuario", and "contrarios" when not empty.
    bool crearSalaAleatoria(const std::string& idioma, const std::string& contrarios = "");
    // A room for a friend: "nombre" the target name as given, "tipo" 2.
    bool crearSalaPara(const std::string& nombre, const std::string& idioma);
    bool unirseAleatoria(const std::string& idioma);
    bool unirsePorNombre(const std::string& nombre, const std::string& idioma);

    // --- events ---
    void unido();
    void empezar(const std::string& json, int idPartida);
    void movimiento(bool acertado);
    void rejoin();
    void ping();
    void preguntas(const std::string& json);
    void letra(const std::string& letra);
    void ponerPregunta();

    // --- leaving and coming back ---
    bool abandonar();
    // The connection drops: it stays in the room as inactive.
    bool inactivo();
    // Back into its room; once in, it sends event 6.
    bool volver();
    // Whether it answers pings (it does unless told).
    void contestarPing(bool contesta) { contestaPing_ = contesta; }

    // --- the script ---
    void guion(std::vector<std::pair<double, Paso>> pasos);
    bool guionTerminado() const { return pasos_.empty(); }

    // --- what it heard ---
    // The events the other player sent it, optionally of one code.
    std::vector<Llamada> oidos() const;
    std::vector<Llamada> oidos(std::uint8_t codigo) const;
    // Forgets everything heard so far.
    void olvidar();

private:
    void trasFotograma();
    void atender(const Llamada& llamada);
    void mandar(std::uint8_t codigo, const platform::rt::Table& datos, int cache);

    EngineTest& test_;
    platform::rt::ScriptedDevice& disp_;
    Identidad yo_;
    struct PasoProgramado {
        double en;
        Paso paso;
    };
    std::vector<PasoProgramado> pasos_;
    std::size_t atendidas_ = 0;
    std::vector<Llamada> oidos_;
    bool contestaPing_ = true;
    bool volviendo_ = false;
    int salas_ = 0;
};
