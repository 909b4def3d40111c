#pragma once
// The phone's touch screen, back key and on-screen keyboard as the game gets them. Every
// hand that plays the host goes through here, so the window's mouse and keys and a
// test's commands (mando.h) reach the engine the same way:
//
//   - a touch is a press, any drags and a release, in design coordinates (y up from the
//     lower-left corner); a press outside the canvas is no touch;
//   - a press on an edit box gives it the keyboard (and closes any other's) instead of
//     touching what lies under it, as a tap does on a phone;
//   - while a box has the keyboard, text goes into it and the keyboard's delete and
//     return keys act on it, and the back key first closes that keyboard;
//   - otherwise the back key is the game's back key.
#include <string>

#include "eng/types.h"

namespace eng {
class EditBox;
}

class Entrada {
public:
    // One touch at a time, as the window's single pointer gives them.
    void pulsar(const eng::Vec2& p);
    void arrastrar(const eng::Vec2& p);
    void soltar(const eng::Vec2& p);
    // The touch in progress, if any, ends without a release (the window lost the focus).
    void cancelar();
    bool tocando() const { return pulsado_; }

    void atras();
    // The keyboard of the box that has it; nothing when none has it.
    void escribir(const std::string& utf8);
    void borrar();
    void intro();

    // The box in front with the keyboard open, or nullptr.
    static eng::EditBox* cajaConTeclado();
    // The design canvas (480 x 800 unless the director says otherwise).
    static eng::Size diseno();

private:
    bool pulsado_ = false;
};
