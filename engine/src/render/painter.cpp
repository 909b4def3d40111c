// Painting drawing steps with Cairo.
#include "render/painter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "eng/log.h"

namespace eng::render {

// Draws a list of steps onto a surface through one Cairo context. paint clears the target to
// black, then draw sets each step's clips and matrix and passes it to the function for its kind.
// Pictures come from images_, which also supplies ready-scaled copies at window quality; text
// arrives already laid out in the step. The draw functions share the context's state, so those
// that change the clip, operator or matrix save and restore it, while draw sets the matrix afresh
// for each step.
Painter::Painter(cairo_surface_t* target, const cairo_matrix_t& base, Quality quality)
    : target_(target), base_(base), quality_(quality) {
    cr_ = cairo_create(target_);
    applyFontOptions(cr_);
}

Painter::~Painter() { cairo_destroy(cr_); }

// A Cairo context keeps its first error and ignores later drawing, so one check covers the calls
// before it.
bool Painter::ok() const { return cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

bool Painter::paint(const DrawList& steps) {
    if (ok()) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_paint(cr_);
    }
    for (const DrawStep& s : steps) {
        if (!ok()) break;
        draw(s);
    }
    if (!ok()) {
        log("render: drawing stopped: %s", cairo_status_to_string(cairo_status(cr_)));
        return false;
    }
    // Completes pending drawing so that the target's pixels can be read directly.
    cairo_surface_flush(target_);
    return true;
}

void Painter::draw(const DrawStep& step) {
    const bool clipped = !step.at.clips.empty();
    if (clipped) {
        cairo_save(cr_);
        // The clip areas are in design space, so they go through the base matrix, not the node's.
        // Each clip narrows the one before: 0 to 100 and then 50 to 200 leaves 50 to 100.
        cairo_set_matrix(cr_, &base_);
        for (const Rect& r : step.at.clips) {
            cairo_rectangle(cr_, r.getMinX(), r.getMinY(), r.size.width, r.size.height);
            cairo_clip(cr_);
        }
    }
    // Replaces the matrix instead of adding to it, since the placement already includes the base.
    cairo_set_matrix(cr_, &step.at.matrix);
    const double alpha = step.at.alpha;
    // Exactly one branch is compiled for each kind. A kind added to the variant without a line
    // here would still compile and draw nothing.
    std::visit(
        [&](const auto& what) {
            using T = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<T, ColourStep>) drawColour(what, alpha);
            if constexpr (std::is_same_v<T, SpriteStep>) drawSprite(what, alpha);
            if constexpr (std::is_same_v<T, BoxStep>) drawBox(what, alpha);
            if constexpr (std::is_same_v<T, TextStep>) drawText(what, alpha);
            if constexpr (std::is_same_v<T, ParticlesStep>) drawParticles(what, alpha);
        },
        step.what);
    if (clipped) cairo_restore(cr_);
}

void Painter::drawColour(const ColourStep& c, double alpha) {
    cairo_rectangle(cr_, 0, 0, c.size.width, c.size.height);
    cairo_set_source_rgba(cr_, c.colour.r / 255.0, c.colour.g / 255.0, c.colour.b / 255.0, alpha);
    cairo_fill(cr_);
}

// Answers whether the image is dealt with. On false nothing was drawn and the caller must draw it
// exactly, under the matrix it has already set up.
bool Painter::blitFromCopy(const std::string& path, const Color3B& tint, double rx, double ry, double rw,
                           double rh, bool pad, double alpha) {
    if (quality_ != Quality::Window) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    ScaledKey key{path, tint, rx, ry, rw, rh, m.xx, m.yx, m.xy, m.yy, pad};
    if (!std::isfinite(m.x0) || !std::isfinite(m.y0) || std::fabs(m.x0) > 1e6 || std::fabs(m.y0) > 1e6)
        return false;
    // Huge stretches are drawn exactly: a copy would cost more than it saves.
    const int w = key.width(), h = key.height();
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
    cairo_surface_t* copy = images_.scaled(key);
    if (!copy) return true;  // nothing to show, as the exact drawing would show nothing
    // The move is rounded apart from the copy's own offset: a move of 10.4 with left() at -3 puts
    // the copy at 7. A drift of less than a pixel thus reuses the same copy, and its pixels land
    // on whole pixels without resampling.
    const double left = std::round(m.x0) + key.left(), top = std::round(m.y0) + key.top();
    cairo_save(cr_);
    // The copy already holds the stretch and turn, so it is painted in plain picture pixels. Clips
    // set earlier still apply.
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, left, top, w, h);
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, copy, left, top);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
    return true;
}

