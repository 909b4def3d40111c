/*
 * Turns raw draws from one injected source into the bot's delays and choices, by remainders and
 * offsets. decidir settles between passing and typing, and the caller uses the other methods
 * around it. The object holds nothing but the source, so the order of calls decides which draw
 * each choice gets.
 */
#include "match/Automata.h"

#include <utility>

#include "eng/device.h"

Automata::Automata() : sorteo_([] { return eng::Random::draw(eng::Random::Stream::Game); }) {}

Automata::Automata(Sorteo sorteo) : sorteo_(std::move(sorteo)) {}

float Automata::retardoRespuesta() { return static_cast<float>(sortear() % 3) + 3.1f + 3.0f; }

int Automata::umbral(int peticion) {
    const auto p = static_cast<unsigned>(peticion);
    return p <= 3 ? 90 - 15 * static_cast<int>(p) : 30;
}

Automata::Decision Automata::decidir(int peticion, const std::string& respuesta, std::size_t faltan, bool pruebas) {
    Decision d;
    const std::uint32_t r1 = sortear();
    if (pruebas) {
        d.pasa = true;
        d.retardo = static_cast<float>(sortear() % 6);
        return d;
    }
    d.tirada = static_cast<int>(r1 % 100);
    d.umbral = umbral(peticion);
    // Inner spaces count: "  AB CD " gives inicio 2, last 6 and largo 5, not above LARGO_SIN_PASE,
    // so it is typed.
    const std::size_t inicio = respuesta.find_first_not_of(' ');
    const std::size_t largo =
        inicio == std::string::npos ? 0 : respuesta.find_last_not_of(' ') - inicio + 1;
    if (d.tirada > d.umbral && largo > LARGO_SIN_PASE) {
        d.pasa = true;
        d.retardo = static_cast<float>(sortear() % 6) + 2.0f;
        return d;
    }
    const std::uint32_t r2 = sortear();
    if (r2 % 2 == 1) {
        // Drawn before faltan is tested, so the stream advances equally with nothing to type; the
        // test then avoids a remainder by zero.
        const std::uint32_t r3 = sortear();
        d.fallo = faltan == 0 ? SIN_FALLO : static_cast<unsigned>(r3 % faltan);
    }
    return d;
}

char Automata::letraErronea(char correcta) {
    const std::uint32_t r = sortear();
    if (static_cast<signed char>(correcta) < ':') return static_cast<char>('0' + r % 10);
    return static_cast<char>('A' + r % 25);
}

float Automata::retardoLetra() { return static_cast<float>(sortear() % 130) / 100.0f + 0.2f; }

float Automata::retardoBorrado() { return static_cast<float>(sortear() % 2) + 0.5f; }
