#include "placeholder_art.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace art {

struct Painter::Fonts {
    FT_Library library = nullptr;
    FT_Face words = nullptr;
    FT_Face icons = nullptr;
    ~Fonts() {
        if (words) FT_Done_Face(words);
        if (icons) FT_Done_Face(icons);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr double kPi = 3.14159265358979323846;

Rgb lighter(Rgb c, double t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t}; }
Rgb darker(Rgb c, double t) { return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t)}; }
const Rgb kWhite{1, 1, 1};
const Rgb kInk{0.13, 0.13, 0.16};
const Rgb kRed{0.86, 0.16, 0.14};
const Rgb kGreen{0.16, 0.62, 0.24};

void source(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The one look of every shape: lighter at the top, a highlight over its upper part, a
// dark outline. The current path is the shape; it is used up.
void shade(cairo_t* cr, double top, double bottom, Rgb c, double line) {
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(fill, 0, lighter(c, 0.35).r, lighter(c, 0.35).g, lighter(c, 0.35).b);
    cairo_pattern_add_color_stop_rgb(fill, 1, darker(c, 0.08).r, darker(c, 0.08).g, darker(c, 0.08).b);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, top, 0, top + (bottom - top) * 0.5);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
    cairo_set_source(cr, shine);
    cairo_paint(cr);
    cairo_pattern_destroy(shine);
    cairo_restore(cr);
    source(cr, darker(c, 0.5));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void roundBody(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c, double line) {
    roundRect(cr, x + line / 2, y + line / 2, w - line, h - line, r);
    shade(cr, y, y + h, c, line);
}

void discBody(cairo_t* cr, double cx, double cy, double radius, Rgb c, double line) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius - line / 2, 0, 2 * kPi);
    shade(cr, cy - radius, cy + radius, c, line);
}

// One UTF-8 text as code points (a broken sequence reads as "?").
std::vector<unsigned> codepoints(const std::string& text) {
    std::vector<unsigned> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back('?');
            ++i;
            continue;
        }
        unsigned cp = extra == 0 ? c : c & (0x3f >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(text[i + k]);
            ok = ok && (n >> 6) == 2;
            cp = (cp << 6) | (n & 0x3f);
        }
        out.push_back(ok ? cp : '?');
        i += ok ? extra + 1 : 1;
    }
    return out;
}

// Draws one glyph's coverage in the current source, its bitmap's top left at (x, y).
void maskGlyph(cairo_t* cr, const FT_Bitmap& bm, double x, double y) {
    if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    std::vector<unsigned char> data(static_cast<std::size_t>(stride) * h, 0);
    for (int row = 0; row < h; ++row)
        std::memcpy(&data[static_cast<std::size_t>(row) * stride], bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch,
                    static_cast<std::size_t>(w));
    cairo_surface_t* s = cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_mask_surface(cr, s, std::round(x), std::round(y));
    cairo_surface_destroy(s);
}

// A glyph of the icon font centred on (cx, cy), `px` pixels to the em.
void iconGlyph(cairo_t* cr, FT_Face face, unsigned cp, double cx, double cy, double px, Rgb c, double alpha = 1) {
    if (!face || px < 4) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(px)));
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) return;
    const FT_Bitmap& bm = face->glyph->bitmap;
    source(cr, c, alpha);
    maskGlyph(cr, bm, cx - bm.width / 2.0, cy - bm.rows / 2.0);
}

struct TextBlock {
    int px = 0;
    std::vector<std::vector<unsigned>> lines;
    std::vector<double> widths;
};

double advance(FT_Face face, unsigned cp) {
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0) return 0;
    return face->glyph->advance.x / 64.0;
}

// The words broken into lines of at most `w` pixels at the largest size, from `maxPx`
// down, whose lines (at most `maxLines`) fit `h`; px 0 when even the smallest does not.
TextBlock layOutText(FT_Face face, const std::string& text, double w, double h, int maxPx, int maxLines) {
    const std::vector<unsigned> all = codepoints(text);
    for (int px = maxPx; px >= 9; --px) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
        TextBlock b;
        b.px = px;
        std::vector<unsigned> line, word;
        double lineW = 0, wordW = 0;
        const double space = advance(face, ' ');
        bool fits = true;
        const auto endLine = [&] {
            b.lines.push_back(line);
            b.widths.push_back(lineW);
            line.clear();
            lineW = 0;
        };
        const auto endWord = [&] {
            if (word.empty()) return;
            if (!line.empty() && lineW + space + wordW > w) endLine();
            if (!line.empty()) {
                line.push_back(' ');
                lineW += space;
            }
            line.insert(line.end(), word.begin(), word.end());
            lineW += wordW;
            fits = fits && lineW <= w;
            word.clear();
            wordW = 0;
        };
        for (unsigned cp : all) {
            if (cp == ' ' || cp == '\n') {
                endWord();
                if (cp == '\n') endLine();
            } else {
                word.push_back(cp);
                wordW += advance(face, cp);
            }
        }
        endWord();
        if (!line.empty()) endLine();
        const int n = static_cast<int>(b.lines.size());
        if (fits && n <= maxLines && n * px * 1.18 <= h) return b;
    }
    return TextBlock{};
}

