#pragma once
// Helpers shared by the engine's action files (not part of the engine's interface).
#include <cmath>
#include <cstdint>

#include "eng/actions.h"

namespace eng {
namespace detail {

constexpr double kPi = 3.14159265358979323846;

template <class T>
T* autoreleased(T* a) {
    a->autorelease();
    return a;
}

inline Micros nonNegative(float seconds) {
    Micros m = toMicros(seconds);
    return m < 0 ? 0 : m;
}

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

inline std::uint8_t clampByte(double v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}

}  // namespace detail
}  // namespace eng
