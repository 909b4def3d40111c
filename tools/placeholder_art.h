#pragma once
// Stand-in art drawn from a short description: one visual language for every picture of
// the game (rounded corners, a dark outline, a light shading from the top), a colour of
// the game's palette, a glyph of an icon font and words, each laid out by what the
// picture is for. Shapes are drawn with Cairo and glyphs with FreeType straight from the
// font files (no system font lookup), so the same description gives the same pixels on
// every machine that has the same Debian packages.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace art {

// What one picture shows. `kind` picks the layout:
//   background  the whole picture, square corners, a faint glyph as a watermark (and its
//               slots, when given)
//   panel       a window or card; words, when given, as its title at the top, and on a
//               tall card its glyph large on the right
//   button      a rounded bar: the glyph on its left, the words on the rest
//   icon        a round badge holding the glyph
//   marker      a round badge with a ring (ladder markers, lives)
//   badge       an achievement medal: the glyph with the words under it
//   switch      a box, ticked ("mark=tick") or empty
//   tag         a pill holding its words, dark on light
//   picture     a card: the glyph large at the top, the words under it, several lines
//   help        a page of numbered steps (words split on "|"), each with an arrow
//   key         a key of the board's keyboard: its sign, large
//   spinner     a ring of dots, one lit by the frame's place in its sheet
struct Look {
    std::string kind;
    std::string colour;  // a name of the palette
    std::string icon;    // a name of the glyph table; "" for none
    std::string words;   // UTF-8; "" for none
    std::string mark;    // "tick", "cross", "slash" or ""
    // Places (x, y up from the bottom edge, as layouts give them) where the screen puts
    // pictures of its own over a background: each is drawn as an empty, locked slot, so
    // a player sees what is not there yet.
    std::vector<std::pair<double, double>> slots;
};

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// The drawing resources a manifest names: the two fonts, the palette, the glyph table.
class Painter {
public:
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // false (with the reason) when the font file cannot be read as a face.
    bool setWordsFont(const std::string& path, std::string& why);
    bool setIconFont(const std::string& path, std::string& why);
    void setColour(const std::string& name, Rgb rgb) { palette_[name] = rgb; }
    void setGlyph(const std::string& name, unsigned codepoint) { glyphs_[name] = codepoint; }

    // Checks a look against the palette, the glyph table and the fonts; false with the reason.
    bool check(const Look& look, std::string& why) const;

    // The picture as `channels` (3 or 4) bytes a pixel, rows from the top. `progress`
    // (0 to 1) is a sheet frame's place among its sheet's frames.
    std::vector<unsigned char> draw(const Look& look, int w, int h, int channels, double progress = 1) const;

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
    std::map<std::string, Rgb> palette_;
    std::map<std::string, unsigned> glyphs_;
};

}  // namespace art
