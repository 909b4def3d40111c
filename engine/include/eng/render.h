#pragma once
// Drawing a node tree offscreen, and the screen capture the game asks for when it shares
// a screenshot.
//
// What is drawn, back to front in the tree's draw order (local z, then order of adding):
//   - colour layers: their rectangle in their colour;
//   - sprites: their image (PNG or JPEG), or the frame's rectangle of its sprite sheet,
//     tinted by the node colour, flipped as asked;
//   - labels: their text in their font file (the package's "fonts/RobotoCondensed-
//     Regular.ttf" when the font cannot be found), size, colour, outline and shadow,
//     wrapped and aligned within their box;
//   - edit boxes: the stretched background and the text (or placeholder) shown;
//   - particle emitters: each live particle as the emitter's image stretched to the
//     particle's size, tinted by its colour at its alpha, added to what lies under it
//     when the emitter's blending says so; particles that stay where they were emitted
//     are drawn where they are in the world, the others through the emitter's transform.
// Every node goes through its full transform (position, anchor, scale, rotation) and
// its opacity times its ancestors'. Hidden nodes and their trees are skipped. Plain
// nodes draw nothing of their own.
//
// The canvas is the design space (origin at the lower-left corner, y upwards), stretched
// to the picture's pixel size; what lies outside it is cut off. The picture starts black.
//
// Decoded images (and their tinted and scaled copies) and laid-out text are kept from one
// picture to the next: an image file is decoded again when it changed on disk or the
// texture cache let go of it. Keeping them changes no pixel of a picture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Node;
class Ref;

// The pixels of a drawn picture: rows top to bottom, 4 bytes per pixel (R, G, B, A).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Draws `root` and its tree on a canvas of width x height pixels showing the whole design
// space (0 or less for either side: the design size). False (and logged) when there is
// no root or no picture could be made.
bool renderToPicture(Node* root, int width, int height, Picture& out);

// The same, written as a PNG file at `path` (a full path). The file is written beside its
// place first and moved there when complete, so a reader never sees half a picture. False
// (and logged) when nothing was drawn or the file could not be written.
bool renderToPng(Node* root, const std::string& path, int width = 0, int height = 0);

// Draws frame after frame onto one picture that stays, as a window shows it: a frame
// whose tree would draw exactly what the picture shows already is not drawn at all (the
// tree is read, nothing is painted), so a screen at rest costs next to nothing.
class Renderer {
public:
    enum class Quality {
        // Every node exactly as renderToPicture draws it.
        Exact,
        // The same, except that an image shown upright (moved and stretched, not turned)
        // lands on whole pixels, from a copy kept at the size it has on the picture: within
        // half a pixel of the exact picture, for a fraction of the work.
        Window,
    };

    // A picture of width x height pixels showing the whole design space (0 or less for
    // either side: the design size; a size that cannot be made is logged and gives a
    // picture of 1 x 1).
    explicit Renderer(int width = 0, int height = 0, Quality quality = Quality::Window);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `root`'s tree (nullptr: a black picture) unless the picture shows it already.
    // Answers whether the picture changed.
    bool draw(Node* root);
    // The next draw paints the picture whatever it shows.
    void invalidate();

    int width() const;
    int height() const;
    // The pixels: rows top to bottom, stride() bytes apart, each pixel one 32-bit word
    // 0x00RRGGBB in the machine's byte order.
    const std::uint8_t* pixels() const;
    int stride() const;
    void toPicture(Picture& out) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether images and text are kept between pictures (on from the start). Off, every
// picture decodes its images and lays out its text afresh, the way drawing worked before
// they were kept, and whatever was kept is let go: benchmarks and tests compare the two.
void setRenderReuse(bool keep);

// The completion of a capture: whether the file was written, and its full path.
using CaptureCallback = std::function<void(bool ok, const std::string& path)>;

// Captures the running scene into a PNG file once the current frame is over: the picture
// is taken with the work handed to the main thread, at the start of the next frame and
// before its scheduler and actions run, so it shows the screen exactly as this frame
// left it (the scene replacement of the frame included). `filename` is a full path, or a
// name inside the writable folder. The picture has the view's frame size (the design
// size when there is no view).
//
// `done` runs once, on the main thread, after the file was written (true) or could not
// be (false). When `owner` is given, the capture and its completion belong to that
// object: if it is destroyed before the capture, nothing is captured and `done` never
// runs. A capture pending when the director is reset is dropped.
void captureScreen(CaptureCallback done, const std::string& filename, const Ref* owner = nullptr);

}  // namespace eng