// The block centred on (cx, cy), lines centred, with a soft dark shadow when `shadow`.
void drawText(cairo_t* cr, FT_Face face, const TextBlock& b, double cx, double cy, Rgb c, bool shadow) {
    if (b.px == 0) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(b.px));
    const double lineH = b.px * 1.18;
    const double ascent = face->size->metrics.ascender / 64.0;
    const double descent = -face->size->metrics.descender / 64.0;
    const double top = cy - lineH * b.lines.size() / 2 + (lineH - ascent - descent) / 2;
    const double off = std::max(1.0, b.px / 14.0);
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        if (pass == 0)
            cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        else
            source(cr, c);
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            double pen = cx - b.widths[i] / 2 + (pass == 0 ? off : 0);
            const double base = top + lineH * i + ascent + (pass == 0 ? off : 0);
            for (unsigned cp : b.lines[i]) {
                if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
                const FT_GlyphSlot g = face->glyph;
                maskGlyph(cr, g->bitmap, std::round(pen) + g->bitmap_left, std::round(base) - g->bitmap_top);
                pen += g->advance.x / 64.0;
            }
        }
    }
}

void words(cairo_t* cr, FT_Face face, const std::string& text, double cx, double cy, double w, double h, int maxPx,
           int maxLines, Rgb c, bool shadow) {
    if (text.empty() || !face) return;
    drawText(cr, face, layOutText(face, text, w, h, maxPx, maxLines), cx, cy, c, shadow);
}

// A state mark over the middle of a `size` square around (cx, cy): a tick, a cross or
// a slash, each with a white edge so it reads on any colour.
void mark(cairo_t* cr, const std::string& kind, double cx, double cy, double size, Rgb tickColour) {
    if (kind.empty()) return;
    const double s = size / 2;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const auto path = [&] {
        cairo_new_path(cr);
        if (kind == "tick") {
            cairo_move_to(cr, cx - s * 0.55, cy + s * 0.02);
            cairo_line_to(cr, cx - s * 0.15, cy + s * 0.42);
            cairo_line_to(cr, cx + s * 0.6, cy - s * 0.4);
        } else if (kind == "cross") {
            cairo_move_to(cr, cx - s * 0.5, cy - s * 0.5);
            cairo_line_to(cr, cx + s * 0.5, cy + s * 0.5);
            cairo_move_to(cr, cx + s * 0.5, cy - s * 0.5);
            cairo_line_to(cr, cx - s * 0.5, cy + s * 0.5);
        } else {  // slash
            cairo_move_to(cr, cx - s * 0.75, cy - s * 0.75);
            cairo_line_to(cr, cx + s * 0.75, cy + s * 0.75);
        }
    };
    const double line = std::max(2.0, size * 0.12);
    path();
    source(cr, kWhite);
    cairo_set_line_width(cr, line + std::max(2.0, size * 0.07));
    cairo_stroke(cr);
    path();
    source(cr, kind == "tick" ? tickColour : kRed);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) out.push_back(part);
    return out;
}

// One picture being drawn: the surface's context, the look and what it is drawn with,
// and the measures every kind lays itself out by.
struct Canvas {
    Canvas(cairo_t* context, const Look& l, Rgb colour) : cr(context), look(l), c(colour) {}
    cairo_t* cr = nullptr;
    const Look& look;
    Rgb c;
    FT_Face wf = nullptr, icf = nullptr;
    std::vector<unsigned> glyphs;  // of the look's icons, in order
    unsigned arrow = 0;            // the help page's arrow glyph; 0 for none
    unsigned lock = 0;             // an empty slot's glyph; 0 for none
    int w = 0, h = 0;
    double side = 0, m = 0, line = 0, cx = 0, cy = 0;
    double progress = 1;
    unsigned glyph(std::size_t i) const { return i < glyphs.size() ? glyphs[i] : 0u; }
};

