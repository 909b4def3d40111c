#pragma once
// The seven figures and four shares of a player's statistics, as the statistics popup
// and the own statistics screen both show them, on the layer they are given.
//
// Figures: duels played (won + lost), won, lost, questions right, questions missed,
// points and ladders of ten, each a label and a plain decimal value. Shares: won and lost
// in the duels, right and missed in the questions, in green and red.
//
// A share is a whole percentage, truncated; it is worked out in 64 bits, so that no count
// the server can send overflows it, and kept within 0 % and 100 %, so that counts that do
// not add up (a negative one) never show a share past either end.
#include <cstdint>
#include <string>

namespace eng {
class Node;
class Sprite;
}

class Alertas;
class Estadis;

namespace estadis {

// "0%" for a total below 1; else 100 x parte / total, truncated, within 0 to 100, and "%".
std::string porcentaje(std::int64_t parte, std::int64_t total);

// The frame around the figures on `capa` of the screen: background, title icon, title,
// back button and share button (kept in `volver` and `compartir`; no touch on them yet).
void ponerMarco(Alertas& pantalla, eng::Node* capa, eng::Sprite** volver, eng::Sprite** compartir);

// Adds the figures and shares of the bean to `capa`.
void ponerCifras(eng::Node* capa, const Estadis& bean);

}  // namespace estadis
