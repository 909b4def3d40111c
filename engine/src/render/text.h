#pragma once
// Text for the offscreen renderer: the font faces of font files, text made safe for Cairo,
// and text broken into lines and measured, kept from one picture to the next.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng::render {

// The font face of a label or box: its own file, the named file through the search order,
// else the game's font, else the system's. Faces live until the process ends.
cairo_font_face_t* faceFor(const std::string& fontPath, const std::string& fontName);

// Cairo refuses text that is not UTF-8 (and stops drawing): stray bytes become '?'.
std::string validUtf8(const std::string& s);

struct TextLines {
    std::vector<std::string> lines;
    std::vector<double> widths;
    double ascent = 0;
    double lineHeight = 0;
    double width = 0;
    double height() const { return lineHeight * static_cast<double>(lines.size()); }
};

// `text` (valid UTF-8) in one face at one size, in design points: broken at line feeds
// and, where maxWidth > 0, at the last space that keeps a line within it (a word wider
// than a line is broken between characters). Measured with the font options every
// picture uses, so the lines are the same whoever asks.
//
// While reuse is on (setReuse), a text laid out once is answered from memory until it has
// gone unasked for a while; the answer stays valid for as long as it is held.
std::shared_ptr<const TextLines> layOut(const std::string& text, cairo_font_face_t* face, double size,
                                        double maxWidth);

// The font options of every picture: no hinting, grey antialiasing.
void applyFontOptions(cairo_t* cr);

// Marks the end of one picture's drawing, so texts not asked for since can be let go.
void endTextFrame();

// Forgets every laid-out text.
void clearTextLayouts();

}  // namespace eng::render
