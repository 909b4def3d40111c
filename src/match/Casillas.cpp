/*
 * Lays an answer out over the boxes byte by byte. rellenar decides which boxes show and which are
 * still to type, and textoDe makes each label, giving an empty one for a continuation byte or a
 * cut-off sequence. Nothing is kept between calls.
 */
#include "match/Casillas.h"

#include "realtime/EventosPartida.h"

namespace {

// Bytes of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
std::size_t largoSecuencia(unsigned char c) {
    if ((c & 0xe0) == 0xc0) return 2;
    if ((c & 0xf0) == 0xe0) return 3;
    if ((c & 0xf8) == 0xf0) return 4;
    return 0;
}

}  // namespace

std::string Casillas::textoDe(const std::string& texto, std::size_t i) {
    if (i >= texto.size()) return std::string();
    const auto c = static_cast<unsigned char>(texto[i]);
    if (c < 0x80) return std::string(1, mayuscula(texto[i]));
    const std::size_t largo = largoSecuencia(c);
    if (largo == 0 || i + largo > texto.size()) return std::string();
    std::string caracter = texto.substr(i, largo);
    return EventosPartida::textoValido(caracter, 1, largo, false) ? caracter : std::string();
}

// Both texts are read at the same byte index, so they must line up: "EL SOL" with "E_ S_L" hides
// box 2 and gives faltan {1, 4}.
Casillas::Relleno Casillas::rellenar(const std::string& respuesta, const std::string& media) {
    Relleno r;
    for (std::size_t i = 0; i < static_cast<std::size_t>(NUM_CASILLAS); ++i) {
        Casilla& casilla = r.casillas[i];
        if (i >= respuesta.size() || respuesta[i] == ' ' || i >= media.size()) continue;
        casilla.visible = true;
        casilla.texto = textoDe(media, i);
        if (media[i] == '_') r.faltan.push_back(static_cast<int>(i));
    }
    return r;
}
