// Offscreen drawing with Cairo: the node tree in draw order onto an image surface, text
// through FreeType from the label's font file.
#include "eng/render.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/file_utils.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/scroll_area.h"
#include "eng/log.h"
#include "eng/main_queue.h"
#include "eng/node.h"
#include "eng/particle_system.h"
#include "eng/ref.h"
#include "eng/scene.h"
#include "eng/sprite.h"

namespace eng {

namespace {

// Larger pictures are refused rather than allocated.
constexpr int kMaxSide = 8192;
constexpr const char* kFallbackFont = "fonts/RobotoCondensed-Regular.ttf";
// Particles this far from the origin (or this large) are off any picture.
constexpr float kFarAway = 1e6f;

// ---------------------------------------------------------------- fonts

// One font face per font file for the whole run. Cairo may keep a face in its own caches
// after we let go of it, and the face frees its FreeType face then, so the FreeType
// library has to outlive every face: both are kept until the process ends.
class FontFaces {
public:
    static FontFaces& instance() {
        static FontFaces* faces = new FontFaces();
        return *faces;
    }

    // nullptr when the file cannot be read as a font (remembered, logged once).
    cairo_font_face_t* forFile(const std::string& path) {
        auto it = faces_.find(path);
        if (it != faces_.end()) return it->second;
        cairo_font_face_t* face = load(path);
        faces_[path] = face;
        return face;
    }

    // A face of the system's font configuration, for when no font file can be found.
    cairo_font_face_t* fallback() {
        if (!toy_) toy_ = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        return toy_;
    }

private:
    FontFaces() = default;

    cairo_font_face_t* load(const std::string& path) {
        if (!library_ && FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            log("render: FreeType could not start; texts use the system font");
            return nullptr;
        }
        FT_Face ft = nullptr;
        if (FT_New_Face(library_, path.c_str(), 0, &ft) != 0) {
            log("render: cannot read the font %s", path.c_str());
            return nullptr;
        }
        cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
        static const cairo_user_data_key_t kFtFace{};
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
            cairo_font_face_set_user_data(face, &kFtFace, ft, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); }) !=
                CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            FT_Done_Face(ft);
            log("render: cannot use the font %s", path.c_str());
            return nullptr;
        }
        return face;
    }

    FT_Library library_ = nullptr;
    std::map<std::string, cairo_font_face_t*> faces_;
    cairo_font_face_t* toy_ = nullptr;
};