void Painter::drawSprite(const SpriteStep& s, double alpha) {
    cairo_surface_t* img = images_.get(s.path, s.tint);
    if (!img) return;
    const Size& cs = s.content;
    const Rect& tr = s.textureRect;
    const double qw = tr.size.width, qh = tr.size.height;
    // Written as a negation so that NaN is turned away too.
    if (!(qw > 0) || !(qh > 0)) return;
    // The untrimmed frame, and the trimmed rectangle's place in it.
    double ow = qw, oh = qh, qx = 0, qy = 0;
    // Offsets are measured between centres. A 60 by 40 rectangle in a 100 by 80 original with
    // offset (5, -10) lands at qx = 20 + 5 = 25 and qy = 20 - 10 = 10.
    if (s.framed) {
        ow = s.original.width;
        oh = s.original.height;
        qx = (ow - qw) / 2 + s.offset.x;
        qy = (oh - qh) / 2 + s.offset.y;
    }
    if (!(ow > 0) || !(oh > 0) || !(cs.width > 0) || !(cs.height > 0)) return;

    cairo_save(cr_);
    // Cairo applies the latest call to points first, so x becomes -x and then width - x: the node
    // is mirrored within its own box.
    if (s.flipX) {
        cairo_translate(cr_, cs.width, 0);
        cairo_scale(cr_, -1, 1);
    }
    if (s.flipY) {
        cairo_translate(cr_, 0, cs.height);
        cairo_scale(cr_, 1, -1);
    }
    // A content size set apart from the image's stretches the image over it.
    cairo_scale(cr_, cs.width / ow, cs.height / oh);
    cairo_matrix_t m;
    double rx = tr.origin.x, ry = tr.origin.y, rw = qw, rh = qh;
    // Upright, the part's first row lands on qy + qh and its last edge on qy. Turned, sheet
    // columns become the frame's height and sheet rows its width.
    if (!s.rotated) {
        // Image pixels (y downwards) onto the frame rectangle (y upwards).
        cairo_matrix_init(&m, 1, 0, 0, -1, qx - tr.origin.x, qy + qh + tr.origin.y);
    } else {
        // The sheet holds the frame turned a quarter clockwise.
        cairo_matrix_init(&m, 0, 1, 1, 0, qx - tr.origin.y, qy - tr.origin.x);
        // The texture rectangle's size is the upright one: a 60 by 40 frame covers 40 by 60 pixels
        // of the sheet.
        std::swap(rw, rh);
    }
    cairo_transform(cr_, &m);
    // Padding repeats the border of the whole surface, so it suits only a part that covers all of
    // it.
    const bool whole =
        rx == 0 && ry == 0 && rw == cairo_image_surface_get_width(img) && rh == cairo_image_surface_get_height(img);
    if (!blitFromCopy(s.path, s.tint, rx, ry, rw, rh, whole, alpha)) {
        cairo_rectangle(cr_, rx, ry, rw, rh);
        cairo_clip(cr_);
        cairo_set_source_surface(cr_, img, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr_), whole ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_paint_with_alpha(cr_, alpha);
    }
    cairo_restore(cr_);
}

// A nine-slice: the image's corners keep their size, its edges stretch along, its middle
// both ways. Each corner is a third of the image's side, less where the box is smaller
// than two of them.
void Painter::drawBox(const BoxStep& b, double alpha) {
    cairo_surface_t* img = images_.get(b.path, Color3B::WHITE);
    if (!img) return;
    const int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
    if (iw <= 0 || ih <= 0) return;
    const Size& cs = b.content;
    const double capW = std::min(iw / 3.0, cs.width / 2.0), capH = std::min(ih / 3.0, cs.height / 2.0);
    const double srcX[4] = {0, iw / 3.0, iw - iw / 3.0, static_cast<double>(iw)};
    const double srcY[4] = {0, ih / 3.0, ih - ih / 3.0, static_cast<double>(ih)};
    const double dstX[4] = {0, capW, cs.width - capW, cs.width};
    const double dstY[4] = {0, capH, cs.height - capH, cs.height};
    cairo_save(cr_);
    // Rows from the top, as the image's.
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1, 0, 0, -1, 0, cs.height);
    cairo_transform(cr_, &m);
    // The pieces are added up in a group of the box's size: where two meet inside a
    // pixel their coverages sum to the whole, so no seam lets the screen behind show.
    cairo_rectangle(cr_, 0, 0, cs.width, cs.height);
    cairo_clip(cr_);
    cairo_push_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const double sw = srcX[col + 1] - srcX[col], sh = srcY[row + 1] - srcY[row];
            const double dw = dstX[col + 1] - dstX[col], dh = dstY[row + 1] - dstY[row];
            if (!(sw > 0) || !(sh > 0) || !(dw > 0) || !(dh > 0)) continue;
            cairo_save(cr_);
            cairo_rectangle(cr_, dstX[col], dstY[row], dw, dh);
            cairo_clip(cr_);
            cairo_translate(cr_, dstX[col], dstY[row]);
            cairo_scale(cr_, dw / sw, dh / sh);
            cairo_set_source_surface(cr_, img, -srcX[col], -srcY[row]);
            cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
            cairo_paint(cr_);
            cairo_restore(cr_);
        }
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

