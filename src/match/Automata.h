#pragma once
// The built-in bot's choices: how long it takes before it answers, whether it passes or
// types, where it makes its typo and which wrong character it types, the pause between
// its letters and before it deletes a wrong answer. Each choice takes its draws from the
// game's random stream (eng::Random::Stream::Game), in a fixed order, and from nothing
// else, so that a seed replays the bot exactly: the draws of the shake and the other
// effects run on a stream of their own, and no draw depends on frames or timing.
//
// Order of the draws for one answer: retardoRespuesta (one, when the question is put);
// decidir (one, then one more for a pass, or one more for the choice of a typo and one
// for its place when there is one); while typing, letraErronea (one, at the typo only)
// and retardoLetra (one before each further letter); after a wrong complete answer,
// retardoBorrado (one).
#include <cstdint>
#include <functional>
#include <string>

class Automata {
public:
    // Where no typo is made: the largest unsigned value, past every letter.
    static constexpr unsigned SIN_FALLO = static_cast<unsigned>(-1);
    // An answer of at most this many bytes (without spaces at its ends) is never passed.
    static constexpr std::size_t LARGO_SIN_PASE = 5;

    using Sorteo = std::function<std::uint32_t()>;
    // On the game's random stream.
    Automata();
    // On any source (tests).
    explicit Automata(Sorteo sorteo);

    struct Decision {
        bool pasa = false;
        float retardo = 0;             // a pass: the seconds before it
        unsigned fallo = SIN_FALLO;    // typing: the entry of the letters to type that gets the typo
        int tirada = 0;                // the draw mod 100 that decided (for the log)
        int umbral = 0;                // above it the bot passes a long answer
    };

    // Seconds from a question put on the bot's turn to its decision: 6.1, 7.1 or 8.1.
    float retardoRespuesta();
    // Passes (after 2 to 7 s) when the draw mod 100 is above the threshold of the batch
    // count `peticion` and the answer, spaces at its ends left out, is longer than
    // LARGO_SIN_PASE bytes; otherwise types, with one typo half of the time, at an entry
    // below `faltan` (the count of letters to type; SIN_FALLO when 0). The short trial
    // build (`pruebas`) always passes, after 0 to 5 s.
    Decision decidir(int peticion, const std::string& respuesta, std::size_t faltan, bool pruebas);
    // 90, 75, 60, 45 for 0 to 3 batches; 30 for more (and for a negative count, read as
    // unsigned).
    static int umbral(int peticion);
    // The wrong character typed for `correcta`: a digit for a byte below ':' (digits,
    // space, most punctuation, and every byte above 127 read as signed), else a
    // capital letter A to Y.
    char letraErronea(char correcta);
    // Seconds before the next letter: 0.2 to 1.49.
    float retardoLetra();
    // Seconds from a wrong complete answer to its first deletion: 0.5 or 1.5.
    float retardoBorrado();

private:
    std::uint32_t sortear() { return sorteo_(); }
    Sorteo sorteo_;
};