// The whole picture, square corners: a shading from the top and faint diagonal bands.
void paintBackground(const Canvas& v) {
    cairo_t* cr = v.cr;
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, v.h);
    const Rgb top = lighter(v.c, 0.3), bottom = darker(v.c, 0.15);
    cairo_pattern_add_color_stop_rgb(fill, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, fill);
    cairo_paint(cr);
    cairo_pattern_destroy(fill);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
    cairo_set_line_width(cr, 14);
    for (double x = -v.h; x < v.w; x += 56) {
        cairo_move_to(cr, x, v.h);
        cairo_line_to(cr, x + v.h, 0);
    }
    cairo_stroke(cr);
    if (v.look.kind == "background" && v.glyph(0))
        iconGlyph(cr, v.icf, v.glyph(0), v.cx, v.cy, v.side * 0.7, kWhite, 0.1);
    for (const auto& [x, y] : v.look.slots) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, v.h - y, 38, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        iconGlyph(cr, v.icf, v.lock, x, v.h - y, 40, kWhite, 0.45);
    }
}

void paintHelp(const Canvas& v) {
    cairo_t* cr = v.cr;
    // Title, then numbered steps with an arrow between each and the next, then the last
    // line (how to go on) at the foot.
    const std::vector<std::string> parts = split(v.look.words, '|');
    const double band = v.h * 0.13;
    words(cr, v.wf, parts.empty() ? "" : parts[0], v.cx, band * 0.6, v.w - 40, band, 44, 2, kWhite, true);
    const std::size_t steps = parts.size() > 2 ? parts.size() - 2 : 0;
    const double rowH = steps ? (v.h - band - v.h * 0.12) / steps : 0;
    for (std::size_t i = 0; i < steps; ++i) {
        const double top = band + rowH * i, cardH = rowH * 0.72;
        roundRect(cr, 20, top, v.w - 40, cardH, 18);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
        cairo_fill_preserve(cr);
        source(cr, darker(v.c, 0.5));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        const double r = std::min(cardH * 0.34, 34.0), ncx = 24 + r + 10, ncy = top + cardH / 2;
        discBody(cr, ncx, ncy, r, v.c, 2.5);
        if (v.glyph(i)) iconGlyph(cr, v.icf, v.glyph(i), ncx, ncy, r * 1.25, kWhite);
        const double textLeft = ncx + r + 12;
        words(cr, v.wf, parts[i + 1], (textLeft + v.w - 32) / 2, ncy, v.w - 32 - textLeft, cardH - 8, 28, 3, kInk,
              false);
        if (i + 1 < steps)
            iconGlyph(cr, v.icf, v.arrow, v.cx, top + cardH + (rowH - cardH) / 2, rowH - cardH + 10, kWhite);
    }
    const double foot = v.h - v.h * 0.06;
    words(cr, v.wf, parts.size() > 1 ? parts.back() : "", v.cx, foot, v.w - 40, v.h * 0.09, 30, 2, kWhite, true);
}

void paintPanel(const Canvas& v) {
    cairo_t* cr = v.cr;
    const double r = std::min(30.0, v.side * 0.1);
    roundBody(cr, v.m, v.m, v.w - 2 * v.m, v.h - 2 * v.m, r, v.c, v.line);
    const double band = v.look.words.empty() && !v.glyph(0) ? 0 : std::min(v.h * 0.2, 76.0);
    const double in = v.line * 2 + v.side * 0.035;
    roundRect(cr, v.m + in, v.m + in + band, v.w - 2 * (v.m + in), v.h - 2 * (v.m + in) - band, r * 0.6);
    source(cr, lighter(v.c, 0.86));
    cairo_fill_preserve(cr);
    source(cr, darker(v.c, 0.35), 0.5);
    cairo_set_line_width(cr, v.line * 0.6);
    cairo_stroke(cr);
    // A tall card also shows its glyph large, as an illustration, on its right, where
    // a popup's own texts (on the left) leave room.
    const double cardTop = v.m + in + band, cardH = v.h - 2 * (v.m + in) - band;
    if (v.glyph(0) && cardH >= 300)
        iconGlyph(cr, v.icf, v.glyph(0), v.w * 0.76, cardTop + cardH * 0.3, std::min(v.w * 0.34, cardH * 0.4), v.c, 0.8);
    if (band > 0) {
        const double bcy = v.m + in / 2 + band / 2;
        double left = v.m + in + 6;
        if (v.glyph(0)) {
            iconGlyph(cr, v.icf, v.glyph(0), left + band * 0.4, bcy, band * 0.7, kWhite);
            left += band * 0.8;
        }
        words(cr, v.wf, v.look.words, (left + v.w - v.m - in) / 2, bcy, v.w - v.m - in - left - 6, band - 8, 36, 1, kWhite,
              true);
    }
}

