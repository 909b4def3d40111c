#pragma once
// One row of a screen's or a popup's layout table: an image or a text, its place (the
// centre, in the 480 x 800 design space), its z-order and tag, and what a tap on it does.
// A screen writes its layout as a list of these and has Alertas::ponerElementos build
// it, so the code reads like the table it comes from:
//
//   ponerElementos(this, {
//       Elemento::imagen("fondo.jpg", 240, 400),
//       Elemento::imagen("bt_verde.png", 240, 210).boton([this] { jugar(); }).en(&btJugar),
//       Elemento::texto("jugar", 240, 215, 32).sombra(),
//       Elemento::texto("bienvenido", 240, 600, 30).caja(400, 100).centrado().color(negro),
//   });
#include <cstdint>
#include <functional>
#include <string>

#include "eng/types.h"

namespace eng {
class Node;
}

class Elemento {
public:
    enum class Tipo {
        IMAGEN,   // an image file
        FRAME,    // a frame of a loaded sprite sheet (an image file of that name when none)
        TEXTO,    // the text of a key in the device language
        LITERAL,  // a text shown as given
        CAMPO,    // an edit box (Utilidades::campoInput) whose placeholder is the text of a key
    };
    // What a tap on the element does.
    enum class Toque {
        NINGUNO,
        ACCION,  // a button of the screen: refusal, hit test, press, then the action
        CIERRE,  // a button of the popup on show: closes it with a code (after its action, if any)
    };

    static Elemento imagen(std::string fichero, float x, float y);
    static Elemento frame(std::string nombre, float x, float y);
    static Elemento texto(std::string clave, float x, float y, float puntos);
    static Elemento literal(std::string texto, float x, float y, float puntos);
    // An edit box of that size holding at most `maxLongitud` characters; `tipo` as
    // Utilidades::campoInput takes it (1 masked, 2 e-mail keyboard, else plain text).
    static Elemento campo(std::string clavePlaceholder, float x, float y, float ancho, float alto, int maxLongitud,
                          int tipo);

    Elemento& z(int valor);
    Elemento& tag(int valor);
    Elemento& escala(float valor);
    Elemento& opacidad(std::uint8_t valor);
    // A text box of that size; the text sits left and top unless told otherwise.
    Elemento& caja(float ancho, float alto);
    Elemento& alineado(eng::TextHAlignment h, eng::TextVAlignment v);
    // Centred both ways in its box.
    Elemento& centrado();
    Elemento& color(const eng::Color3B& c);
    // A black shadow offset (2, -2).
    Elemento& sombra();
    // A text in another of the shipped faces (resources/fonts.txt) than Alertas::FUENTE.
    Elemento& fuente(std::string nombre);
    Elemento& boton(std::function<void()> accion);
    // A button that does not pop when tapped.
    Elemento& sinPulsacion();
    Elemento& cierra(int codigo);
    // The same, running `antes` first (once, however often the button is tapped while the
    // popup closes). Such a button claims its touch: `antes` may clear hayPopup, and the
    // touch must not reach the screen below.
    Elemento& cierra(int codigo, std::function<void()> antes);
    // Keeps the node made for this row (Sprite for images and frames, Label for texts).
    template <class T>
    Elemento& en(T** destino) {
        guardar_ = [destino](eng::Node* n) { *destino = dynamic_cast<T*>(n); };
        return *this;
    }

    // The node this row describes, not yet added anywhere (autoreleased).
    eng::Node* crear() const;

    Tipo tipo() const { return tipo_; }
    Toque toque() const { return toque_; }
    const std::function<void()>& accion() const { return accion_; }
    bool pulsa() const { return pulsa_; }
    int codigo() const { return codigo_; }
    int zOrden() const { return z_; }
    const std::string& contenido() const { return contenido_; }
    const eng::Vec2& posicion() const { return posicion_; }
    void guardarNodo(eng::Node* n) const {
        if (guardar_) guardar_(n);
    }

private:
    Elemento(Tipo tipo, std::string contenido, float x, float y);

    Tipo tipo_;
    std::string contenido_;
    eng::Vec2 posicion_;
    float puntos_ = 0;
    int z_ = 0;
    int tag_ = -1;
    float escala_ = 1;
    std::uint8_t opacidad_ = 255;
    bool conCaja_ = false;
    eng::Size caja_;
    eng::TextHAlignment h_ = eng::TextHAlignment::LEFT;
    eng::TextVAlignment v_ = eng::TextVAlignment::TOP;
    bool conColor_ = false;
    eng::Color3B color_;
    bool sombra_ = false;
    std::string fuente_;
    Toque toque_ = Toque::NINGUNO;
    std::function<void()> accion_;
    bool pulsa_ = true;
    int codigo_ = 0;
    int maxLongitud_ = 0;
    int tipoCampo_ = 0;
    std::function<void(eng::Node*)> guardar_;
};

// The named colours of the layouts.
namespace colores {
inline constexpr eng::Color3B negro{0, 0, 0};
inline constexpr eng::Color3B blanco{255, 255, 255};
inline constexpr eng::Color3B verde{0, 255, 0};
inline constexpr eng::Color3B rojo{255, 0, 0};
inline constexpr eng::Color3B azul{0, 0, 255};
inline constexpr eng::Color3B naranja{255, 127, 0};
}  // namespace colores
