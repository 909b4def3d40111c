/*
 * Holds compile-time data and no logic: each row ties a threshold of one kind of total to the two
 * keys that name it in answers. Rows are grouped by kind, in the order of the enum, and thresholds
 * rise within each group. Both keys spell out the threshold, so changing a number means changing
 * it in three places of its row.
 */
#pragma once
// The 24 achievements: 8 thresholds each of duels won, ladders of ten won and points.
// Each has the flag key of the "obtener_logros" answer and the text key the game looks
// for in the "logros" of an upload answer.
#include <array>
#include <cstdint>

namespace gameserver {

struct Achievement {
    // The keys for Ladders say "partidas" or "partida", not ladders.
    enum class Kind { Duels, Ladders, Points };
    Kind kind;
    std::int64_t threshold;
    // Both keys point to string literals, which live as long as the program, so nobody owns or
    // frees them.
    const char* flagKey;  // "duelosGanados10"
    const char* textKey;  // "logro_10_duelo"
};

// The size is fixed by hand: a 25th row won't compile, but removing one without lowering the 24
// leaves a last entry with threshold 0 and null keys. The outer braces are for std::array, the
// inner ones for the array it wraps.
constexpr std::array<Achievement, 24> ACHIEVEMENTS = {{
    {Achievement::Kind::Duels, 1, "duelosGanados1", "logro_1_duelo"},
    {Achievement::Kind::Duels, 10, "duelosGanados10", "logro_10_duelo"},
    {Achievement::Kind::Duels, 50, "duelosGanados50", "logro_50_duelo"},
    {Achievement::Kind::Duels, 100, "duelosGanados100", "logro_100_duelo"},
    {Achievement::Kind::Duels, 500, "duelosGanados500", "logro_500_duelo"},
    {Achievement::Kind::Duels, 1000, "duelosGanados1000", "logro_1000_duelo"},
    {Achievement::Kind::Duels, 5000, "duelosGanados5000", "logro_5000_duelo"},
    {Achievement::Kind::Duels, 10000, "duelosGanados10000", "logro_10000_duelo"},
    {Achievement::Kind::Ladders, 1, "partidasGanadas1", "logro_1_partida"},
    {Achievement::Kind::Ladders, 10, "partidasGanadas10", "logro_10_partida"},
    {Achievement::Kind::Ladders, 50, "partidasGanadas50", "logro_50_partida"},
    {Achievement::Kind::Ladders, 100, "partidasGanadas100", "logro_100_partida"},
    {Achievement::Kind::Ladders, 500, "partidasGanadas500", "logro_500_partida"},
    {Achievement::Kind::Ladders, 1000, "partidasGanadas1000", "logro_1000_partida"},
    {Achievement::Kind::Ladders, 5000, "partidasGanadas5000", "logro_5000_partida"},
    {Achievement::Kind::Ladders, 10000, "partidasGanadas10000", "logro_10000_partida"},
    {Achievement::Kind::Points, 1000, "puntosGanados1000", "logro_1000_puntos"},
    {Achievement::Kind::Points, 10000, "puntosGanados10000", "logro_10000_puntos"},
    {Achievement::Kind::Points, 50000, "puntosGanados50000", "logro_50000_puntos"},
    {Achievement::Kind::Points, 100000, "puntosGanados100000", "logro_100000_puntos"},
    {Achievement::Kind::Points, 500000, "puntosGanados500000", "logro_500000_puntos"},
    {Achievement::Kind::Points, 1000000, "puntosGanados1000000", "logro_1000000_puntos"},
    {Achievement::Kind::Points, 5000000, "puntosGanados5000000", "logro_5000000_puntos"},
    {Achievement::Kind::Points, 10000000, "puntosGanados10000000", "logro_10000000_puntos"},
}};

}  // namespace gameserver