// A button, or a key of the board (its sign large, in the middle).
void paintButton(const Canvas& v) {
    cairo_t* cr = v.cr;
    roundBody(cr, v.m, v.m, v.w - 2 * v.m, v.h - 2 * v.m, v.look.kind == "key" ? v.side * 0.2 : v.h * 0.3, v.c, v.line);
    double left = v.m * 3;
    if (v.glyph(0) && v.look.words.empty()) {
        iconGlyph(cr, v.icf, v.glyph(0), v.cx, v.cy, (v.h - 2 * v.m) * 0.62, kWhite);
    } else if (v.glyph(0)) {
        const double r = (v.h - 2 * v.m) * 0.34, gcx = v.m + (v.h - 2 * v.m) * 0.5 + v.m;
        cairo_new_sub_path(cr);
        cairo_arc(cr, gcx, v.cy, r, 0, 2 * kPi);
        source(cr, darker(v.c, 0.3), 0.55);
        cairo_fill(cr);
        iconGlyph(cr, v.icf, v.glyph(0), gcx, v.cy, r * 1.5, kWhite);
        left = gcx + r + v.m;
    }
    const double right = v.w - v.m * 3;
    if (v.look.kind == "key")
        words(cr, v.wf, v.look.words, v.cx, v.cy, v.w * 0.8, v.h * 0.62, static_cast<int>(v.h * 0.5), 1, kWhite, true);
    else
        words(cr, v.wf, v.look.words, (left + right) / 2, v.cy, right - left, v.h * 0.62, static_cast<int>(v.h * 0.4), 2,
              kWhite, true);
    mark(cr, v.look.mark, v.cx, v.cy, v.side * 0.8, kGreen);
}

// A round icon, a marker (with a ring) or an achievement medal (its number on a ribbon).
void paintDisc(const Canvas& v) {
    cairo_t* cr = v.cr;
    const double r = v.side / 2 - v.m;
    discBody(cr, v.cx, v.cy, r, v.c, v.line);
    if (v.look.kind == "marker" || v.look.kind == "badge") {
        cairo_new_sub_path(cr);
        cairo_arc(cr, v.cx, v.cy, r * 0.8, 0, 2 * kPi);
        source(cr, v.look.kind == "badge" ? lighter(v.c, 0.6) : kWhite, 0.85);
        cairo_set_line_width(cr, std::max(1.5, r * 0.07));
        cairo_stroke(cr);
    }
    if (v.look.kind == "badge" && !v.look.words.empty()) {
        if (v.glyph(0)) iconGlyph(cr, v.icf, v.glyph(0), v.cx, v.cy - r * 0.24, r * 0.9, kWhite);
        // The number on a dark ribbon across the lower part, so it reads on the medal.
        const double rh = r * 0.46;
        roundRect(cr, v.cx - r * 0.92, v.cy + r * 0.2, r * 1.84, rh, rh * 0.3);
        source(cr, darker(v.c, 0.45), 0.9);
        cairo_fill(cr);
        words(cr, v.wf, v.look.words, v.cx, v.cy + r * 0.2 + rh / 2, r * 1.7, rh - 2, static_cast<int>(rh * 0.85), 1,
              kWhite, false);
    } else {
        if (v.glyph(0)) iconGlyph(cr, v.icf, v.glyph(0), v.cx, v.cy, r * (v.look.kind == "marker" ? 1.05 : 1.25), kWhite);
        words(cr, v.wf, v.look.words, v.cx, v.cy, r * 1.3, r * 1.2, static_cast<int>(r * 0.9), 1, kWhite, true);
    }
    mark(cr, v.look.mark, v.cx, v.cy, r * 1.5, kGreen);
}

