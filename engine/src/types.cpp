/*
 * Defines the shared geometry and colour constants, builds rotation transforms and finds the
 * upright box around a transformed rectangle.
 */
#include "eng/types.h"

#include <algorithm>

namespace eng {

const Vec2 Vec2::ZERO(0, 0);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0, 0);
const Size Size::ZERO(0, 0);
const Rect Rect::ZERO(0, 0, 0, 0);

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);

const AffineTransform AffineTransform::IDENTITY{};

AffineTransform AffineTransform::rotation(float degreesClockwise) {
    // Exact for the quarter turns, so a node turned by 90 degrees has clean corners.
    double deg = static_cast<double>(degreesClockwise);
    // Negated because positive degrees turn clockwise here: 90 gives a cosine of 0 and a sine of
    // -1.
    double r = -deg * 3.14159265358979323846 / 180.0;
    double c = std::cos(r), s = std::sin(r);
    double m = std::fmod(deg, 90.0);
    // Holds for 0 and negative multiples too. Without the rounding, the cosine of 90 degrees would
    // be a tiny non-zero number.
    if (m == 0) {
        c = std::round(c);
        s = std::round(s);
    }
    return {static_cast<float>(c), static_cast<float>(s), static_cast<float>(-s), static_cast<float>(c), 0, 0};
}

// A turned rectangle is no longer upright, so the result encloses its four corners: 10 by 20
// turned by 90 degrees gives 20 by 10.
Rect AffineTransform::applyToRect(const Rect& r) const {
    Vec2 p[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                 apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    // Starts from a real corner, not from 0, so the box does not stretch to the origin.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace eng
