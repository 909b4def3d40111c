#pragma once
// Drawing a list of steps onto a picture with Cairo.
#include <cairo.h>

#include "render/images.h"
#include "render/ops.h"

namespace eng::render {

enum class Quality {
    // Every step exactly as a screenshot draws it.
    Exact,
    // As Exact, but an image lands on whole pixels, from a copy kept as the picture shows
    // it (stretched and turned).
    Window,
};

class Painter {
public:
    // Draws onto `target` (an image surface the caller keeps), whose pixels show the
    // design space through `base`.
    Painter(cairo_surface_t* target, const cairo_matrix_t& base, Quality quality);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Paints the picture black, then the steps in order. False (logged) when Cairo
    // stopped drawing.
    bool paint(const DrawList& steps);

private:
    bool ok() const;
    void draw(const DrawStep& step);
    void drawColour(const ColourStep& c, double alpha);
    void drawSprite(const SpriteStep& s, double alpha);
    void drawBox(const BoxStep& b, double alpha);
    void drawText(const TextStep& t, double alpha);
    void drawTextLines(const TextStep& t, double alpha);
    void drawParticles(const ParticlesStep& p, double alpha);
    // In Window quality, the part (rx, ry, rw, rh) of an image painted through the current
    // matrix from a copy kept as the matrix shows it, moved to whole pixels; false when it
    // is not drawn so (then the caller paints it exactly).
    bool blitFromCopy(const std::string& path, const Color3B& tint, double rx, double ry, double rw, double rh,
                     bool pad, double alpha);

    cairo_surface_t* target_;
    cairo_t* cr_ = nullptr;
    cairo_matrix_t base_;
    Quality quality_;
    Images images_;
};

}  // namespace eng::render