void paintSwitch(const Canvas& v) {
    cairo_t* cr = v.cr;
    const double s = v.side - 2 * v.m, x = v.cx - s / 2, y = v.cy - s / 2;
    if (v.look.mark == "tick") {
        roundBody(cr, x, y, s, s, s * 0.22, v.c, v.line);
        mark(cr, "tick", v.cx, v.cy, s * 0.85, kWhite);
    } else {
        // Empty: a pale box, sunk in (a shadow along its top), nothing inside.
        roundRect(cr, x + v.line / 2, y + v.line / 2, s - v.line, s - v.line, s * 0.22);
        source(cr, Rgb{0.93, 0.93, 0.93});
        cairo_fill_preserve(cr);
        source(cr, Rgb{0.45, 0.45, 0.47});
        cairo_set_line_width(cr, v.line);
        cairo_stroke(cr);
        cairo_move_to(cr, x + s * 0.22, y + v.line * 1.8);
        cairo_line_to(cr, x + s * 0.78, y + v.line * 1.8);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.15);
        cairo_set_line_width(cr, v.line);
        cairo_stroke(cr);
    }
}

void paintTag(const Canvas& v) {
    cairo_t* cr = v.cr;
    roundRect(cr, v.m + v.line / 2, v.m + v.line / 2, v.w - 2 * v.m - v.line, v.h - 2 * v.m - v.line, (v.h - 2 * v.m) / 2);
    source(cr, lighter(v.c, 0.8));
    cairo_fill_preserve(cr);
    source(cr, darker(v.c, 0.35));
    cairo_set_line_width(cr, v.line);
    cairo_stroke(cr);
    // A state mark stands at the left end, the words on the rest.
    const double markW = v.look.mark.empty() ? 0 : v.h;
    words(cr, v.wf, v.look.words, v.cx + markW / 2, v.cy, v.w - v.h - markW, v.h * 0.7, static_cast<int>(v.h * 0.55), 1,
          darker(v.c, 0.65), false);
    mark(cr, v.look.mark, v.m + v.h * 0.55, v.cy, v.h * 0.9, darker(v.c, 0.3));
}

void paintPicture(const Canvas& v) {
    cairo_t* cr = v.cr;
    // A card: its glyph large in the upper half, its words on a pale field below.
    const double r = std::min(30.0, v.side * 0.1);
    roundBody(cr, v.m, v.m, v.w - 2 * v.m, v.h - 2 * v.m, r, v.c, v.line);
    // The field reaches close to the card's edge: an alert's message runs over it from
    // near the picture's left.
    const double in = v.line + 3;
    const double fieldTop = v.look.words.empty() ? v.h * 0.58 : v.h * 0.5;
    roundRect(cr, v.m + in, fieldTop, v.w - 2 * (v.m + in), v.h - v.m - in - fieldTop, r * 0.6);
    source(cr, lighter(v.c, 0.88));
    cairo_fill(cr);
    const double gcy = (v.m + in + fieldTop) / 2;
    const double gr = std::min((fieldTop - v.m - in) * 0.42, v.w * 0.3);
    cairo_new_sub_path(cr);
    cairo_arc(cr, v.cx, gcy, gr, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_fill(cr);
    if (v.glyph(0)) iconGlyph(cr, v.icf, v.glyph(0), v.cx, gcy, gr * 1.5, kWhite);
    mark(cr, v.look.mark, v.cx + gr * 0.75, gcy + gr * 0.6, gr * 0.8, kGreen);
    const double fh = v.h - v.m - in - fieldTop;
    words(cr, v.wf, v.look.words, v.cx, fieldTop + fh / 2, v.w - 2 * (v.m + in) - 16, fh - 12, std::min(48, int(fh * 0.42)),
          4, darker(v.c, 0.7), false);
}

// A ring of dots, the lit one moving on with the frame's place in its sheet.
void paintSpinner(const Canvas& v) {
    cairo_t* cr = v.cr;
    const int dots = 8;
    const int lit = static_cast<int>(std::lround(v.progress * (dots * 2 - 1))) % dots;
    for (int i = 0; i < dots; ++i) {
        const double a = 2 * kPi * i / dots - kPi / 2;
        const double dx = v.cx + std::cos(a) * v.side * 0.34, dy = v.cy + std::sin(a) * v.side * 0.34;
        const double dist = (lit - i + dots) % dots;
        discBody(cr, dx, dy, v.side * 0.08, i == lit ? v.c : lighter(v.c, 0.5 + dist * 0.05), v.line * 0.5);
    }
    if (v.glyph(0)) iconGlyph(cr, v.icf, v.glyph(0), v.cx, v.cy, v.side * 0.32, v.c);
}

// What draws each kind; null for a kind there is none of.
using PaintKind = void (*)(const Canvas&);
PaintKind painterOf(const std::string& kind) {
    static const std::map<std::string, PaintKind> kPainters = {
        {"background", paintBackground}, {"help", paintHelp},       {"panel", paintPanel},
        {"button", paintButton},         {"key", paintButton},       {"icon", paintDisc},
        {"marker", paintDisc},           {"badge", paintDisc},       {"switch", paintSwitch},
        {"tag", paintTag},               {"picture", paintPicture},  {"spinner", paintSpinner},
    };
    const auto p = kPainters.find(kind);
    return p == kPainters.end() ? nullptr : p->second;
}

}  // namespace

