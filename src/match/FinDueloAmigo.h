#pragma once
// The end screen of a friend duel and the full-screen ad shown before it, laid over the
// live board once the decided duel's statistics are up:
// - a half-transparent layer (the board's `capaFinDuelo`) with the rematch and exit
//   buttons sliding in from the sides, the share button popping up, and the won or lost
//   panel with its sound;
// - when the ad is due (not an ad-free build, the interstitial counter above
//   PublicidadAdmob::NUM_VECES_PUBLI) the buttons stay dead until the ad's answer (or 4 s),
//   and the ad is asked for 3 s after the panel.
// A button acts while no popup, spinner or opponent search shows and the board lets
// touches through (the board's `dejamosPulsarPartida`, which the ad clears and gives back).
//
// It lives inside its board, which owns it; every pending step is an action of the board
// or of the end layer, so it ends with them.
#include <functional>

namespace eng {
class Event;
class LayerColor;
class Node;
class Touch;
class Value;
class Ref;
}  // namespace eng

class Alertas;

class FinDueloAmigo {
public:
    struct Acciones {
        std::function<void()> revancha;
        std::function<void()> salir;
        std::function<void()> compartir;
    };
    static constexpr float RETRASO_BOTONES = 0.4f;
    static constexpr float RETRASO_COMPARTIR = 0.6f;
    static constexpr float RETRASO_PUBLICIDAD = 3.0f;
    static constexpr float BLOQUEO_PUBLICIDAD = 4.0f;
    static constexpr int Z_CAPA = 10;

    FinDueloAmigo(Alertas& pantalla, bool& dejamosPulsar);
    FinDueloAmigo(const FinDueloAmigo&) = delete;
    FinDueloAmigo& operator=(const FinDueloAmigo&) = delete;

    // Whether a full-screen ad is due at the end of a duel.
    static bool publicidadDebida();
    // The preload of that ad, when due (the moment a duel is decided, won or lost).
    static void precargarPublicidad();

    // Shows the end screen on the board; answers its layer (the board's, as a child).
    eng::LayerColor* mostrar(bool ganado, Acciones acciones);
    eng::LayerColor* capa() const { return capa_; }

    // Sharing the end screen: the layer hides while the screenshot is taken (a log-in
    // first without a Facebook id). The share's answer: a notice only for a share the Java
    // layer reports done ("resul" not 0); the end screen comes back either way, so the
    // player is never left without its buttons. A missing answer asks for the log-in.
    void compartir();
    void compartido(eng::Ref* nodo, const eng::Value& valor);

    // The ad: asked for, shown (the counter back to 1), or not loaded (touches back).
    void ponerPublicidadCompleta();
    void resetearPubliCompleta();
    void publicidadNoCargada();

private:
    bool toque(eng::Touch* toque, eng::Event* evento);
    void ponerBoton(const char* imagen, float xDesde, float xHasta, const char* clave);

    Alertas& pantalla_;
    bool& dejamosPulsar_;
    Acciones acciones_;
    eng::LayerColor* capa_ = nullptr;
    eng::Node* revancha_ = nullptr;
    eng::Node* salir_ = nullptr;
    eng::Node* compartir_ = nullptr;
};