bool endsWithNoCase(const std::string& s, const char* suffix) {
    const std::size_t n = std::char_traits<char>::length(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char a = s[s.size() - n + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

bool isFontFile(const std::string& name) {
    return endsWithNoCase(name, ".ttf") || endsWithNoCase(name, ".otf") || endsWithNoCase(name, ".ttc");
}

// The font file of a label or box: its own file, the named file through the search
// order, else the game's font.
cairo_font_face_t* faceFor(const std::string& fontPath, const std::string& fontName) {
    FontFaces& faces = FontFaces::instance();
    FileUtils& files = FileUtils::instance();
    std::vector<std::string> candidates;
    if (!fontPath.empty()) candidates.push_back(fontPath);
    if (isFontFile(fontName)) {
        candidates.push_back(files.fullPathForFilename(fontName));
        candidates.push_back(files.fullPathForFilename(std::string("fonts/") + fontName));
    }
    candidates.push_back(files.fullPathForFilename(kFallbackFont));
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        if (cairo_font_face_t* f = faces.forFile(c)) return f;
    }
    return faces.fallback();
}

// ---------------------------------------------------------------- text

// Cairo refuses text that is not UTF-8 (and stops drawing): stray bytes become '?'.
std::string validUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        if (ok && len > 1) {
            // No overlong forms, surrogates or values past U+10FFFF.
            std::uint32_t cp = c & (0x7f >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
            static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
        }
        if (ok && len == 1 && c == 0) ok = false;
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

// Byte length of the UTF-8 character at s[i] (the text is valid UTF-8).
std::size_t charLength(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
}

struct TextLines {
    std::vector<std::string> lines;
    std::vector<double> widths;
    double ascent = 0;
    double lineHeight = 0;
    double width = 0;
    double height() const { return lineHeight * static_cast<double>(lines.size()); }
};

// Measures and breaks text with one font at one size, in design points.
class TextMeasure {
public:
    TextMeasure(cairo_t* cr, cairo_font_face_t* face, double size) : cr_(cr) {
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_font_face(cr_, face);
        cairo_set_font_size(cr_, size);
        cairo_font_extents_t fe;
        cairo_font_extents(cr_, &fe);
        ascent_ = fe.ascent;
        lineHeight_ = fe.height > 0 ? fe.height : size;
    }
    ~TextMeasure() { cairo_restore(cr_); }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    double width(const std::string& text) {
        if (text.empty()) return 0;
        cairo_text_extents_t te;
        cairo_text_extents(cr_, text.c_str(), &te);
        return te.x_advance;
    }

    // Lines of `text` (valid UTF-8): broken at line feeds, and where maxWidth > 0, at the
    // last space that keeps a line within it; a word wider than a line is broken between
    // characters.
    TextLines layout(const std::string& text, double maxWidth) {
        TextLines out;
        out.ascent = ascent_;
        out.lineHeight = lineHeight_;
        std::size_t start = 0;
        while (true) {
            std::size_t nl = text.find('\n', start);
            std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!para.empty() && para.back() == '\r') para.pop_back();
            if (maxWidth > 0) {
                wrap(para, maxWidth, out.lines);
            } else {
                out.lines.push_back(para);
            }
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        for (const std::string& l : out.lines) {
            out.widths.push_back(width(l));
            out.width = std::max(out.width, out.widths.back());
        }
        return out;
    }

private:
    void wrap(const std::string& para, double maxWidth, std::vector<std::string>& lines) {
        std::string line;
        std::size_t i = 0;
        bool any = false;
        while (i <= para.size()) {
            std::size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string tried = line.empty() ? word : line + " " + word;
            if (line.empty() || width(tried) <= maxWidth) {
                line = tried;
            } else {
                lines.push_back(line);
                any = true;
                line = word;
            }
            // A word that fills more than a line on its own is cut between characters.
            while (width(line) > maxWidth && charCount(line) > 1) {
                std::size_t cut = 0;
                std::size_t next = charLength(line, 0);
                while (next < line.size() && width(line.substr(0, next + charLength(line, next))) <= maxWidth) {
                    next += charLength(line, next);
                }
                cut = next;
                lines.push_back(line.substr(0, cut));
                any = true;
                line = line.substr(cut);
            }
            if (sp == std::string::npos) break;
            i = sp + 1;
        }
        if (!line.empty() || !any) lines.push_back(line);
    }

    static std::size_t charCount(const std::string& s) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) ++n;
        return n;
    }

    cairo_t* cr_;
    double ascent_ = 0;
    double lineHeight_ = 0;
};

// ---------------------------------------------------------------- images

struct SurfaceRef {
    cairo_surface_t* s = nullptr;
    explicit SurfaceRef(cairo_surface_t* p = nullptr) : s(p) {}
    ~SurfaceRef() {
        if (s) cairo_surface_destroy(s);
    }
    SurfaceRef(SurfaceRef&& o) noexcept : s(std::exchange(o.s, nullptr)) {}
    SurfaceRef& operator=(SurfaceRef&& o) noexcept {
        std::swap(s, o.s);
        return *this;
    }
};

cairo_surface_t* decodeWithStb(const std::string& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) return nullptr;
    cairo_surface_t* s = nullptr;
    if (w > 0 && h > 0 && w <= 32767 && h <= 32767) {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            s = nullptr;
        }
    }
    if (s) {
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            const unsigned char* src = px + static_cast<std::size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                const unsigned a = src[x * 4 + 3];
                const unsigned r = src[x * 4] * a / 255, g = src[x * 4 + 1] * a / 255, b = src[x * 4 + 2] * a / 255;
                row[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        cairo_surface_mark_dirty(s);
    }
    stbi_image_free(px);
    return s;
}

cairo_surface_t* decode(const std::string& path) {
    if (endsWithNoCase(path, ".png")) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
        cairo_surface_destroy(s);
    }
    return decodeWithStb(path);
}

