#pragma once
// The game's realtime events: codes, payload keys, and the checks a payload from the
// other device passes before it reaches the game. A payload from the peer can be anything
// (a missing key, a wrong type, a huge or broken text); each reader below answers false
// with the reason when the payload is not one the game can use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/realtime/value.h"

class EventosPartida {
public:
    // Event codes.
    static constexpr std::uint8_t UNIDO = 1;
    static constexpr std::uint8_t EMPEZAR = 2;
    static constexpr std::uint8_t MOVIMIENTO = 4;
    static constexpr std::uint8_t REJOIN = 6;
    static constexpr std::uint8_t PING = 7;
    static constexpr std::uint8_t PREGUNTAS = 8;
    static constexpr std::uint8_t LETRA = 9;
    static constexpr std::uint8_t PONER_PREGUNTA = 10;

    // Payload keys.
    static constexpr int CLAVE_ID_USUARIO = 1;    // int
    static constexpr int CLAVE_NOMBRE = 2;        // text
    static constexpr int CLAVE_ID_FB = 3;         // text
    static constexpr int CLAVE_JSON = 4;          // text: a match record, or a letter
    static constexpr int CLAVE_CAMBIO_TURNO = 5;  // bool
    static constexpr int CLAVE_ACERTADO = 8;      // bool
    static constexpr int CLAVE_ID_PARTIDA = 9;    // int

    // Limits of what a peer may send.
    static constexpr std::size_t MAX_NOMBRE = 64;          // bytes of a user name
    static constexpr std::size_t MAX_ID_FB = 64;           // bytes of a Facebook id
    static constexpr std::size_t MAX_JSON = 64 * 1024;     // bytes of a match record
    static constexpr int MAX_PROFUNDIDAD_JSON = 8;         // nesting of a match record
    static constexpr std::size_t MAX_PREGUNTAS = 200;      // questions in one record
    // (the texts of one question: Pregunta::MAX_PREGUNTA and Pregunta::MAX_CASILLAS)
    static constexpr std::size_t MAX_IDIOMA = 8;

    // Event 1: key 1 a user id above 0, key 2 a user name, key 3 (optional: an absent
    // key reads as no Facebook account) a Facebook id. The name is given cleaned
    // (limpiarNombre); one that is not UTF-8 or holds control characters is refused.
    static bool leerUnido(const platform::rt::Table& t, int& idUsuario, std::string& nombre, std::string& idFb,
                          std::string& motivo);
    // A user name as the ladder's list of names can hold it: commas removed, cut to
    // MAX_NOMBRE bytes on a character boundary, NOMBRE_VACIO for an empty one.
    static std::string limpiarNombre(const std::string& nombre);
    static constexpr const char* NOMBRE_VACIO = "?";
    // Event 2: key 4 a match record, key 9 a match id above 0. The record is handed on
    // cleaned (limpiarPartida).
    static bool leerEmpezar(const platform::rt::Table& t, std::string& json, int& idPartida, std::string& motivo);
    // Event 4: keys 8 and 5, both bools.
    static bool leerMovimiento(const platform::rt::Table& t, bool& acertado, bool& cambioTurno, std::string& motivo);
    // Event 8: key 4 a match record with questions, cleaned.
    static bool leerPreguntas(const platform::rt::Table& t, std::string& json, std::string& motivo);
    // Event 9: key 4 "BORRAR" or one key of the board's keyboard (a letter or a digit).
    static bool leerLetra(const platform::rt::Table& t, std::string& letra, std::string& motivo);

    // A match record from the peer, checked and cleaned: a JSON object within the size
    // and nesting limits, valid UTF-8, its known fields of the right types and within
    // range, a list of 1 to MAX_PREGUNTAS questions. Each question comes out as its three
    // texts, or as three empty texts when it cannot be played (Pregunta::jugable): an
    // unplayable question is skipped on the board, not a reason to refuse the record, and
    // keeping its place keeps both devices on the same round. Cleaning drops what a peer
    // has no business setting (the session token, the device id, the ladder's lists and
    // count of wins, which stay this device's own) and makes "master" 0: the sender of a
    // record is always the host.
    static bool limpiarPartida(const std::string& json, std::string& limpio, std::string& motivo);

    // The own match record before it goes to the other device: without the session token
    // and the device id. A text that does not parse is handed on as it is.
    static std::string sinDatosPrivados(const std::string& json);

    // Valid UTF-8 of minimo..maximo bytes with no control characters (and no comma when
    // sinComa: the ladder keeps names in comma-separated lists).
    static bool textoValido(const std::string& s, std::size_t minimo, std::size_t maximo, bool sinComa);
};
