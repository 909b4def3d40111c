/*
 * Plain value types that the rest of the engine passes around by value: time in microseconds,
 * points, sizes, rectangles, colours, a 2D affine transform and the text alignment names. They own
 * no memory. Their defaults are usable as they stand: points, sizes and rectangles start at zero,
 * colours at opaque white and the transform at identity. Rect is built from Vec2 and Size and
 * relies on their comparisons, while AffineTransform maps Vec2 points and chains by
 * multiplication, where the order of the factors matters. Comparisons are exact, with no tolerance
 * for float rounding.
 */
#pragma once
// Plain value types of the engine: points, sizes, rectangles, colours and the 2D affine
// transform that places a node in its parent.
#include <cmath>
#include <cstdint>

namespace eng {

// Virtual time is kept in whole microseconds so that sums of frames, delays and
// intervals are exact: a 0.5 s delay ends in exactly the frame in which the frames add
// up to 0.5 s, whatever float rounding the durations came with.
using Micros = std::int64_t;
inline Micros toMicros(double seconds) {
    // NaN is the one value unequal to itself. It has to go first, because the two range checks
    // below would let it through to llround, whose result for NaN is unspecified.
    if (!(seconds == seconds)) return 0;  // NaN
    // 9e12 seconds become 9e18 microseconds, just under the int64 limit of about 9.22e18, so the
    // conversion below cannot overflow. Infinities end at these bounds too.
    if (seconds > 9e12) seconds = 9e12;
    if (seconds < -9e12) seconds = -9e12;
    // Rounds to the nearest microsecond instead of cutting off: 0.1f is about 0.1000000015 as a
    // double and gives exactly 100000.
    return static_cast<Micros>(std::llround(seconds * 1e6));
}
inline double toSeconds(Micros us) { return static_cast<double>(us) / 1e6; }

struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}

    Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    // Exact comparison of floats, so two points reached by different sums may differ in the last
    // bit; compare distance() with a tolerance where that matters.
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Vec2& o) const { return (*this - o).length(); }

    // Only declared here, because the type is still incomplete inside its own body; the constants
    // are defined outside the class.
    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;       // (0.5, 0.5)
    static const Vec2 ANCHOR_BOTTOM_LEFT;  // (0, 0)
};
using Point = Vec2;

struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    Size operator*(float s) const { return {width * s, height * s}; }
    Size operator/(float s) const { return {width / s, height / s}; }
    Size operator+(const Size& o) const { return {width + o.width, height + o.height}; }
    Size operator-(const Size& o) const { return {width - o.width, height - o.height}; }
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
    bool equals(const Size& o) const { return *this == o; }

    static const Size ZERO;
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2; }
    // The far edges are origin plus size. With a negative width the maximum lies below the
    // minimum, and containsPoint() then answers false for every point.
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges included, as a tap on a button's border counts.
    bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    bool intersectsRect(const Rect& r) const {
        // Two boxes are apart when one ends before the other begins on either axis. The tests are
        // strict, so touching edges count as meeting: x ranges 0..10 and 10..15 intersect.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Rect& o) const { return !(*this == o); }

    static const Rect ZERO;
};

// Declared ahead because Color3B has a constructor taking a Color4B, while Color4B in turn has one
// taking a Color3B. The body of the first follows once both types are complete.
struct Color4B;

struct Color3B {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;

    constexpr Color3B() = default;
    constexpr Color3B(std::uint8_t pr, std::uint8_t pg, std::uint8_t pb) : r(pr), g(pg), b(pb) {}
    // Drops the alpha, hence explicit: a colour does not lose its opacity through a silent
    // conversion.
    explicit Color3B(const Color4B& c);

    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE;
    static const Color3B BLACK;
    static const Color3B RED;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B YELLOW;
    static const Color3B ORANGE;  // (255, 127, 0)
    static const Color3B GRAY;
};

struct Color4B {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(std::uint8_t pr, std::uint8_t pg, std::uint8_t pb, std::uint8_t pa)
        : r(pr), g(pg), b(pb), a(pa) {}
    Color4B(const Color3B& c, std::uint8_t pa) : r(c.r), g(c.g), b(c.b), a(pa) {}

    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4B WHITE;
    static const Color4B BLACK;
    static const Color4B RED;
    static const Color4B GREEN;
    static const Color4B BLUE;
};

inline Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;

    Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // (this * o): first o, then this.
    AffineTransform operator*(const AffineTransform& o) const {
        // Order matters: translation(10, 0) * scaling(2, 2) scales first and takes (1, 1) to (12,
        // 2), while the factors swapped move first and give (22, 2).
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    AffineTransform inverse() const {
        float det = a * d - b * c;
        // A transform that flattens the plane, such as a scale of 0, has no inverse. The all-zero
        // result sends every point to (0, 0) and avoids a division by zero.
        if (det == 0) return AffineTransform{0, 0, 0, 0, 0, 0};
        float inv = 1.0f / det;
        // Undoes the translation as well as the linear part: for a scale of 2 with tx = 10, det is
        // 4, the new a is 0.5 and the new tx is -5, so 12 goes back to 1.
        return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    }
    // Axis-aligned box around the transformed rectangle.
    Rect applyToRect(const Rect& r) const;

    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Clockwise degrees, as screen rotations are given.
    static AffineTransform rotation(float degreesClockwise);

    static const AffineTransform IDENTITY;
};

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

}  // namespace eng
