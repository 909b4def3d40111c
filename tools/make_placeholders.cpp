// Writes a placeholder image for each line of the placeholder manifest, so that sprites
// in the headless engine get the sizes the real art has, and a short tone for each sound
// the game plays.
//
//   make_placeholders <manifest> <package dir> [<art dir>]
//
// Manifest lines (blank lines and lines starting with # are skipped):
//   image <path> <width> <height> [<description>]
//   sheet <plist path> <frame pattern with %d> <first> <last> <frame width> <frame height> [<description>]
//   frames <plist path> <frame width> <frame height> [<description>] <frame name>[=<label>]...
//   sound <path> <milliseconds> <hertz>
// and the drawing resources that descriptions name (paths relative to the manifest's folder):
//   font words|icons <font file>
//   colour <name> <rrggbb>
//   glyph <name> <code point in hex>
//   texts <language> <text table plist>
// A description is "key=value" words: look=<kind> colour=<palette name> [icon=<glyph>]
// [text=<text key>] [words=<literal words, "_" for a space>] [mark=tick|cross|slash]
// [slots=<x>:<y>,... (a background's empty places, y up from its bottom edge)]
// (placeholder_art.h says what each kind draws). A line without one is a plain box in a
// colour of its own. A path holding "{lang}" is one copy per language of the texts lines,
// with "{lang}" replaced by the language and the words of "text=" taken from its table; a
// text key missing from a table is refused, so every picture's words exist in each
// language. "sound" writes a tone of that length and pitch as 16-bit mono WAV data under
// the path as given, whatever its extension says (players read a file by its contents).
// "sheet" adds numbered frames, "frames" frames by name; every line naming the same plist
// adds to one sheet, in the order given, so a sheet can mix frame sizes. A sheet's frames
// are laid out in rows of its texture "<plist name>.png"; a numbered frame's description
// is drawn at its place in the run (a spinner's lit dot moves on). A frame given as
// "name=label" carries the label as its words (up to 8 printable ASCII characters), for
// art whose text is part of the picture, such as the board's keys. A path that exists
// under the art dir is real art, which the build copies into the package itself: no
// placeholder is written for it. Every other file is made in memory and written only when
// its bytes differ from the package's, so an unchanged package is left untouched and a
// hand-edited placeholder is put back.
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>
#include <pugixml.hpp>

#include "placeholder_art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A colour of its own for every name, so two placeholders side by side can be told apart.
void colourFor(const std::string& name, unsigned char rgb[3]) {
    unsigned h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    rgb[0] = static_cast<unsigned char>(64 + (h & 0x7f));
    rgb[1] = static_cast<unsigned char>(64 + ((h >> 8) & 0x7f));
    rgb[2] = static_cast<unsigned char>(64 + ((h >> 16) & 0x7f));
}

std::vector<unsigned char> pixels(int w, int h, const std::string& name, int channels) {
    unsigned char rgb[3];
    colourFor(name, rgb);
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * channels];
            for (int c = 0; c < 3; ++c) p[c] = border ? static_cast<unsigned char>(rgb[c] / 2) : rgb[c];
            if (channels == 4) p[3] = 255;
        }
    }
    return px;
}

// Draws a frame's label in its middle, in a darker shade of its colour, with stb's quad
// font scaled to whole pixels (sharp, and the same bytes on every machine).
void drawLabel(std::vector<unsigned char>& px, int w, int h, int channels, const std::string& name,
               const std::string& label) {
    std::vector<char> text(label.begin(), label.end());
    text.push_back('\0');
    const int textW = stb_easy_font_width(text.data());
    const int textH = 7;  // capitals and digits, without descenders
    const int scale = std::max(1, std::min(h * 9 / 20 / textH, w * 4 / 5 / std::max(1, textW)));
    const int left = (w - textW * scale) / 2;
    const int top = (h - textH * scale) / 2;
    struct Vertex {
        float x, y, z;
        unsigned char colour[4];
    };
    std::vector<Vertex> quads(4 * 64 * label.size());
    const int n = stb_easy_font_print(0, 0, text.data(), nullptr, quads.data(),
                                      static_cast<int>(quads.size() * sizeof(Vertex)));
    unsigned char rgb[3];
    colourFor(name, rgb);
    for (int q = 0; q < n; ++q) {
        const Vertex& a = quads[static_cast<std::size_t>(q) * 4];
        const Vertex& c = quads[static_cast<std::size_t>(q) * 4 + 2];
        const int x0 = std::max(0, left + static_cast<int>(a.x) * scale), x1 = std::min(w, left + static_cast<int>(c.x) * scale);
        const int y0 = std::max(0, top + static_cast<int>(a.y) * scale), y1 = std::min(h, top + static_cast<int>(c.y) * scale);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * channels];
                for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(rgb[k] / 3);
            }
    }
}