Painter::Painter() : fonts_(std::make_unique<Fonts>()) {
    if (FT_Init_FreeType(&fonts_->library) != 0) fonts_->library = nullptr;
}

Painter::~Painter() = default;

static bool openFace(FT_Library lib, const std::string& path, FT_Face& face, std::string& why) {
    if (face) FT_Done_Face(face);
    face = nullptr;
    if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        face = nullptr;
        why = "cannot read the font " + path;
        return false;
    }
    return true;
}

bool Painter::setWordsFont(const std::string& path, std::string& why) {
    return openFace(fonts_->library, path, fonts_->words, why);
}

bool Painter::setIconFont(const std::string& path, std::string& why) {
    return openFace(fonts_->library, path, fonts_->icons, why);
}

bool Painter::check(const Look& look, std::string& why) const {
    if (!painterOf(look.kind)) {
        why = "unknown look \"" + look.kind + "\"";
        return false;
    }
    if (!palette_.count(look.colour)) {
        why = "colour \"" + look.colour + "\" is not in the palette";
        return false;
    }
    for (const std::string& icon : split(look.icon, ',')) {
        const auto g = glyphs_.find(icon);
        if (g == glyphs_.end()) {
            why = "icon \"" + icon + "\" is not in the glyph table";
            return false;
        }
        if (!fonts_->icons || FT_Get_Char_Index(fonts_->icons, g->second) == 0) {
            why = "the icon font has no glyph for \"" + icon + "\"";
            return false;
        }
    }
    if (look.kind == "help" && !glyphs_.count("arrow_downward")) {
        why = "the help page's arrows need the glyph \"arrow_downward\"";
        return false;
    }
    if (!look.slots.empty() && (look.kind != "background" || !glyphs_.count("lock"))) {
        why = "slots are a background's, drawn with the glyph \"lock\"";
        return false;
    }
    if (!look.words.empty() && !fonts_->words) {
        why = "words without a words font";
        return false;
    }
    if (!look.mark.empty() && look.mark != "tick" && look.mark != "cross" && look.mark != "slash") {
        why = "unknown mark \"" + look.mark + "\"";
        return false;
    }
    return true;
}

std::vector<unsigned char> Painter::draw(const Look& look, int w, int h, int channels, double progress) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    Canvas v{cairo_create(surface), look, palette_.at(look.colour)};
    v.wf = fonts_->words;
    v.icf = fonts_->icons;
    for (const std::string& icon : split(look.icon, ',')) v.glyphs.push_back(glyphs_.at(icon));
    const auto arrow = glyphs_.find("arrow_downward");
    v.arrow = arrow == glyphs_.end() ? 0 : arrow->second;
    const auto lock = glyphs_.find("lock");
    v.lock = lock == glyphs_.end() ? 0 : lock->second;
    v.w = w;
    v.h = h;
    v.side = std::min(w, h);
    v.m = std::max(1.0, std::round(v.side * 0.04));
    v.line = std::clamp(v.side / 26, 1.5, 4.0);
    v.cx = w / 2.0;
    v.cy = h / 2.0;
    v.progress = progress;
    if (look.kind == "help") paintBackground(v);
    painterOf(look.kind)(v);
    cairo_destroy(v.cr);
    cairo_surface_flush(surface);

    // Cairo keeps premultiplied native-order words; the image writers want RGB(A) bytes.
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * channels);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t argb;
            std::memcpy(&argb, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
            const unsigned a = argb >> 24;
            unsigned rgb[3] = {(argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff};
            unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * channels];
            for (int i = 0; i < 3; ++i) {
                if (channels == 4)
                    p[i] = static_cast<unsigned char>(a ? std::min(255u, (rgb[i] * 255 + a / 2) / a) : 0);
                else  // over white
                    p[i] = static_cast<unsigned char>(std::min(255u, rgb[i] + (255 - a)));
            }
            if (channels == 4) p[3] = static_cast<unsigned char>(a);
        }
    cairo_surface_destroy(surface);
    return px;
}

}  // namespace art
