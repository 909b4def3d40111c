/*
 * Keeps the keyboard's layout in one constant table and answers lookups from it. Character keys
 * are found by searching the table, while the delete and pass keys are taken by their fixed
 * position at its end. The results refer to the table's own entries, so they stay valid for the
 * whole run and nobody has to free them.
 */
#include "match/Teclado.h"

namespace {

using T = Teclado::Tipo;

// Keys in a row are 46 apart, so 's' stands at 55 + 46 = 101. Characters may be reordered freely,
// but the last two entries must keep their places, because borrar and pasar use their indices.
constexpr std::array<Teclado::Tecla, Teclado::NUM_TECLAS> kTeclas{{
    // digits, y 321
    {T::LETRA, '1', "letra_teclado_1.png", 33, 321},
    {T::LETRA, '2', "letra_teclado_2.png", 79, 321},
    {T::LETRA, '3', "letra_teclado_3.png", 125, 321},
    {T::LETRA, '4', "letra_teclado_4.png", 171, 321},
    {T::LETRA, '5', "letra_teclado_5.png", 217, 321},
    {T::LETRA, '6', "letra_teclado_6.png", 263, 321},
    {T::LETRA, '7', "letra_teclado_7.png", 309, 321},
    {T::LETRA, '8', "letra_teclado_8.png", 355, 321},
    {T::LETRA, '9', "letra_teclado_9.png", 401, 321},
    {T::LETRA, '0', "letra_teclado_0.png", 447, 321},
    // first row of letters, y 258
    {T::LETRA, 'q', "letra_teclado_q.png", 33, 258},
    {T::LETRA, 'w', "letra_teclado_w.png", 79, 258},
    {T::LETRA, 'e', "letra_teclado_e.png", 125, 258},
    {T::LETRA, 'r', "letra_teclado_r.png", 171, 258},
    {T::LETRA, 't', "letra_teclado_t.png", 217, 258},
    {T::LETRA, 'y', "letra_teclado_y.png", 263, 258},
    {T::LETRA, 'u', "letra_teclado_u.png", 309, 258},
    {T::LETRA, 'i', "letra_teclado_i.png", 355, 258},
    {T::LETRA, 'o', "letra_teclado_o.png", 401, 258},
    {T::LETRA, 'p', "letra_teclado_p.png", 447, 258},
    // second row, y 195
    {T::LETRA, 'a', "letra_teclado_a.png", 55, 195},
    {T::LETRA, 's', "letra_teclado_s.png", 101, 195},
    {T::LETRA, 'd', "letra_teclado_d.png", 147, 195},
    {T::LETRA, 'f', "letra_teclado_f.png", 193, 195},
    {T::LETRA, 'g', "letra_teclado_g.png", 239, 195},
    {T::LETRA, 'h', "letra_teclado_h.png", 285, 195},
    {T::LETRA, 'j', "letra_teclado_j.png", 331, 195},
    {T::LETRA, 'k', "letra_teclado_k.png", 377, 195},
    {T::LETRA, 'l', "letra_teclado_l.png", 423, 195},
    // third row, y 130
    {T::LETRA, 'z', "letra_teclado_z.png", 65, 130},
    {T::LETRA, 'x', "letra_teclado_x.png", 111, 130},
    {T::LETRA, 'c', "letra_teclado_c.png", 157, 130},
    {T::LETRA, 'v', "letra_teclado_v.png", 203, 130},
    {T::LETRA, 'b', "letra_teclado_b.png", 249, 130},
    {T::LETRA, 'n', "letra_teclado_n.png", 295, 130},
    {T::LETRA, 'm', "letra_teclado_m.png", 341, 130},
    {T::BORRAR, '\0', "letra_borrar.png", 415, 130},
    {T::PASAR, '\0', "bt_rojo.png", 240, 60},
}};

}  // namespace

const std::array<Teclado::Tecla, Teclado::NUM_TECLAS>& Teclado::teclas() { return kTeclas; }

const Teclado::Tecla* Teclado::tecla(char letra) {
    // The type is checked too, because the delete and pass keys carry '\0' and would otherwise
    // match it. An upper-case letter finds nothing and gives null.
    for (const Tecla& t : kTeclas)
        if (t.tipo == Tipo::LETRA && t.letra == letra) return &t;
    return nullptr;
}

// The characters fill 10 + 10 + 9 + 7 = 36 entries, indices 0 to 35, which puts these two at 36
// and 37.
const Teclado::Tecla& Teclado::borrar() { return kTeclas[36]; }
const Teclado::Tecla& Teclado::pasar() { return kTeclas[37]; }