// Writes the bytes unless the file holds them already; false when it cannot.
bool writeIfDifferent(const fs::path& path, const std::string& bytes) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == bytes)
            return true;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    return static_cast<bool>(f.flush());
}

void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool writeImage(const fs::path& path, int w, int h, const std::vector<unsigned char>& px, int channels) {
    std::string ext = path.extension().string();
    std::string bytes;
    bool encoded = ext == ".jpg" || ext == ".jpeg"
                       ? stbi_write_jpg_to_func(appendBytes, &bytes, w, h, channels, px.data(), 90) != 0
                       : stbi_write_png_to_func(appendBytes, &bytes, w, h, channels, px.data(), w * channels) != 0;
    return encoded && writeIfDifferent(path, bytes);
}

// A tone of `ms` milliseconds at `hz`, faded in and out so it starts and ends without a
// click: a WAV file of 16-bit mono samples at 22050 a second.
std::string toneWav(int ms, int hz) {
    constexpr int kRate = 22050;
    constexpr double kPi = 3.14159265358979323846;
    const int n = kRate * ms / 1000;
    const int fade = std::max(1, std::min(n / 2, kRate / 200));  // 5 ms
    std::string out;
    const auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    const std::uint32_t data = static_cast<std::uint32_t>(n) * 2;
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    for (int i = 0; i < n; ++i) {
        const double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(n - 1 - i) / fade});
        const double v = 0.3 * envelope * std::sin(2 * kPi * hz * i / kRate);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
    return out;
}

// Real art for this package path: the build copies it, no placeholder stands in for it.
bool isArt(const fs::path& art, const std::string& path) {
    std::error_code ec;
    return !art.empty() && fs::exists(art / path, ec);
}

// The manifest's pattern holds exactly one "%d" and nothing else printf would read.
bool validPattern(const std::string& pattern) {
    std::size_t at = pattern.find('%');
    return at != std::string::npos && pattern.compare(at, 2, "%d") == 0 &&
           pattern.find('%', at + 1) == std::string::npos;
}

std::string frameName(const std::string& pattern, int i) {
    std::size_t at = pattern.find("%d");
    return pattern.substr(0, at) + std::to_string(i) + pattern.substr(at + 2);
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

constexpr int kMaxSide = 8192;
// A sheet's rows are at most this wide (a wider frame takes a row of its own).
constexpr int kRowWidth = 4096;
constexpr std::size_t kMaxFrames = 4096;

struct Frame {
    std::string name;
    int width = 0;
    int height = 0;
    std::string label;  // drawn in its middle; empty: none
    bool described = false;  // drawn from `look`, else a plain box
    art::Look look;
    double progress = 1;  // its place in its run of numbered frames
    int x = 0;  // place in the texture, set by layOut
    int y = 0;
};

struct Sheet {
    std::vector<Frame> frames;
    std::set<std::string> names;
    int width = 0;  // texture size, set by layOut
    int height = 0;
};

// What the manifest's resource lines gave, and the pictures' descriptions are drawn with.
struct Drawing {
    fs::path base;  // the manifest's folder
    art::Painter painter;
    std::vector<std::string> languages;  // in the order of the texts lines
    std::map<std::string, std::map<std::string, std::string>> texts;
};

bool sizeOk(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

// A label is a few printable ASCII characters.
bool labelOk(const std::string& label) {
    return !label.empty() && label.size() <= 8 &&
           std::all_of(label.begin(), label.end(), [](char c) { return c > ' ' && c < 127; });
}

// A description: the key=value words of a line. `frameNames` collects the other words
// (a frames line's names); where none are wanted, any other word is refused.
struct Description {
    bool any = false;
    art::Look look;
    std::string textKey;
};

bool isDescriptionWord(const std::string& word) {
    static const char* kKeys[] = {"look=", "colour=", "icon=", "text=", "words=", "mark=", "slots="};
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return word.rfind(k, 0) == 0; });
}

