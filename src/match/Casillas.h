#pragma once
// What the board's twenty answer boxes show for a question, worked out apart from the
// nodes that show it.
//
// Box i stands for byte i of the answer (both rows: 0 to 9 above, 10 to 19 below). A box
// shows the answer-as-shown's byte in upper case; a "_" marks a byte still to type. A
// space of the answer, and every box past the answer's end, is hidden. Upper case
// touches ASCII letters only; any other character of the answer is shown as it is, whole
// in the box of its first byte, and the boxes of its further bytes show nothing, so no
// box ever shows a piece of a character.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

class Casillas {
public:
    static constexpr int NUM_CASILLAS = 20;
    static constexpr int POR_FILA = 10;

    struct Casilla {
        bool visible = false;
        std::string texto;  // the label of a visible box
    };
    struct Relleno {
        std::array<Casilla, NUM_CASILLAS> casillas;
        // The boxes still to type, in ascending order.
        std::vector<int> faltan;
    };

    // The boxes of an answer and its answer-as-shown (the template of a new question, or
    // the answer itself when it is shown whole).
    static Relleno rellenar(const std::string& respuesta, const std::string& media);

    // The label of byte i of a text (see above); "" past its end.
    static std::string textoDe(const std::string& texto, std::size_t i);

    // ASCII case changes; every other byte stays as it is.
    static char mayuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
    static char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
};
