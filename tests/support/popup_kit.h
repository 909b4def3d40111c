#pragma once
// Reading the popup on screen and answering it as a player would.
//
//   pantalla->mostrarAlertaConfirmacion("seguro_salir", "pop_ventana.png", "");
//   advance(0.3);                                  // it slides in
//   EXPECT_EQ(popup().image(), "pop_ventana.png");
//   EXPECT_EQ(popup().text(), texto("seguro_salir"));
//   EXPECT_EQ(popup().buttonLabels(), (std::vector<std::string>{texto("aceptar"), texto("cancelar")}));
//   acceptPopup();                                 // taps "Aceptar", waits for the close
//   EXPECT_EQ(pantalla->confirmados, 1);
//
// "The popup" is the front-most layer the screen shows at the popup z-order (a modal
// popup, the opponent search, the timed presenter), the spinner apart. Buttons are the
// popup's nodes that carry a touch listener; a button's label is the text drawn over it;
// the popup's text is every other text, in draw order.
#include <string>
#include <vector>

#include "eng/engine.h"
#include "support/engine_test.h"
#include "ui/Alertas.h"

namespace eng {
class LayerColor;
}

class PopupView {
public:
    PopupView() = default;
    explicit PopupView(eng::Node* backdrop) : backdrop_(backdrop) {}

    bool exists() const { return backdrop_ != nullptr; }
    explicit operator bool() const { return exists(); }
    eng::Node* backdrop() const { return backdrop_; }
    // The layer holding the popup's content (the backdrop's first child).
    eng::Node* content() const;
    // The backdrop's opacity (0 to 255).
    int alpha() const;
    int tag() const;

    // The first image drawn (the panel or picture), or "" when none.
    std::string image() const;
    // Every image, in draw order.
    std::vector<std::string> images() const;
    eng::Sprite* sprite(const std::string& image) const;
    // The texts that are not button labels, joined by "\n".
    std::string text() const;
    std::vector<std::string> texts() const;
    eng::Label* label(const std::string& text) const;
    // Every text, labels included, in draw order.
    std::vector<std::string> allTexts() const;

    std::vector<eng::Node*> buttons() const;
    // The label of each button, in the buttons' draw order ("" for a button without one).
    std::vector<std::string> buttonLabels() const;
    // The button whose label reads `text`, or nullptr.
    eng::Node* button(const std::string& text) const;
    // The button showing that image, or nullptr.
    eng::Node* buttonWithImage(const std::string& image) const;

private:
    std::vector<eng::Node*> nodes() const;
    eng::Node* backdrop_ = nullptr;
};

// The popup kit over any engine-level fixture (EngineTest, or a game fixture built on it).
template <class Fixture = EngineTest>
class PopupKit : public Fixture {
protected:
    // The screen on show (the running scene's first Alertas child), or nullptr.
    Alertas* screen() const { return this->template showing<Alertas>(); }

    PopupView popup() const { return PopupView(popupBackdrop(screen())); }
    bool popupShowing() const { return popup().exists(); }
    bool spinnerShowing() const {
        Alertas* s = screen();
        return s && s->capaCargando && s->capaCargando->isRunning();
    }

    // The text of a key in the device language.
    static std::string texto(const std::string& clave) { return textoDe(clave); }

    // Taps a button of the popup by its label's text; fails the test when there is none.
    // Answers the button (nullptr when none). Nothing waits: the close takes 0.2 s.
    eng::Node* tapPopupButton(const std::string& text) {
        PopupView p = popup();
        eng::Node* b = p ? p.button(text) : nullptr;
        if (!b) {
            ADD_FAILURE() << "no popup button reads \"" << text << "\"; popup buttons: " << describe(p);
            return nullptr;
        }
        this->tapNode(b);
        return b;
    }
    // The player answers: the button labelled with the key's text, then the close delay.
    void answerPopup(const std::string& clave) {
        tapPopupButton(texto(clave));
        this->advance(Alertas::RETRASO_CIERRE);
    }
    void acceptPopup() { answerPopup("aceptar"); }
    void cancelPopup() { answerPopup("cancelar"); }

    static std::string describe(const PopupView& p);

private:
    static eng::Node* popupBackdrop(Alertas* s);
    static std::string textoDe(const std::string& clave);
};

using PopupTest = PopupKit<EngineTest>;

// Out of line so the kit's .cpp holds the engine walking.
namespace popupkit {
eng::Node* frontBackdrop(Alertas* screen);
std::string describe(const PopupView& p);
std::string text(const std::string& clave);
}  // namespace popupkit

template <class Fixture>
eng::Node* PopupKit<Fixture>::popupBackdrop(Alertas* s) {
    return popupkit::frontBackdrop(s);
}
template <class Fixture>
std::string PopupKit<Fixture>::describe(const PopupView& p) {
    return popupkit::describe(p);
}
template <class Fixture>
std::string PopupKit<Fixture>::textoDe(const std::string& clave) {
    return popupkit::text(clave);
}