bool readDescription(std::istringstream& in, Description& d, std::vector<std::string>* frameNames, std::string& why) {
    for (std::string word; in >> word;) {
        if (!isDescriptionWord(word)) {
            if (frameNames) {
                frameNames->push_back(word);
                continue;
            }
            why = "\"" + word + "\" is not key=value";
            return false;
        }
        const std::size_t eq = word.find('=');
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        d.any = true;
        if (key == "look") d.look.kind = value;
        if (key == "colour") d.look.colour = value;
        if (key == "icon") d.look.icon = value;
        if (key == "mark") d.look.mark = value;
        if (key == "text") d.textKey = value;
        if (key == "slots") {
            std::istringstream places(value);
            for (std::string place; std::getline(places, place, ',');) {
                double x = 0, y = 0;
                char colon = 0;
                std::istringstream one(place);
                if (!(one >> x >> colon >> y) || colon != ':' || !(one >> std::ws).eof()) {
                    why = "a slot is x:y, not \"" + place + "\"";
                    return false;
                }
                d.look.slots.emplace_back(x, y);
            }
        }
        if (key == "words") {
            d.look.words = value;
            std::replace(d.look.words.begin(), d.look.words.end(), '_', ' ');
        }
    }
    if (d.any && d.look.kind.empty()) {
        why = "a description without look=";
        return false;
    }
    return true;
}

// The look's words in `language` ("" for the one copy of a path without "{lang}").
bool wordsIn(const Drawing& drawing, const Description& d, const std::string& language, art::Look& look,
             std::string& why) {
    look = d.look;
    if (d.textKey.empty()) return true;
    if (language.empty()) {
        why = "text=" + d.textKey + " on a path without {lang}";
        return false;
    }
    const auto& table = drawing.texts.at(language);
    const auto t = table.find(d.textKey);
    if (t == table.end()) {
        why = "the " + language + " text table has no key \"" + d.textKey + "\"";
        return false;
    }
    look.words = t->second;
    return true;
}

// The look a description draws in `language`, its words in place, checked against what
// it is drawn with (the words' font too, whether the words are literal or from a table).
bool lookIn(const Drawing& drawing, const Description& d, const std::string& language, art::Look& look,
            std::string& why) {
    return wordsIn(drawing, d, language, look, why) && drawing.painter.check(look, why);
}

// Adds a frame ("name" or "name=label"); false (with the reason) for a name the sheet has
// already, a bad label or too many frames.
bool addFrame(Sheet& sheet, const std::string& token, int w, int h, const Description& d, double progress,
              std::string& why) {
    const std::size_t eq = token.find('=');
    const std::string name = token.substr(0, eq);
    const std::string label = eq == std::string::npos ? "" : token.substr(eq + 1);
    if (eq != std::string::npos && !labelOk(label)) {
        why = "the label of \"" + name + "\" is not 1 to 8 printable characters";
        return false;
    }
    if (name.empty()) {
        why = "a frame without a name";
        return false;
    }
    if (!sheet.names.insert(name).second) {
        why = "the sheet has a frame \"" + name + "\" already";
        return false;
    }
    if (sheet.frames.size() >= kMaxFrames) {
        why = "too many frames in one sheet";
        return false;
    }
    Frame f{name, w, h, label, d.any, d.look, progress};
    if (f.described && !label.empty()) f.look.words = label;
    sheet.frames.push_back(f);
    return true;
}

// Rows from the top, left to right, each row as high as its highest frame.
bool layOut(Sheet& sheet) {
    int x = 0, y = 0, rowHeight = 0;
    sheet.width = 0;
    for (Frame& f : sheet.frames) {
        if (x > 0 && x + f.width > kRowWidth) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        f.x = x;
        f.y = y;
        x += f.width;
        rowHeight = std::max(rowHeight, f.height);
        sheet.width = std::max(sheet.width, x);
    }
    sheet.height = y + rowHeight;
    return sizeOk(sheet.width, sheet.height);
}

std::vector<unsigned char> sheetPixels(const Sheet& sheet, const art::Painter& painter) {
    std::vector<unsigned char> px(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 0);
    for (const Frame& f : sheet.frames) {
        std::vector<unsigned char> one;
        if (f.described) {
            one = painter.draw(f.look, f.width, f.height, 4, f.progress);
        } else {
            one = pixels(f.width, f.height, f.name, 4);
            if (!f.label.empty()) drawLabel(one, f.width, f.height, 4, f.name, f.label);
        }
        for (int row = 0; row < f.height; ++row)
            std::copy_n(&one[static_cast<std::size_t>(row) * f.width * 4], static_cast<std::size_t>(f.width) * 4,
                        &px[(static_cast<std::size_t>(f.y + row) * sheet.width + f.x) * 4]);
    }
    return px;
}

