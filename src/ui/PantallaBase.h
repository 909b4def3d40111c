#pragma once
// The layer every screen of the game derives from (always through Alertas; only the
// splash is a plain layer). It draws nothing. It gives each screen:
// - a tick every 0.01 s that services the realtime session once the session exists, so
//   every realtime callback runs inside some screen's tick;
// - the tag by which the start-up code finds the screen on show (TAG_PANTALLA);
// - the two hooks the start-up code calls when the application leaves and comes back,
//   with the default cheat timing of the answer boards;
// - the members and hooks the match screens share.
//
// The two hooks are named the other way round from what they react to: foreGround is
// called when the application goes to the background, mirarNotificacion when it returns.
#include <cstdint>

#include "eng/layer.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Scene;
}  // namespace eng

class ObjPhoton;
class PartidaLive;

class PantallaBase : public eng::Layer {
public:
    // The layer tag of a screen that took the base initialisation.
    static constexpr int TAG_PANTALLA = -5555;
    // Seconds between two services of the realtime session.
    static constexpr float INTERVALO_TICK = 0.01f;
    // More than this many seconds away counts as cheating on a board.
    static constexpr int SEGUNDOS_TRAMPA = 5;
    // Delay between the return to the foreground and the cheat hook.
    static constexpr float RETRASO_TRAMPAS = 0.2f;

    // Base initialisation: the tag, and a log-only connection-lost handler in the realtime
    // session when it exists. Every screen's own initialisation calls it first (the
    // ladder and the ranking list skip it on purpose: the background hooks never reach
    // them).
    bool init() override;

    // Returning from the background, with the running scene: the cheat timing.
    virtual void mirarNotificacion(eng::Scene* escena);
    // Going to the background, with the running scene: nothing here.
    virtual void foreGround(eng::Scene* escena);
    // Live duel set-up and its answer; the match set-up gives them their bodies.
    virtual void crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* photon);
    virtual void recibirPreguntas(eng::HttpClient* client, eng::HttpResponse* response);
    // A duel against the built-in bot, started from the ladder; the bot duel gives it its body.
    virtual void crearPartidaAuto();
    // Called 0.2 s after a return from more than 5 s away: nothing here.
    virtual void trampas();

    // Services the realtime session when it exists.
    void tick(float dt);

    bool tiempoReal = false;
    PartidaLive* datosPartidaLive = nullptr;
    std::int32_t tachado = 0;
    bool noCrearSala = false;

protected:
    PantallaBase();
    ~PantallaBase() override;
};
