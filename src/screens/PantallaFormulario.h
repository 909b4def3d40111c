#pragma once
// The base of the account screens the player fills in (log-in, new account, password
// recovery). Their edit boxes are the phone's own text fields, drawn over the game, so
// they go while the screen shows an alert of its own and come back when the player
// closes it (onCancel). The screens read the boxes only when a button is tapped.
#include <string>
#include <vector>

#include "eng/types.h"
#include "ui/Alertas.h"

namespace eng {
class EditBox;
class Sprite;
}  // namespace eng

class PantallaFormulario : public Alertas {
public:
    // The alert was closed: the boxes again.
    void onCancel() override;
    void onConfirmar() override {}
    void onSalir() override {}

    // The boxes' limits, in characters: the user name, and every other box.
    static constexpr int LARGO_USUARIO = 13;
    static constexpr int LARGO_CAMPO = 50;

    // The pictures of the screens' alerts.
    static constexpr const char* IMAGEN_ALERTA = "pop_ventana.png";
    static constexpr const char* ICONO_ERROR = "caution_ico.png";
    static constexpr const char* ICONO_INFO = "info_ico.png";

protected:
    PantallaFormulario() = default;

    // The boxes that go under the screen's alerts, in the order of the layout.
    void fijarCampos(std::vector<eng::EditBox*> campos) { campos_ = std::move(campos); }
    void mostrarCampos(bool visibles);
    // An alert of a failure (the caution icon) with the boxes out of its way.
    void alertaError(const std::string& clave);
    // The text of a box without the spaces at its ends.
    static std::string textoRecortado(const eng::EditBox* campo);
    // A button's label: the text of the key at half its width, 35 up, 32 pt with shadow.
    void ponerTextoBoton(eng::Sprite* boton, const char* clave);

    // The visible size when the screen was made.
    eng::Size visibleSize;

private:
    std::vector<eng::EditBox*> campos_;
};