void Painter::drawText(const TextStep& t, double alpha) {
    if (!t.clipped) {
        drawTextLines(t, alpha);
        return;
    }
    // The clip is set under the node's matrix, so it turns and scales with the box.
    cairo_save(cr_);
    cairo_rectangle(cr_, 0, 0, t.box.width, t.box.height);
    cairo_clip(cr_);
    drawTextLines(t, alpha);
    cairo_restore(cr_);
}

// The lines in their frame (node space, y upwards), aligned within it: the shadow, the
// outline, then the text.
void Painter::drawTextLines(const TextStep& t, double alpha) {
    const TextLines& lines = *t.lines;
    double top = t.fy + t.fh;
    // For a frame 100 high and text 40 high, top drops by 30 and the text fills 30 to 70. Text
    // taller than the frame makes this negative and sticks out equally at both ends.
    if (t.v == TextVAlignment::CENTER) top -= (t.fh - lines.height()) / 2;
    if (t.v == TextVAlignment::BOTTOM) top = t.fy + lines.height();
    cairo_set_font_face(cr_, t.face);
    cairo_set_font_size(cr_, t.size);

    const auto pass = [&](double dx, double dy, const Color4B& c, bool outline) {
        // Node opacity and the colour's own alpha multiply; a pass that would be invisible is
        // skipped.
        const double a = alpha * c.a / 255.0;
        if (a <= 0) return;
        cairo_set_source_rgba(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0, a);
        for (std::size_t i = 0; i < lines.lines.size(); ++i) {
            // Skipped lines still count in i, so a blank line keeps its height.
            if (lines.lines[i].empty()) continue;
            double x = t.fx;
            if (t.h == TextHAlignment::CENTER) x += (t.fw - lines.widths[i]) / 2;
            if (t.h == TextHAlignment::RIGHT) x += t.fw - lines.widths[i];
            // Lines go down while y goes up: with top 70, ascent 12 and line height 16, the
            // baselines are 58, 42 and so on.
            const double baseline = top - lines.ascent - lines.lineHeight * static_cast<double>(i);
            cairo_save(cr_);
            cairo_translate(cr_, x + dx, baseline + dy);
            cairo_scale(cr_, 1, -1);  // glyphs are drawn y downwards
            cairo_move_to(cr_, 0, 0);
            if (outline) {
                cairo_text_path(cr_, lines.lines[i].c_str());
                // A stroke is centred on the glyph's edge, so half of it falls inside. Outline 2
                // needs width 4 to show 2 outside; the text pass afterwards covers the inner half.
                cairo_set_line_width(cr_, 2.0 * t.outline);
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
                cairo_stroke(cr_);
            } else {
                cairo_show_text(cr_, lines.lines[i].c_str());
            }
            cairo_restore(cr_);
        }
    };
    const bool outlined = t.outline > 0;
    if (t.shadow) {
        // The offset is in node space, so a positive height moves the shadow up. An outlined
        // shadow needs the second pass to fill the glyphs' insides.
        pass(t.shadowOffset.width, t.shadowOffset.height, t.shadowColour, outlined);
        if (outlined) pass(t.shadowOffset.width, t.shadowOffset.height, t.shadowColour, false);
    }
    if (outlined) pass(0, 0, t.outlineColour, true);
    pass(0, 0, t.colour, false);
}

// Each particle is the emitter's image stretched to the particle's size, tinted by its
// colour and drawn at its alpha, in the world or in the emitter's space as the emitter
// keeps them.
void Painter::drawParticles(const ParticlesStep& p, double alpha) {
    cairo_surface_t* plain = images_.get(p.path, Color3B::WHITE);
    if (!plain) return;
    const int iw = cairo_image_surface_get_width(plain), ih = cairo_image_surface_get_height(plain);
    // Both sizes are divisors below.
    if (iw <= 0 || ih <= 0) return;
    cairo_save(cr_);
    if (!p.follow) cairo_set_matrix(cr_, &base_);
    // Set inside the save, so additive blending does not leak into later steps.
    cairo_set_operator(cr_, p.additive ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER);
    for (const ParticlesStep::Dot& d : p.dots) {
        // Tints come in few steps, so many dots share one stored copy; a white one gets the plain
        // image.
        cairo_surface_t* img = images_.get(p.path, d.tint);
        if (!img) continue;
        cairo_save(cr_);
        // The position is the particle's centre: x 100 with size 20 covers 90 to 110. Width and
        // height both become d.size, whatever the image's proportions.
        cairo_translate(cr_, d.x - d.size / 2, d.y - d.size / 2);
        cairo_scale(cr_, d.size / iw, d.size / ih);
        cairo_matrix_t m;
        cairo_matrix_init(&m, 1, 0, 0, -1, 0, ih);  // image rows run downwards
        cairo_transform(cr_, &m);
        cairo_rectangle(cr_, 0, 0, iw, ih);
        cairo_clip(cr_);
        cairo_set_source_surface(cr_, img, 0, 0);
        // Emitter opacity times the particle's own: 0.5 and 0.4 give 0.2.
        cairo_paint_with_alpha(cr_, alpha * d.alpha);
        cairo_restore(cr_);
    }
    cairo_restore(cr_);
}

}  // namespace eng::render
