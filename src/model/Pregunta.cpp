/*
 * Decides whether a question can be played by checking lengths and encoding first, then walking
 * the shown answer against the real one byte by byte. The first rule broken ends the check, and
 * its reason goes to the caller's pointer if there is one.
 */
#include "model/Pregunta.h"

#include "realtime/EventosPartida.h"

bool Pregunta::jugable(const std::string& pregunta, const std::string& respuesta, const std::string& media,
                       std::string* motivo) {
    auto no = [motivo](const char* por) {
        if (motivo) *motivo = por;
        return false;
    };
    // The minimum of 0 lets an empty question text pass.
    if (!EventosPartida::textoValido(pregunta, 0, MAX_PREGUNTA, false))
        return no("the question's text is too long, not UTF-8 or holds control characters");
    if (respuesta.size() > MAX_CASILLAS) return no("the answer is longer than the 20 answer boxes");
    if (!EventosPartida::textoValido(respuesta, 1, MAX_CASILLAS, false))
        return no("the answer is empty, not UTF-8 or holds control characters");
    // Equal sizes let the loop index both strings with one i.
    if (media.size() != respuesta.size()) return no("the answer-as-shown is not as long as the answer");
    bool hueco = false;
    for (std::size_t i = 0; i < media.size(); ++i) {
        if (media[i] == '_') {
            // With answer "sol" and "s_l", i = 1 tests "o" and passes.
            if (!tecleable(respuesta[i])) return no("a blank stands over a byte the keyboard cannot type");
            hueco = true;
        } else if (media[i] != respuesta[i]) {
            return no("the answer-as-shown differs from the answer outside its blanks");
        }
    }
    if (!hueco) return no("the answer-as-shown has nothing to type");
    return true;
}