// A copy of an image with every pixel multiplied by a colour (premultiplied data, so the
// same factor applies to alpha-weighted channels).
cairo_surface_t* tinted(cairo_surface_t* src, const Color3B& c) {
    const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t r = ((p >> 16) & 255) * c.r / 255, g = ((p >> 8) & 255) * c.g / 255,
                                b = (p & 255) * c.b / 255;
            row[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// ---------------------------------------------------------------- the drawing

class Painter {
public:
    Painter(int width, int height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {
        if (cairo_surface_status(surface_.s) != CAIRO_STATUS_SUCCESS) return;
        cr_ = cairo_create(surface_.s);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr_, fo);
        cairo_font_options_destroy(fo);
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_paint(cr_);

        Size design = Director::instance().getDesignResolutionSize();
        if (!(design.width > 0) || !(design.height > 0)) design = Size(480, 800);
        // Design space, y upwards, onto pixels, y downwards.
        cairo_matrix_init(&base_, width / design.width, 0, 0, -height / design.height, 0, height);
    }
    ~Painter() {
        if (cr_) cairo_destroy(cr_);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    bool ok() const { return cr_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }
    cairo_surface_t* surface() const { return surface_.s; }

    bool paint(Node* root) {
        root->visitInDrawOrder([this](Node* n) {
            if (ok()) draw(n);
        });
        if (!ok()) {
            log("render: drawing stopped: %s", cr_ ? cairo_status_to_string(cairo_status(cr_)) : "no surface");
            return false;
        }
        cairo_surface_flush(surface_.s);
        return true;
    }

private:
    void draw(Node* n) {
        if (!n->isVisibleInTree()) return;
        const double alpha = n->effectiveOpacity() / 255.0;
        if (alpha <= 0) return;
        // A list or a scroll view shows what it holds only inside its own area, as the
        // screen does.
        bool clipped = false;
        for (Node* p = n->getParent(); p; p = p->getParent()) {
            if (auto* area = dynamic_cast<ScrollArea*>(p)) {
                const Rect r = area->getViewRect();
                if (!clipped) {
                    cairo_save(cr_);
                    cairo_set_matrix(cr_, &base_);
                    clipped = true;
                }
                cairo_rectangle(cr_, r.getMinX(), r.getMinY(), r.size.width, r.size.height);
                cairo_clip(cr_);
            }
        }
        drawPlaced(n, alpha);
        if (clipped) cairo_restore(cr_);
    }

    void drawPlaced(Node* n, double alpha) {
        if (!placeNode(n)) return;
        if (auto* lc = dynamic_cast<LayerColor*>(n)) {
            drawColour(lc, alpha);
        } else if (auto* s = dynamic_cast<Sprite*>(n)) {
            drawSprite(s, alpha);
        } else if (auto* l = dynamic_cast<Label*>(n)) {
            drawLabel(l, alpha);
        } else if (auto* e = dynamic_cast<EditBox*>(n)) {
            drawEditBox(e, alpha);
        } else if (auto* pe = dynamic_cast<ParticleEmitter*>(n)) {
            drawParticles(pe, alpha);
        }
    }

    // Sets the context's matrix to the node's space (points, y upwards). False when the
    // node is squashed flat or placed at no finite place: it shows nothing.
    bool placeNode(Node* n) {
        const AffineTransform t = n->getNodeToWorldTransform();
        const double det = static_cast<double>(t.a) * t.d - static_cast<double>(t.b) * t.c;
        if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(t.tx) || !std::isfinite(t.ty)) return false;
        cairo_matrix_t node, full;
        cairo_matrix_init(&node, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_matrix_multiply(&full, &node, &base_);
        cairo_set_matrix(cr_, &full);
        return true;
    }

    cairo_surface_t* image(const std::string& path, const Color3B& colour) {
        auto it = images_.find(path);
        if (it == images_.end()) {
            cairo_surface_t* s = decode(path);
            if (!s) log("render: cannot read the image %s", path.c_str());
            it = images_.emplace(path, SurfaceRef(s)).first;
        }
        if (!it->second.s || colour == Color3B::WHITE) return it->second.s;
        const std::string key = path + "#" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
                                std::to_string(colour.b);
        auto t = images_.find(key);
        if (t == images_.end()) t = images_.emplace(key, SurfaceRef(tinted(it->second.s, colour))).first;
        return t->second.s;
    }

    void drawColour(LayerColor* l, double alpha) {
        const Size& cs = l->getContentSize();
        const Color3B& c = l->getColor();
        cairo_rectangle(cr_, 0, 0, cs.width, cs.height);
        cairo_set_source_rgba(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
        cairo_fill(cr_);
    }

    void drawSprite(Sprite* s, double alpha) {
        if (!s->hasImage() || s->getImagePath().empty()) return;
        cairo_surface_t* img = image(s->getImagePath(), s->getColor());
        if (!img) return;
        const Size& cs = s->getContentSize();
        const Rect& tr = s->getTextureRect();
        SpriteFrame* f = s->getSpriteFrame();
        const bool rotated = f && f->isRotated();
        const double qw = tr.size.width, qh = tr.size.height;
        if (!(qw > 0) || !(qh > 0)) return;
        // The untrimmed frame, and the trimmed rectangle's place in it.
        double ow = qw, oh = qh, qx = 0, qy = 0;
        if (f) {
            ow = f->getOriginalSize().width;
            oh = f->getOriginalSize().height;
            qx = (ow - qw) / 2 + f->getOffset().x;
            qy = (oh - qh) / 2 + f->getOffset().y;
        }
        if (!(ow > 0) || !(oh > 0) || !(cs.width > 0) || !(cs.height > 0)) return;

        cairo_save(cr_);
        if (s->isFlippedX()) {
            cairo_translate(cr_, cs.width, 0);
            cairo_scale(cr_, -1, 1);
        }
        if (s->isFlippedY()) {
            cairo_translate(cr_, 0, cs.height);
            cairo_scale(cr_, 1, -1);
        }
        // A content size set apart from the image's stretches the image over it.
        cairo_scale(cr_, cs.width / ow, cs.height / oh);
        cairo_matrix_t m;
        double rx = tr.origin.x, ry = tr.origin.y, rw = qw, rh = qh;
        if (!rotated) {
            // Image pixels (y downwards) onto the frame rectangle (y upwards).
            cairo_matrix_init(&m, 1, 0, 0, -1, qx - tr.origin.x, qy + qh + tr.origin.y);
        } else {
            // The sheet holds the frame turned a quarter clockwise.
            cairo_matrix_init(&m, 0, 1, 1, 0, qx - tr.origin.y, qy - tr.origin.x);
            std::swap(rw, rh);
        }
        cairo_transform(cr_, &m);
        cairo_rectangle(cr_, rx, ry, rw, rh);
        cairo_clip(cr_);
        cairo_set_source_surface(cr_, img, 0, 0);
        const bool whole = rx == 0 && ry == 0 && rw == cairo_image_surface_get_width(img) &&
                           rh == cairo_image_surface_get_height(img);
        cairo_pattern_set_extend(cairo_get_source(cr_), whole ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_paint_with_alpha(cr_, alpha);
        cairo_restore(cr_);
    }

    // Draws lines of text in a frame (node space, y upwards), aligned within it.
    void drawText(const TextLines& t, double fx, double fy, double fw, double fh, TextHAlignment h, TextVAlignment v,
                  cairo_font_face_t* face, double size, const Color4B& colour, double alpha, const Label* effects) {
        double top = fy + fh;
        if (v == TextVAlignment::CENTER) top -= (fh - t.height()) / 2;
        if (v == TextVAlignment::BOTTOM) top = fy + t.height();
        cairo_set_font_face(cr_, face);
        cairo_set_font_size(cr_, size);

        const auto pass = [&](double dx, double dy, const Color4B& c, bool outline) {
            const double a = alpha * c.a / 255.0;
            if (a <= 0) return;
            cairo_set_source_rgba(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0, a);
            for (std::size_t i = 0; i < t.lines.size(); ++i) {
                if (t.lines[i].empty()) continue;
                double x = fx;
                if (h == TextHAlignment::CENTER) x += (fw - t.widths[i]) / 2;
                if (h == TextHAlignment::RIGHT) x += fw - t.widths[i];
                const double baseline = top - t.ascent - t.lineHeight * static_cast<double>(i);
                cairo_save(cr_);
                cairo_translate(cr_, x + dx, baseline + dy);
                cairo_scale(cr_, 1, -1);  // glyphs are drawn y downwards
                cairo_move_to(cr_, 0, 0);
                if (outline) {
                    cairo_text_path(cr_, t.lines[i].c_str());
                    cairo_set_line_width(cr_, 2.0 * effects->getOutlineSize());
                    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
                    cairo_stroke(cr_);
                } else {
                    cairo_show_text(cr_, t.lines[i].c_str());
                }
                cairo_restore(cr_);
            }
        };
        if (effects && effects->hasShadow()) {
            const Size& off = effects->getShadowOffset();
            pass(off.width, off.height, effects->getShadowColor(), effects->hasOutline());
            if (effects->hasOutline()) pass(off.width, off.height, effects->getShadowColor(), false);
        }
        if (effects && effects->hasOutline()) pass(0, 0, effects->getOutlineColor(), true);
        pass(0, 0, colour, false);
    }

    void drawLabel(Label* l, double alpha) {
        const std::string text = validUtf8(l->getString());
        if (text.empty()) return;
        const double size = l->getFontSize();
        if (!(size > 0) || size > 4096) return;
        cairo_font_face_t* face = faceFor(l->getFontPath(), l->getFontName());
        const Size& box = l->getDimensions();
        TextLines lines;
        {
            TextMeasure m(cr_, face, size);
            lines = m.layout(text, box.width > 0 ? box.width : 0);
        }
        double fx = 0, fy = 0, fw = box.width, fh = box.height;
        if (!(box.width > 0 && box.height > 0)) {
            // No full box: the frame is the text's own size, put so that the anchor lands
            // where the node places it (the node's size is only an estimate).
            fw = box.width > 0 ? box.width : lines.width;
            fh = lines.height();
            const Vec2 ap = l->getAnchorPointInPoints();
            fx = ap.x - l->getAnchorPoint().x * fw;
            fy = ap.y - l->getAnchorPoint().y * fh;
        }
        drawText(lines, fx, fy, fw, fh, l->getHorizontalAlignment(), l->getVerticalAlignment(), face, size,
                 l->getTextColor(), alpha, l);
    }

    void drawEditBox(EditBox* e, double alpha) {
        const Size& cs = e->getContentSize();
        if (!(cs.width > 0) || !(cs.height > 0)) return;
        if (!e->getBackgroundPath().empty()) {
            if (cairo_surface_t* img = image(e->getBackgroundPath(), Color3B::WHITE)) {
                const int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
                if (iw > 0 && ih > 0) {
                    cairo_save(cr_);
                    cairo_scale(cr_, cs.width / iw, cs.height / ih);
                    cairo_matrix_t m;
                    cairo_matrix_init(&m, 1, 0, 0, -1, 0, ih);
                    cairo_transform(cr_, &m);
                    cairo_set_source_surface(cr_, img, 0, 0);
                    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
                    cairo_rectangle(cr_, 0, 0, iw, ih);
                    cairo_clip(cr_);
                    cairo_paint_with_alpha(cr_, alpha);
                    cairo_restore(cr_);
                }
            }
        }
        const bool placeholder = e->isShowingPlaceholder();
        const std::string text = validUtf8(e->getDisplayedText());
        if (text.empty()) return;
        const double size = placeholder ? e->getPlaceholderFontSize() : e->getFontSize();
        if (!(size > 0) || size > 4096) return;
        cairo_font_face_t* face = faceFor("", placeholder ? e->getPlaceholderFontName() : e->getFontName());
        TextLines lines;
        {
            TextMeasure m(cr_, face, size);
            lines = m.layout(text, 0);
        }
        // One line, a little in from the left edge, centred in height, cut at the box.
        const double margin = std::min(6.0, cs.width / 10.0);
        cairo_save(cr_);
        cairo_rectangle(cr_, 0, 0, cs.width, cs.height);
        cairo_clip(cr_);
        drawText(lines, margin, 0, cs.width - 2 * margin, cs.height, TextHAlignment::LEFT, TextVAlignment::CENTER,
                 face, size, placeholder ? e->getPlaceholderFontColor() : e->getFontColor(), alpha, nullptr);
        cairo_restore(cr_);
    }

    // Each particle is the emitter's image stretched to the particle's size, tinted by its
    // colour (in steps of 1/16, so a few tinted copies serve every particle) and drawn at
    // its alpha, in the world or in the emitter's space as the emitter keeps them.
    void drawParticles(ParticleEmitter* e, double alpha) {
        if (e->getTexturePath().empty() || e->getParticles().empty()) return;
        cairo_surface_t* plain = image(e->getTexturePath(), Color3B::WHITE);
        if (!plain) return;
        const int iw = cairo_image_surface_get_width(plain), ih = cairo_image_surface_get_height(plain);
        if (iw <= 0 || ih <= 0) return;
        const auto step = [](float c) { return static_cast<std::uint8_t>(std::lround(c * 15) * 17); };
        cairo_save(cr_);
        if (!e->particlesFollowEmitter()) cairo_set_matrix(cr_, &base_);
        cairo_set_operator(cr_, e->isAdditive() ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER);
        for (const ParticleEmitter::Particle& p : e->getParticles()) {
            // A definition from a file can fling particles anywhere: far ones are not drawn,
            // so that no transform grows past what Cairo takes.
            if (!(p.size > 0) || !(p.alpha > 0) || !(p.size < kFarAway) || !(std::fabs(p.position.x) < kFarAway) ||
                !(std::fabs(p.position.y) < kFarAway))
                continue;
            cairo_surface_t* img = image(e->getTexturePath(), Color3B(step(p.red), step(p.green), step(p.blue)));
            if (!img) continue;
            cairo_save(cr_);
            cairo_translate(cr_, p.position.x - p.size / 2, p.position.y - p.size / 2);
            cairo_scale(cr_, p.size / iw, p.size / ih);
            cairo_matrix_t m;
            cairo_matrix_init(&m, 1, 0, 0, -1, 0, ih);  // image rows run downwards
            cairo_transform(cr_, &m);
            cairo_rectangle(cr_, 0, 0, iw, ih);
            cairo_clip(cr_);
            cairo_set_source_surface(cr_, img, 0, 0);
            cairo_paint_with_alpha(cr_, alpha * p.alpha);
            cairo_restore(cr_);
        }
        cairo_restore(cr_);
    }

    SurfaceRef surface_;
    cairo_t* cr_ = nullptr;
    cairo_matrix_t base_{};
    std::map<std::string, SurfaceRef> images_;
};

bool pictureSize(int& width, int& height) {
    const Size design = Director::instance().getDesignResolutionSize();
    if (width <= 0) width = design.width > 0 ? static_cast<int>(std::lround(design.width)) : 480;
    if (height <= 0) height = design.height > 0 ? static_cast<int>(std::lround(design.height)) : 800;
    if (width > kMaxSide || height > kMaxSide) {
        log("render: a picture of %d x %d is too large", width, height);
        return false;
    }
    return true;
}

// Draws into a new painter; nullptr (logged) when nothing could be drawn.
std::unique_ptr<Painter> paintTree(Node* root, int width, int height) {
    if (!root) {
        log("render: nothing to draw");
        return nullptr;
    }
    if (!pictureSize(width, height)) return nullptr;
    auto p = std::make_unique<Painter>(width, height);
    if (!p->ok()) {
        log("render: cannot make a picture of %d x %d", width, height);
        return nullptr;
    }
    if (!p->paint(root)) return nullptr;
    return p;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* f = static_cast<std::FILE*>(closure);
    return std::fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool renderToPicture(Node* root, int width, int height, Picture& out) {
    std::unique_ptr<Painter> p = paintTree(root, width, height);
    if (!p) return false;
    cairo_surface_t* s = p->surface();
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(y) * out.width * 4];
        for (int x = 0; x < out.width; ++x) {
            dst[x * 4] = static_cast<std::uint8_t>(row[x] >> 16);
            dst[x * 4 + 1] = static_cast<std::uint8_t>(row[x] >> 8);
            dst[x * 4 + 2] = static_cast<std::uint8_t>(row[x]);
            dst[x * 4 + 3] = 255;
        }
    }
    return true;
}

bool renderToPng(Node* root, const std::string& path, int width, int height) {
    if (path.empty()) {
        log("render: no file named for the picture");
        return false;
    }
    std::unique_ptr<Painter> p = paintTree(root, width, height);
    if (!p) return false;
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        log("render: cannot write %s", path.c_str());
        return false;
    }
    const cairo_status_t st = cairo_surface_write_to_png_stream(p->surface(), appendBytes, f);
    const bool closed = std::fclose(f) == 0;
    if (st != CAIRO_STATUS_SUCCESS || !closed || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        log("render: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

void captureScreen(CaptureCallback done, const std::string& filename, const Ref* owner) {
    const std::string path =
        !filename.empty() && filename.front() == '/' ? filename : FileUtils::instance().writablePath() + filename;
    const bool guarded = owner != nullptr;
    std::weak_ptr<void> alive = owner ? owner->lifetime() : std::weak_ptr<void>();
    MainQueue::post([done = std::move(done), path, guarded, alive]() {
        if (guarded && alive.expired()) {
            log("render: the capture into %s was for a screen that is gone", path.c_str());
            return;
        }
        Director& director = Director::instance();
        bool ok = false;
        if (Node* scene = director.getRunningScene()) {
            int w = 0, h = 0;
            if (director.hasView()) {
                w = static_cast<int>(std::lround(director.getView()->getFrameSize().width));
                h = static_cast<int>(std::lround(director.getView()->getFrameSize().height));
            }
            ok = renderToPng(scene, path, w, h);
        } else {
            log("render: no scene to capture into %s", path.c_str());
        }
        if (done) done(ok, path);
    });
}

}  // namespace eng
