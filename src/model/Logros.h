/*
 * Exposes the achievement answer as read-only flags. The inherited deserialize() fills the
 * document, and each getter then looks up its own key there on every call, so nothing is cached
 * and a flag follows the latest successful parse.
 */
#pragma once
// The achievement flags of "obtener_logros": duels won, matches won and points earned,
// eight thresholds each, read with the boolean rule.
#include "model/BaseBean.h"

class Logros : public BaseBean {
public:
    // Keeps the base behaviour: the call appends the common fields to this document as well as
    // writing it out.
    std::string serialize() override { return BaseBean::serialize(); }

    // The number in the name is part of the key, not a value compared here. A JSON 1 or the text
    // "1" reads as true, an absent key or the text "true" as false.
    bool getDuelosGanados1() const { return getBool("duelosGanados1"); }
    bool getDuelosGanados10() const { return getBool("duelosGanados10"); }
    bool getDuelosGanados50() const { return getBool("duelosGanados50"); }
    bool getDuelosGanados100() const { return getBool("duelosGanados100"); }
    bool getDuelosGanados500() const { return getBool("duelosGanados500"); }
    bool getDuelosGanados1000() const { return getBool("duelosGanados1000"); }
    bool getDuelosGanados5000() const { return getBool("duelosGanados5000"); }
    bool getDuelosGanados10000() const { return getBool("duelosGanados10000"); }

    bool getPartidasGanadas1() const { return getBool("partidasGanadas1"); }
    bool getPartidasGanadas10() const { return getBool("partidasGanadas10"); }
    bool getPartidasGanadas50() const { return getBool("partidasGanadas50"); }
    bool getPartidasGanadas100() const { return getBool("partidasGanadas100"); }
    bool getPartidasGanadas500() const { return getBool("partidasGanadas500"); }
    bool getPartidasGanadas1000() const { return getBool("partidasGanadas1000"); }
    bool getPartidasGanadas5000() const { return getBool("partidasGanadas5000"); }
    bool getPartidasGanadas10000() const { return getBool("partidasGanadas10000"); }

    // The thresholds here are a thousand times those of duels and matches: 1 becomes 1000, and
    // 10000 becomes 10000000.
    bool getPuntosGanados1000() const { return getBool("puntosGanados1000"); }
    bool getPuntosGanados10000() const { return getBool("puntosGanados10000"); }
    bool getPuntosGanados50000() const { return getBool("puntosGanados50000"); }
    bool getPuntosGanados100000() const { return getBool("puntosGanados100000"); }
    bool getPuntosGanados500000() const { return getBool("puntosGanados500000"); }
    bool getPuntosGanados1000000() const { return getBool("puntosGanados1000000"); }
    bool getPuntosGanados5000000() const { return getBool("puntosGanados5000000"); }
    bool getPuntosGanados10000000() const { return getBool("puntosGanados10000000"); }
};