bool writeSheet(const fs::path& out, const std::string& plist, const Sheet& sheet, const fs::path& art,
                const art::Painter& painter) {
    fs::path texture = plist;
    texture.replace_extension(".png");
    if (!isArt(art, texture.string()) &&
        !writeImage(out / texture, sheet.width, sheet.height, sheetPixels(sheet, painter), 4))
        return false;
    if (isArt(art, plist)) return true;
    std::ostringstream f;
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (const Frame& fr : sheet.frames) {
        f << "    <key>" << xmlEscaped(fr.name) << "</key>\n    <dict>\n"
          << "      <key>frame</key><string>{{" << fr.x << "," << fr.y << "},{" << fr.width << "," << fr.height
          << "}}</string>\n"
          << "      <key>offset</key><string>{0,0}</string>\n"
          << "      <key>rotated</key><false/>\n"
          << "      <key>sourceSize</key><string>{" << fr.width << "," << fr.height << "}</string>\n"
          << "    </dict>\n";
    }
    f << "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n"
      << "    <key>textureFileName</key><string>" << xmlEscaped(texture.filename().string()) << "</string>\n"
      << "    <key>size</key><string>{" << sheet.width << "," << sheet.height << "}</string>\n"
      << "  </dict>\n</dict>\n</plist>\n";
    return writeIfDifferent(out / plist, f.str());
}

// A text table: a plist whose dict maps keys to strings.
bool readTexts(const fs::path& path, std::map<std::string, std::string>& out, std::string& why) {
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) {
        why = "cannot read the text table " + path.string();
        return false;
    }
    for (pugi::xml_node k = doc.child("plist").child("dict").child("key"); k; k = k.next_sibling("key"))
        out[k.text().get()] = k.next_sibling().text().get();
    return true;
}

unsigned long hexNumber(const std::string& text, bool& ok) {
    ok = !text.empty() && text.size() <= 8 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    return ok ? std::strtoul(text.c_str(), nullptr, 16) : 0;
}

// The resource lines: fonts, palette, glyphs, text tables.
bool readResource(std::istringstream& in, const std::string& kind, Drawing& drawing, std::string& why) {
    std::string a, b, more;
    if (!(in >> a >> b) || in >> more) {
        why = kind + " takes two words";
        return false;
    }
    bool ok = false;
    if (kind == "font") {
        const fs::path file = drawing.base / b;
        if (a == "words") return drawing.painter.setWordsFont(file.string(), why);
        if (a == "icons") return drawing.painter.setIconFont(file.string(), why);
        why = "a font is words or icons";
        return false;
    }
    if (kind == "colour") {
        const unsigned long v = hexNumber(b, ok);
        if (!ok || b.size() != 6) {
            why = "a colour is rrggbb in hex, not \"" + b + "\"";
            return false;
        }
        drawing.painter.setColour(a, {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0});
        return true;
    }
    if (kind == "glyph") {
        const unsigned long v = hexNumber(b, ok);
        if (!ok || v == 0 || v > 0x10ffff) {
            why = "a glyph is a code point in hex, not \"" + b + "\"";
            return false;
        }
        drawing.painter.setGlyph(a, static_cast<unsigned>(v));
        return true;
    }
    if (kind == "texts") {
        if (drawing.texts.count(a)) {
            why = "two text tables for " + a;
            return false;
        }
        drawing.languages.push_back(a);
        return readTexts(drawing.base / b, drawing.texts[a], why);
    }
    return false;
}

// One image line: the picture, once, or once per language where its path holds "{lang}".
bool makeImage(std::istringstream& in, const fs::path& out, const fs::path& art, const Drawing& drawing,
               std::string& why) {
    std::string path;
    int w = 0, h = 0;
    Description d;
    if (!(in >> path >> w >> h) || !sizeOk(w, h) || !readDescription(in, d, nullptr, why)) return false;
    const std::size_t at = path.find("{lang}");
    if (at != std::string::npos && drawing.languages.empty()) {
        why = "{lang} without texts lines";
        return false;
    }
    const std::vector<std::string> languages =
        at == std::string::npos ? std::vector<std::string>{""} : drawing.languages;
    for (const std::string& language : languages) {
        const std::string one = at == std::string::npos ? path : path.substr(0, at) + language + path.substr(at + 6);
        art::Look look;
        if (d.any && !lookIn(drawing, d, language, look, why)) return false;
        // A copy in the shared image folder (from an older package) would come first in the
        // resource order and hide the language copies.
        if (at != std::string::npos && isArt(art, "img/" + fs::path(one).filename().string()) == false) {
            std::error_code ec;
            fs::remove(out / "img" / fs::path(one).filename(), ec);
        }
        if (isArt(art, one)) continue;
        const int channels = fs::path(one).extension() == ".png" ? 4 : 3;
        const std::vector<unsigned char> px = d.any ? drawing.painter.draw(look, w, h, channels) : pixels(w, h, one, 3);
        if (!writeImage(out / one, w, h, px, d.any ? channels : 3)) return false;
    }
    return true;
}

