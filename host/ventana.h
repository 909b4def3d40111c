#pragma once
// The desktop window the game is played in: the 480 x 800 canvas scaled to fit the
// display, drawn through the engine's renderer whenever what the screen shows changed,
// and the player's mouse and keyboard given to the game as a phone gives touches and keys:
//
//   - a press, drag and release of the left button are one touch, in design coordinates
//     (y up from the lower-left corner); a press outside the canvas is no touch;
//   - a click on an edit box opens its keyboard (and closes any other's) instead of
//     touching what lies under it; while a box has the keyboard, typed text goes into it,
//     Backspace deletes, Return presses the keyboard's return key and Escape closes the
//     keyboard (as the back key does on a phone); a password box shows bullets;
//   - Escape is the back key;
//   - minimising or hiding the window sends the application to the background, restoring
//     or showing it brings it back; losing the focus does not (a window on show beside
//     another keeps playing);
//   - closing the window ends the run.
//
// The touches and keys reach the game through Entrada, as any other hand's do. SDL stays
// here: the engine knows nothing of windows.
#include <functional>
#include <memory>
#include <string>

#include "entrada.h"
#include "eng/render.h"

namespace eng {
class Node;
}

class Ventana {
public:
    // Told when the window is minimised or hidden (true) and restored or shown (false).
    using AvisoFondo = std::function<void(bool enFondo)>;

    // Opens the window; nullptr (logged) when there is no display to open it on.
    static std::unique_ptr<Ventana> abrir(const std::string& titulo, AvisoFondo fondo);
    ~Ventana();
    Ventana(const Ventana&) = delete;
    Ventana& operator=(const Ventana&) = delete;

    // Hands on what the player did since the last call. False once the window was closed.
    bool atender();
    // Shows `escena` (nullptr: black), drawing it only when it changed.
    void mostrar(eng::Node* escena);

private:
    struct Sdl;
    explicit Ventana(std::unique_ptr<Sdl> sdl, AvisoFondo fondo);
    void raton(int x, int y, int fase);
    void tecla(int tecla);
    void texto(const char* utf8);
    void teclado();
    void verSiSeMuestra();

    std::unique_ptr<Sdl> sdl_;
    AvisoFondo fondo_;
    eng::Renderer dibujo_;
    Entrada entrada_;
    bool repintar_ = true;  // the window needs the picture shown again
    bool escribiendo_ = false;
};
