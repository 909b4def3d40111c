#pragma once
// Looking at what a screen shows: draw the running screen (or any node) into a PNG file
// with the engine's offscreen renderer, read the file back, and ask about its pixels in
// design coordinates (480 x 800, origin at the lower-left corner).
//
//   testkit::Shot shot = testkit::renderScreen(writablePath() + "main.png");
//   EXPECT_TRUE(testkit::near(shot.at(240, 400), eng::Color3B::RED));
//   eng::Rect box = shot.boxOf(eng::Color3B::WHITE);   // where the white text landed
//
// The PNG stays where it was written, so a failing test leaves a picture to look at
// (copy it out of the test's writable folder before the test ends, or render to a path
// of your own).
#include <cstdint>
#include <string>
#include <vector>

#include "eng/node.h"
#include "eng/types.h"

namespace testkit {

struct Shot {
    int width = 0;
    int height = 0;
    // Pixels per design point on each axis (1 for a 480 x 800 picture).
    float scaleX = 1;
    float scaleY = 1;
    // Rows top to bottom, R, G, B, A per pixel.
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    // A pixel by its place in the picture (0, 0 is the top-left pixel); transparent black
    // outside the picture.
    eng::Color4B pixel(int px, int py) const;
    // The pixel under a design point.
    eng::Color4B at(float x, float y) const;
    eng::Color4B at(const eng::Vec2& p) const { return at(p.x, p.y); }

    // The design-space box around every pixel within `tolerance` (on each channel) of
    // `colour`, looking only inside `area` (the whole picture when empty); Rect::ZERO when
    // there is none.
    eng::Rect boxOf(const eng::Color3B& colour, int tolerance = 12, const eng::Rect& area = eng::Rect::ZERO) const;
    // How many pixels inside `area` (the whole picture when empty) are within `tolerance`
    // of `colour`.
    std::size_t count(const eng::Color3B& colour, int tolerance = 12, const eng::Rect& area = eng::Rect::ZERO) const;
    // The box of every pixel that differs from `background` by more than `tolerance` on
    // some channel: where anything was drawn over it.
    eng::Rect boxOfAllBut(const eng::Color3B& background, int tolerance = 12,
                          const eng::Rect& area = eng::Rect::ZERO) const;

private:
    template <class Fn>
    void forEachIn(const eng::Rect& area, Fn&& fn) const;
};

// Every channel within `tolerance` of the colour (alpha is not compared).
bool near(const eng::Color4B& seen, const eng::Color3B& expected, int tolerance = 12);

// A PNG file's pixels; an empty shot when the file cannot be read.
Shot readPng(const std::string& path, float designWidth = 480, float designHeight = 800);

// Draws `root` into a PNG at `path` (width x height pixels; 0: the design size) and reads
// it back; an empty shot when nothing could be drawn or written.
Shot renderNode(eng::Node* root, const std::string& path, int width = 0, int height = 0);

// The running scene (during a transition, both scenes as the transition shows them).
Shot renderScreen(const std::string& path, int width = 0, int height = 0);

// Writes a PNG of width x height pixels in one colour (with its alpha), for test images;
// `split` > 0 paints the columns from `split` on in `right` instead. False when the file
// cannot be written.
bool writeSolidPng(const std::string& path, int width, int height, const eng::Color4B& colour, int split = 0,
                   const eng::Color4B& right = eng::Color4B::WHITE);

}  // namespace testkit
