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

// The popup kit: a page object over any engine-level fixture, taken by reference. A
// fixture takes it as a base beside any other kit, so its helpers read as its own:
//
//   class MiTest : public GameTest, public PopupKit, public ListKit {
//   protected:
//       MiTest() : PopupKit(*this), ListKit(*this) {}
//   };
//
// A kit has no set-up of its own: it makes what it holds on first use, and the fixture's
// own set-up and tear-down do the rest, whatever the order in which the kits were taken.
class PopupKit {
public:
    // Any fixture built on EngineTest. A template, so that a fixture deriving from the kit
    // passes *this without it reading as a copy of the kit.
    template <class Fixture>
    explicit PopupKit(Fixture& test) : test_(test) {}

    // The screen on show (the running scene's first Alertas child), or nullptr.
    Alertas* screen() const { return test_.showing<Alertas>(); }

    PopupView popup() const;
    bool popupShowing() const { return popup().exists(); }
    bool spinnerShowing() const;

    // The text of a key in the device language.
    static std::string texto(const std::string& clave);

    // Taps a button of the popup by its label's text; fails the test when there is none.
    // Answers the button (nullptr when none). Nothing waits: the close takes 0.2 s.
    eng::Node* tapPopupButton(const std::string& text);
    // The player answers: the button labelled with the key's text, then the close delay.
    void answerPopup(const std::string& clave);
    void acceptPopup() { answerPopup("aceptar"); }
    void cancelPopup() { answerPopup("cancelar"); }

    static std::string describe(const PopupView& p);

private:
    EngineTest& test_;
};

// An engine fixture with the popup kit.
class PopupTest : public EngineTest, public PopupKit {
protected:
    PopupTest() : PopupKit(*this) {}
};
