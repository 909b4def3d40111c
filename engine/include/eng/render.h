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
#include <cstdint>
#include <functional>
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
