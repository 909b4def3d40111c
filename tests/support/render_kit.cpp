/*
 * Turns a drawn scene into pixels that can be queried in design coordinates. Rendering goes
 * through a PNG file: the engine writes it, cairo reads it back, and the result is a Shot holding
 * straight RGBA bytes plus the scale between pixels and design points. The box and count queries
 * share one pixel walk and one colour comparison. Picture rows run downwards while design y runs
 * upwards, so each conversion between the two flips the vertical axis.
 */
#include "support/render_kit.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "eng/director.h"
#include "eng/render.h"
#include "eng/scene.h"

namespace testkit {

namespace {

// Falls back to 480 when the director has no design size yet, which keeps the scale computed from
// it finite.
float designWidth() {
    const float w = eng::Director::instance().getDesignResolutionSize().width;
    return w > 0 ? w : 480;
}

float designHeight() {
    const float h = eng::Director::instance().getDesignResolutionSize().height;
    return h > 0 ? h : 800;
}

}  // namespace

eng::Color4B Shot::pixel(int px, int py) const {
    if (px < 0 || py < 0 || px >= width || py >= height) return eng::Color4B(0, 0, 0, 0);
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(py) * width + px) * 4];
    return eng::Color4B(p[0], p[1], p[2], p[3]);
}

eng::Color4B Shot::at(float x, float y) const {
    const int px = static_cast<int>(std::floor(x * scaleX));
    // At scale 1 and height 800, y = 0 gives row 799 and y = 799.5 gives row 0. A y of 800 gives
    // row -1, which pixel() answers with transparent black.
    const int py = height - 1 - static_cast<int>(std::floor(y * scaleY));
    return pixel(px, py);
}

template <class Fn>
void Shot::forEachIn(const eng::Rect& area, Fn&& fn) const {
    int x0 = 0, x1 = width, y0 = 0, y1 = height;  // pixel rows from the top
    // An area without width or height selects the whole picture, which is how the default
    // Rect::ZERO works.
    if (area.size.width > 0 && area.size.height > 0) {
        x0 = std::max(0, static_cast<int>(std::floor(area.getMinX() * scaleX)));
        x1 = std::min(width, static_cast<int>(std::ceil(area.getMaxX() * scaleX)));
        // The top design edge gives the first row: at scale 1 and height 800, y from 100 to 200
        // becomes rows 600 up to but excluding 700. Rounding outwards takes in pixels the area
        // covers only partly, and clamping leaves an empty loop for an area outside the picture.
        y0 = std::max(0, height - static_cast<int>(std::ceil(area.getMaxY() * scaleY)));
        y1 = std::min(height, height - static_cast<int>(std::floor(area.getMinY() * scaleY)));
    }
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) fn(px, py, pixel(px, py));
}

namespace {

// Grows a box of pixel places and turns it into design space.
struct PixelBox {
    // The limits start inverted so that the first pixel added sets all four; a maxX still at -1
    // means nothing was added.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    void add(int x, int y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    eng::Rect design(const Shot& s) const {
        if (maxX < 0) return eng::Rect::ZERO;
        // A pixel covers a full cell, so the far edges lie one past the last pixel. Rows 600 to
        // 699 of an 800-row picture at scale 1 give bottom 100 and top 200.
        const float left = minX / s.scaleX, right = (maxX + 1) / s.scaleX;
        const float bottom = (s.height - 1 - maxY) / s.scaleY, top = (s.height - minY) / s.scaleY;
        return eng::Rect(left, bottom, right - left, top - bottom);
    }
};

bool differs(const eng::Color4B& seen, const eng::Color3B& c, int tolerance) { return !near(seen, c, tolerance); }

}  // namespace

eng::Rect Shot::boxOf(const eng::Color3B& colour, int tolerance, const eng::Rect& area) const {
    PixelBox b;
    forEachIn(area, [&](int x, int y, const eng::Color4B& c) {
        if (near(c, colour, tolerance)) b.add(x, y);
    });
    return b.design(*this);
}

std::size_t Shot::count(const eng::Color3B& colour, int tolerance, const eng::Rect& area) const {
    std::size_t n = 0;
    forEachIn(area, [&](int, int, const eng::Color4B& c) {
        if (near(c, colour, tolerance)) ++n;
    });
    return n;
}

eng::Rect Shot::boxOfAllBut(const eng::Color3B& background, int tolerance, const eng::Rect& area) const {
    PixelBox b;
    forEachIn(area, [&](int x, int y, const eng::Color4B& c) {
        if (differs(c, background, tolerance)) b.add(x, y);
    });
    return b.design(*this);
}

// Alpha plays no part, so a fully transparent pixel, which readPng stores as zeros, counts as
// black.
bool near(const eng::Color4B& seen, const eng::Color3B& expected, int tolerance) {
    return std::abs(seen.r - expected.r) <= tolerance && std::abs(seen.g - expected.g) <= tolerance &&
           std::abs(seen.b - expected.b) <= tolerance;
}

Shot readPng(const std::string& path, float dw, float dh) {
    Shot shot;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through the status of a surface object, not a null pointer, so
    // that object is destroyed on this path too.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return shot;
    }
    // Draw whatever format the file had onto ARGB32 to read it one way.
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the bytes are read directly.
    cairo_surface_flush(argb);
    shot.width = w;
    shot.height = h;
    shot.scaleX = dw > 0 ? w / dw : 1;
    shot.scaleY = dh > 0 ? h / dh : 1;
    shot.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    // Rows are stepped by cairo's stride, which may be wider than the pixels need.
    const int stride = cairo_image_surface_get_stride(argb);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            // ARGB32 stores colours multiplied by alpha: red 64 at alpha 128 comes back as 64 *
            // 255 / 128 = 127. Alpha 0 gives 0 and avoids a division by zero.
            const unsigned a = p >> 24;
            // Undo the premultiplication.
            const auto un = [a](unsigned v) { return static_cast<std::uint8_t>(a ? std::min(255u, v * 255 / a) : 0); };
            std::uint8_t* d = &shot.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // Channels are shifted out of the whole 32-bit word, so the result does not depend on
            // the machine's byte order.
            d[0] = un((p >> 16) & 255);
            d[1] = un((p >> 8) & 255);
            d[2] = un(p & 255);
            d[3] = static_cast<std::uint8_t>(a);
        }
    }
    cairo_surface_destroy(argb);
    cairo_surface_destroy(s);
    return shot;
}

Shot renderNode(eng::Node* root, const std::string& path, int width, int height) {
    if (!eng::renderToPng(root, path, width, height)) return Shot();
    // The scale comes from the design size and the picture's real size, so a 960-pixel-wide render
    // of a 480-wide design gives scaleX 2 and the same query coordinates still work.
    return readPng(path, designWidth(), designHeight());
}

Shot renderScreen(const std::string& path, int width, int height) {
    return renderNode(eng::Director::instance().getRunningScene(), path, width, height);
}

bool writeSolidPng(const std::string& path, int width, int height, const eng::Color4B& colour, int split,
                   const eng::Color4B& right) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    // With the source operator the second fill replaces the first, alpha included; blending would
    // mix a translucent right colour with the one beneath.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const auto fill = [cr](const eng::Color4B& c, double x, double w, double h) {
        cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
        cairo_rectangle(cr, x, 0, w, h);
        cairo_fill(cr);
    };
    fill(colour, 0, width, height);
    // A width of 100 with split 30 repaints columns 30 to 99. A split of zero or less, or at or
    // past the width, leaves one colour.
    if (split > 0 && split < width) fill(right, split, width - split, height);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace testkit
