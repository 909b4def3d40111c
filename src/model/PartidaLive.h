#pragma once
// The record of one duel and of the ladder around it. Most fields live in the JSON
// document; the ladder's four running lists and its count of wins are members of their
// own, moved out of the JSON by deserialize() and back into it by serialize().
//
// The same JSON is the answer of the question requests, the payload of the realtime
// start and extra-questions events, and the saved ladder and solo runs. It goes to the
// other player and into local settings, never to the game server, so it carries no
// session token; and parsing it (from a peer or a saved ladder) never stores one.
#include <cstdint>
#include <string>

#include "model/BaseBean.h"
#include "model/Pregunta.h"

class PartidaLive : public BaseBean {
public:
    // An empty ladder: "vidas1" 3, "vidas2" 3, "ganador" 0.
    PartidaLive();
    ~PartidaLive() override;

    // The document's members in their order, then "contrarios", "tachados", "nombres",
    // "puntos_tachados" (texts), "numGanados", "version" and "deviceID"; no "token".
    std::string serialize() override;
    // The base parse, then the four lists and "numGanados", when present, move from the
    // document into the members (a list that is not a text reads as empty). No token is
    // stored from a record.
    void deserialize(const char* text) override;

    // The ladder's lists, each entry followed by a comma ("15,2087,"). Growable texts.
    std::string contrarios;       // user ids of the opponents met
    std::string tachados;         // trapdoor markers crossed out, 1 to 10
    std::string nombres;          // names of the opponents met
    std::string puntos_tachados;  // prize panels won, 0 to 9
    std::int32_t numGanados = 0;  // duels won in this ladder

    int getIdPartida() const { return getInt("idPartida"); }
    const char* getNombre() const { return getString("nombre"); }
    void setNombre(const char* nombre) { setString("nombre", nombre); }
    const char* getIdioma() const { return getString("idioma"); }
    bool getAleatoria() const { return getBool("aleatoria"); }
    int getVidas1() const { return getInt("vidas1"); }
    void setVidas1(int v) { setInt("vidas1", v); }
    int getVidas2() const { return getInt("vidas2"); }
    void setVidas2(int v) { setInt("vidas2", v); }
    int getGanador() const { return getInt("ganador"); }
    void setGanador(int v) { setInt("ganador", v); }
    int getMiTurno() const { return getInt("miTurno"); }
    void setMiTurno(int v) { setInt("miTurno", v); }
    int getMaster() const { return getInt("master"); }
    void setMaster(int v) { setInt("master", v); }
    int getRonda() const { return getInt("ronda"); }
    void setRonda(int v) { setInt("ronda", v); }
    int getNumAciertos() const { return getInt("numAciertos"); }
    void setNumAciertos(int v) { setInt("numAciertos", v); }
    int getPeticion() const { return getInt("peticion"); }
    void setPeticion(int v) { setInt("peticion", v); }
    int hayFallo() const { return getInt("hayFallo"); }

    // "preguntas": the questions of the duel, in order.
    int countPreguntas() const { return countArray("preguntas"); }
    // A new question holding copies of element i's three texts, owned by the caller
    // (one reference, to release); null for an index outside the list.
    Pregunta* getPreguntas(int i) const;
    // Whether at least one question of the list is one the board can play
    // (Pregunta::jugable): a list with none would be skipped whole.
    bool hayPreguntaJugable() const;
    // Appends {"pregunta", "respuesta", "respuestaMedia"}; makes the list when there is
    // none (or when "preguntas" is not a list).
    void addPreguntas(const char* pregunta, const char* respuesta, const char* respuestaMedia);
    // Appends every question of another record's list, in order, and logs the list it
    // then holds (questions only, never their answers).
    void anadirPreguntasDe(const PartidaLive& lote);

protected:
    // The match id and the opponent's user id of a questions answer.
    std::string fueraDeRango() const override { return claveFueraDeRango({"idPartida", "idUsuario"}); }
};
