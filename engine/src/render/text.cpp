// Fonts and text layout for the offscreen renderer.
#include "render/text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "eng/file_utils.h"
#include "eng/log.h"
#include "render/common.h"

namespace eng::render {

namespace {

constexpr const char* kFallbackFont = "fonts/RobotoCondensed-Regular.ttf";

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

cairo_font_face_t* findFace(const std::string& fontPath, const std::string& fontName);

bool isFontFile(const std::string& name) {
    return endsWithNoCase(name, ".ttf") || endsWithNoCase(name, ".otf") || endsWithNoCase(name, ".ttc");
}

}  // namespace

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

cairo_font_face_t* faceFor(const std::string& fontPath, const std::string& fontName) {
    // Finding a file asks the disk, so the answer is kept for the same names under the
    // same package and search order.
    FileUtils& files = FileUtils::instance();
    std::string where = files.resourceRoot();
    for (const std::string& p : files.searchPaths()) where += "\n" + p;
    static std::map<std::tuple<std::string, std::string, std::string>, cairo_font_face_t*> found;
    auto key = std::make_tuple(fontPath, fontName, std::move(where));
    auto it = found.find(key);
    if (it != found.end()) return it->second;
    if (found.size() > 256) found.clear();
    cairo_font_face_t* face = findFace(fontPath, fontName);
    found.emplace(std::move(key), face);
    return face;
}

namespace {

cairo_font_face_t* findFace(const std::string& fontPath, const std::string& fontName) {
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

}  // namespace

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

namespace {

// Byte length of the UTF-8 character at s[i] (the text is valid UTF-8).
std::size_t charLength(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
}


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


// The laid-out texts, by face, size, width and text. Each picture stamps what it asks
// for; once there are many, those not asked for during the last picture are let go.
class TextLayouts {
public:
    static TextLayouts& instance() {
        static TextLayouts* layouts = new TextLayouts();
        return *layouts;
    }

    std::shared_ptr<const TextLines> get(const std::string& text, cairo_font_face_t* face, double size,
                                         double maxWidth) {
        if (!reuseOn()) return make(text, face, size, maxWidth);
        Key key{face, size, maxWidth, text};
        auto it = entries_.find(key);
        if (it == entries_.end())
            it = entries_.emplace(std::move(key), Entry{make(text, face, size, maxWidth), frame_}).first;
        it->second.frame = frame_;
        return it->second.lines;
    }

    void endFrame() {
        if (entries_.size() > kKeep) {
            for (auto it = entries_.begin(); it != entries_.end();)
                it = it->second.frame == frame_ ? std::next(it) : entries_.erase(it);
        }
        ++frame_;
    }

    void clear() { entries_.clear(); }

private:
    // Texts kept before the unused ones are let go.
    static constexpr std::size_t kKeep = 2048;

    struct Key {
        cairo_font_face_t* face;
        double size;
        double maxWidth;
        std::string text;
        bool operator<(const Key& o) const {
            return std::tie(face, size, maxWidth, text) < std::tie(o.face, o.size, o.maxWidth, o.text);
        }
    };
    struct Entry {
        std::shared_ptr<const TextLines> lines;
        unsigned long frame = 0;
    };

    TextLayouts() {
        // Measured on a context of their own, with the options every picture draws with.
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cr_ = cairo_create(surface_);
        applyFontOptions(cr_);
    }

    std::shared_ptr<const TextLines> make(const std::string& text, cairo_font_face_t* face, double size,
                                          double maxWidth) {
        TextMeasure m(cr_, face, size);
        return std::make_shared<const TextLines>(m.layout(text, maxWidth));
    }

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::map<Key, Entry> entries_;
    unsigned long frame_ = 0;
};

}  // namespace

std::shared_ptr<const TextLines> layOut(const std::string& text, cairo_font_face_t* face, double size,
                                        double maxWidth) {
    return TextLayouts::instance().get(text, face, size, maxWidth);
}

void applyFontOptions(cairo_t* cr) {
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
}

void endTextFrame() { TextLayouts::instance().endFrame(); }

void clearTextLayouts() { TextLayouts::instance().clear(); }

}  // namespace eng::render