// One manifest line; false (with the reason) when it cannot be made.
bool readLine(std::istringstream& in, const std::string& kind, const fs::path& out, const fs::path& art,
              Drawing& drawing, std::vector<std::string>& order, std::map<std::string, Sheet>& sheets,
              std::string& why) {
    if (kind == "font" || kind == "colour" || kind == "glyph" || kind == "texts")
        return readResource(in, kind, drawing, why);
    if (kind == "image") return makeImage(in, out, art, drawing, why);
    if (kind == "sound") {
        std::string path;
        int ms = 0, hz = 0;
        if (!(in >> path >> ms >> hz) || ms <= 0 || ms > 10000 || hz < 20 || hz > 20000) return false;
        return isArt(art, path) || writeIfDifferent(out / path, toneWav(ms, hz));
    }
    if (kind == "sheet") {
        std::string plist, pattern;
        int first = 0, last = -1, w = 0, h = 0;
        Description d;
        if (!(in >> plist >> pattern >> first >> last >> w >> h) || !validPattern(pattern) || first < 0 ||
            last < first || last - first >= 1024 || !sizeOk(w, h) || !readDescription(in, d, nullptr, why))
            return false;
        art::Look look;
        if (d.any && !lookIn(drawing, d, "", look, why)) return false;
        if (!sheets.count(plist)) order.push_back(plist);
        Sheet& sheet = sheets[plist];
        for (int i = first; i <= last; ++i) {
            const double progress = last == first ? 1.0 : static_cast<double>(i - first) / (last - first);
            if (!addFrame(sheet, frameName(pattern, i), w, h, d, progress, why)) return false;
        }
        return true;
    }
    if (kind == "frames") {
        std::string plist;
        int w = 0, h = 0;
        Description d;
        std::vector<std::string> names;
        if (!(in >> plist >> w >> h) || !sizeOk(w, h) || !readDescription(in, d, &names, why)) return false;
        art::Look look;
        if (d.any && !lookIn(drawing, d, "", look, why)) return false;
        if (!sheets.count(plist)) order.push_back(plist);
        Sheet& sheet = sheets[plist];
        for (const std::string& name : names)
            if (!addFrame(sheet, name, w, h, d, 1, why)) return false;
        if (names.empty()) why = "no frame names";
        return !names.empty();
    }
    why = "unknown kind \"" + kind + "\"";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_placeholders <manifest> <package dir> [<art dir>]\n";
        return 2;
    }
    std::ifstream manifest(argv[1]);
    if (!manifest) {
        std::cerr << "make_placeholders: cannot read " << argv[1] << "\n";
        return 1;
    }
    fs::path out = argv[2];
    fs::path art = argc == 4 ? fs::path(argv[3]) : fs::path();
    Drawing drawing;
    drawing.base = fs::path(argv[1]).parent_path();
    std::vector<std::string> order;
    std::map<std::string, Sheet> sheets;
    std::string line;
    int lineNo = 0;
    while (std::getline(manifest, line)) {
        ++lineNo;
        std::istringstream in(line);
        std::string kind;
        if (!(in >> kind) || kind[0] == '#') continue;
        std::string why;
        if (!readLine(in, kind, out, art, drawing, order, sheets, why)) {
            std::cerr << argv[1] << ":" << lineNo << ": cannot make: " << line << (why.empty() ? "" : " (" + why + ")")
                      << "\n";
            return 1;
        }
    }
    for (const std::string& plist : order) {
        Sheet& sheet = sheets[plist];
        if (!layOut(sheet) || !writeSheet(out, plist, sheet, art, drawing.painter)) {
            std::cerr << argv[1] << ": cannot make the sheet " << plist << "\n";
            return 1;
        }
    }
    return 0;
}
