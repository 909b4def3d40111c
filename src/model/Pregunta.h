#pragma once
// One question of a match record: the question, its answer, and the answer as first
// shown (with "_" for each letter the player types).
#include <cstddef>
#include <string>

#include "model/BaseBean.h"

class Pregunta : public BaseBean {
public:
    // Answer boxes on the board: an answer holds at most this many bytes.
    static constexpr std::size_t MAX_CASILLAS = 20;
    // Bytes of a question's text.
    static constexpr std::size_t MAX_PREGUNTA = 1024;

    std::string serialize() override { return BaseBean::serialize(); }

    const char* getPregunta() const { return getString("pregunta"); }
    const char* getRespuesta() const { return getString("respuesta"); }
    const char* getRespuestaMedia() const { return getString("respuestaMedia"); }
    void setPregunta(const char* v) { setString("pregunta", v); }
    void setRespuesta(const char* v) { setString("respuesta", v); }
    void setRespuestaMedia(const char* v) { setString("respuestaMedia", v); }

    // Whether a question can be played on the board, that is, its answer can be
    // completed on the board's keyboard: a question text of valid UTF-8 without control
    // characters and at most MAX_PREGUNTA bytes; an answer of 1 to MAX_CASILLAS bytes
    // of the same kind; an answer-as-shown of the same length with at least one "_",
    // each "_" standing over a lower-case letter or a digit of the answer (what the keys
    // type), and every other byte equal to the answer's. The board skips any other
    // question, and a record from the other device arrives with such questions emptied,
    // so both devices of a duel skip the same ones by this one rule. `motivo` (when
    // given) gets why a question is not played.
    static bool jugable(const std::string& pregunta, const std::string& respuesta, const std::string& media,
                        std::string* motivo = nullptr);
    bool jugable(std::string* motivo = nullptr) const {
        return jugable(getPregunta(), getRespuesta(), getRespuestaMedia(), motivo);
    }
    // A byte the board's keys type: "a" to "z" and "0" to "9".
    static bool tecleable(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
};
