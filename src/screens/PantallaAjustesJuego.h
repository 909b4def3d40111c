#pragma once
// The game settings: the player's switches, in-game vibration and the push-notification
// preferences (on or off, sound, tone, vibration, light, grouping). Each switch is a
// stored value; every one but in-game vibration is also handed to the Java layer, which
// applies the notification preferences. The five rows below the notifications switch
// depend on it: hidden and inert while it is off. The back button and the back key go
// back to a new settings screen.
#include <vector>

#include "ui/Alertas.h"

namespace eng {
class Sprite;
}

class PantallaAjustesJuego : public Alertas {
public:
    FABRICA_PANTALLA(PantallaAjustesJuego)

    bool init() override;

    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}

    // Seconds the dependent rows take to fade out or in.
    static constexpr float TIEMPO_FUNDIDO = 0.2f;

    // One switch: its stored value, where its check and its label stand, and the Java
    // layer message that carries its new state (none for in-game vibration).
    struct Interruptor {
        const char* clave;
        float xCheck, yCheck;
        const char* etiqueta;
        float xEtiqueta, yEtiqueta;
        void (*mensaje)(bool activo);
        bool dependiente;  // hidden and inert while notifications are off
    };
    // The switches from the top; the second is the notifications switch itself.
    static const std::vector<Interruptor>& interruptores();

    // Tells the Java layer every switch it applies as it is stored now, with the
    // messages a change on this screen sends (for values written elsewhere, such as the
    // first-run values after a log-out).
    static void avisarPreferencias();

private:
    void cambiar(std::size_t fila);
    void elegirTono();
    void fundirDependientes(bool visibles);

    // The check image of each switch, in the order of interruptores().
    std::vector<eng::Sprite*> checks_;
    // The rows below the notifications switch: their checks and labels, the tone button
    // and its label.
    std::vector<eng::Node*> dependientes_;
};
