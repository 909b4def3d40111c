#pragma once
// The board's on-screen keyboard as a table: 38 keys, each a frame of the sheet
// "teclado.plist" (the pass button an image of its own) at its centre in the 480 x 800
// design space. The digits sit on top, then the three rows of letters as on a phone, the
// delete key at the end of the last row and the pass button under it all.
#include <array>
#include <string>

class Teclado {
public:
    static constexpr const char* HOJA = "teclado.plist";
    static constexpr int NUM_TECLAS = 38;

    enum class Tipo {
        LETRA,   // types its character
        BORRAR,  // deletes the last typed letter
        PASAR,   // gives the question up
    };
    struct Tecla {
        Tipo tipo;
        char letra;          // the character typed, lower case ('\0' for the other two)
        const char* imagen;  // the sheet's frame, or the pass button's image
        float x;
        float y;
    };

    static const std::array<Tecla, NUM_TECLAS>& teclas();
    // The key that types `letra` (a lower-case letter or a digit), or null.
    static const Tecla* tecla(char letra);
    static const Tecla& borrar();
    static const Tecla& pasar();
};
