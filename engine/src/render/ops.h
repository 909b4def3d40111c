#pragma once
// What a node tree draws, as a list of plain drawing steps read from the tree once: the
// painter draws from the list alone, and two lists that compare equal draw the same
// picture, so a picture whose list did not change need not be drawn again.
#include <cairo.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "eng/types.h"
#include "render/text.h"

namespace eng {
class Node;
}

namespace eng::render {

// Where a node draws.
struct Placement {
    // The node's space (points, y upwards) onto the picture's pixels.
    cairo_matrix_t matrix{};
    // The areas of the lists and scroll views the node lies in (design space), the nearest
    // first.
    std::vector<Rect> clips;
    // The node's opacity times its ancestors', 0 to 1.
    double alpha = 1;
    bool operator==(const Placement& o) const;
};

// A colour layer's rectangle.
struct ColourStep {
    Size size;
    Color3B colour;
    bool operator==(const ColourStep& o) const { return size == o.size && colour == o.colour; }
};

// A sprite's image, or its frame of a sheet.
struct SpriteStep {
    std::string path;
    Color3B tint;
    Size content;
    Rect textureRect;
    bool framed = false;  // a sheet frame: the three below apply
    bool rotated = false;
    Size original;
    Vec2 offset;
    bool flipX = false;
    bool flipY = false;
    bool operator==(const SpriteStep& o) const;
};

// An edit box's background, drawn as a nine-slice over the box.
struct BoxStep {
    std::string path;
    Size content;
    bool operator==(const BoxStep& o) const { return path == o.path && content == o.content; }
};

// Lines of text aligned in a frame of the node's space.
struct TextStep {
    std::shared_ptr<const TextLines> lines;
    double fx = 0, fy = 0, fw = 0, fh = 0;
    TextHAlignment h = TextHAlignment::LEFT;
    TextVAlignment v = TextVAlignment::TOP;
    cairo_font_face_t* face = nullptr;
    double size = 0;
    Color4B colour;
    bool shadow = false;
    Color4B shadowColour;
    Size shadowOffset;
    int outline = 0;  // outline width, 0: none
    Color4B outlineColour;
    // Cut at the node's box (an edit box's text).
    bool clipped = false;
    Size box;
    bool operator==(const TextStep& o) const;
};

// An emitter's live particles.
struct ParticlesStep {
    struct Dot {
        float x = 0, y = 0, size = 0, alpha = 0;
        Color3B tint;
        bool operator==(const Dot& o) const {
            return x == o.x && y == o.y && size == o.size && alpha == o.alpha && tint == o.tint;
        }
    };
    std::string path;
    bool follow = false;  // the particles are in the emitter's space, else in the world
    bool additive = false;
    std::vector<Dot> dots;
    bool operator==(const ParticlesStep& o) const {
        return path == o.path && follow == o.follow && additive == o.additive && dots == o.dots;
    }
};

struct DrawStep {
    Placement at;
    std::variant<ColourStep, SpriteStep, BoxStep, TextStep, ParticlesStep> what;
    bool operator==(const DrawStep& o) const { return at == o.at && what == o.what; }
};

using DrawList = std::vector<DrawStep>;

// The steps of `root`'s tree in draw order, placed through `base` (the design space onto
// the picture's pixels). Hidden and fully transparent nodes, and nodes squashed flat or
// placed at no finite place, draw nothing.
DrawList collect(Node* root, const cairo_matrix_t& base);

}  // namespace eng::render
