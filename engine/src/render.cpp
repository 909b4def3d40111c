// Offscreen drawing with Cairo: a node tree read into drawing steps (render/ops.h), painted
// onto an image surface (render/painter.h), with images and text from the stores that
// keep them between pictures (render/images.h, render/text.h).
#include "eng/render.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/main_queue.h"
#include "eng/node.h"
#include "eng/ref.h"
#include "eng/scene.h"
#include "render/images.h"
#include "render/ops.h"
#include "render/painter.h"
#include "render/text.h"

namespace eng {

namespace {

// Larger pictures are refused rather than allocated.
constexpr int kMaxSide = 8192;

// Fills in the sides in place, each on its own, so proportions may change: 0 x 600 with a 640 x
// 960 design becomes 640 x 600. Without a usable design size the fallback is 480 x 800.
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

// The design space (origin at the lower-left corner, y upwards) onto a picture's pixels
// (y downwards).
cairo_matrix_t designOnto(int width, int height) {
    Size design = Director::instance().getDesignResolutionSize();
    if (!(design.width > 0) || !(design.height > 0)) design = Size(480, 800);
    cairo_matrix_t base;
    // The negative y scale flips the picture and the offset moves it back into view: a 480 x 800
    // design on 960 x 1600 pixels sends (0, 0) to (0, 1600) and (480, 800) to (960, 0).
    cairo_matrix_init(&base, width / design.width, 0, 0, -height / design.height, 0, height);
    return base;
}

bool paintSteps(cairo_surface_t* surface, const cairo_matrix_t& base, const render::DrawList& steps,
                render::Quality quality) {
    bool ok = false;
    {
        // The inner block destroys the painter before the image and text stores are told that the
        // frame is over. They are told even when painting failed.
        render::Painter painter(surface, base, quality);
        ok = painter.paint(steps);
    }
    render::endImageFrame();
    render::endTextFrame();
    return ok;
}

// Draws a new picture exactly; nullptr (logged) when nothing could be drawn.
render::SurfaceRef paintTree(Node* root, int width, int height) {
    if (!root) {
        log("render: nothing to draw");
        return render::SurfaceRef();
    }
    if (!pictureSize(width, height)) return render::SurfaceRef();
    render::SurfaceRef surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    // Cairo reports failure through a surface in an error state, not a null pointer, so the status
    // has to be asked for.
    if (cairo_surface_status(surface.s) != CAIRO_STATUS_SUCCESS) {
        log("render: cannot make a picture of %d x %d", width, height);
        return render::SurfaceRef();
    }
    const cairo_matrix_t base = designOnto(width, height);
    if (!paintSteps(surface.s, base, render::collect(root, base), render::Quality::Exact)) return render::SurfaceRef();
    return surface;
}

void copyPixels(cairo_surface_t* s, Picture& out) {
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < out.height; ++y) {
        // An RGB24 pixel is a 32-bit word in native byte order with red in bits 16 to 23 and the
        // top byte unused. Shifting works on either byte order: 0x00336699 gives 51, 102, 153, and
        // alpha is set to 255. Rows are stride bytes apart, which may be more than width * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(y) * out.width * 4];
        for (int x = 0; x < out.width; ++x) {
            dst[x * 4] = static_cast<std::uint8_t>(row[x] >> 16);
            dst[x * 4 + 1] = static_cast<std::uint8_t>(row[x] >> 8);
            dst[x * 4 + 2] = static_cast<std::uint8_t>(row[x]);
            dst[x * 4 + 3] = 255;
        }
    }
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* f = static_cast<std::FILE*>(closure);
    // A short write turns into an error status, which makes the PNG writer stop and return it.
    return std::fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool renderToPicture(Node* root, int width, int height, Picture& out) {
    render::SurfaceRef s = paintTree(root, width, height);
    // On failure out keeps what it held before.
    if (!s.s) return false;
    copyPixels(s.s, out);
    return true;
}

bool renderToPng(Node* root, const std::string& path, int width, int height) {
    if (path.empty()) {
        log("render: no file named for the picture");
        return false;
    }
    render::SurfaceRef s = paintTree(root, width, height);
    if (!s.s) return false;
    // Written beside the target and renamed at the end, so a failed write leaves an earlier
    // picture at path untouched.
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        log("render: cannot write %s", path.c_str());
        return false;
    }
    const cairo_status_t st = cairo_surface_write_to_png_stream(s.s, appendBytes, f);
    // Closing flushes buffered data and can fail on its own, for instance on a full disk, so its
    // result counts too. The file is closed before the rename in either case.
    const bool closed = std::fclose(f) == 0;
    if (st != CAIRO_STATUS_SUCCESS || !closed || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        log("render: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the window's picture

struct Renderer::State {
    // Created in the constructor and kept at that size for the renderer's life.
    render::SurfaceRef surface;
    render::Quality quality = render::Quality::Window;
    render::DrawList shown;  // what the picture shows
    bool valid = false;      // false until drawn, and after invalidate()
};

Renderer::Renderer(int width, int height, Quality quality) : state_(std::make_unique<State>()) {
    // A constructor has no result to return, so a refused size or a failed surface ends in a 1 x 1
    // picture, and the other methods still have a surface to work on.
    if (!pictureSize(width, height)) width = height = 1;
    state_->surface = render::SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    state_->quality = quality == Quality::Exact ? render::Quality::Exact : render::Quality::Window;
    if (cairo_surface_status(state_->surface.s) != CAIRO_STATUS_SUCCESS) {
        log("render: cannot make a picture of %d x %d", width, height);
        state_->surface = render::SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    }
}

Renderer::~Renderer() = default;

bool Renderer::draw(Node* root) {
    cairo_surface_t* s = state_->surface.s;
    const cairo_matrix_t base = designOnto(width(), height());
    render::DrawList steps = render::collect(root, base);
    // Equal steps would paint the same picture, so it is left as it is. The text frame is closed
    // here as well, so a draw ends one whether it paints or not.
    if (state_->valid && steps == state_->shown) {
        render::endTextFrame();
        return false;
    }
    // If painting fails, valid stays false and the next draw tries again even with equal steps.
    // The return value tells that the picture was repainted, not that it succeeded.
    state_->valid = paintSteps(s, base, steps, state_->quality);
    state_->shown = std::move(steps);
    return true;
}

// Makes the next draw() paint even when the steps have not changed.
void Renderer::invalidate() { state_->valid = false; }

int Renderer::width() const { return cairo_image_surface_get_width(state_->surface.s); }
int Renderer::height() const { return cairo_image_surface_get_height(state_->surface.s); }
int Renderer::stride() const { return cairo_image_surface_get_stride(state_->surface.s); }

// Points into the surface's own memory: it lasts as long as the renderer, shows later draws, and
// has rows stride() bytes apart.
const std::uint8_t* Renderer::pixels() const { return cairo_image_surface_get_data(state_->surface.s); }

void Renderer::toPicture(Picture& out) const { copyPixels(state_->surface.s, out); }

// ---------------------------------------------------------------- screen capture

void captureScreen(CaptureCallback done, const std::string& filename, const Ref* owner) {
    // A name starting with a slash is used as it is; others are appended to the writable path. The
    // choice is made now, not when the capture runs.
    const std::string path =
        !filename.empty() && filename.front() == '/' ? filename : FileUtils::instance().writablePath() + filename;
    // Kept apart from the weak pointer because an empty one also reports expired, and a capture
    // without an owner must still run.
    const bool guarded = owner != nullptr;
    std::weak_ptr<void> alive = owner ? owner->lifetime() : std::weak_ptr<void>();
    // Drawing waits for MainQueue::runPending(), so the picture shows the scene running at that
    // time. If the owner has died by then, done is not called; a missing scene or a failed write
    // calls it with false.
    MainQueue::post([done = std::move(done), path, guarded, alive]() {
        if (guarded && alive.expired()) {
            log("render: the capture into %s was for a screen that is gone", path.c_str());
            return;
        }
        Director& director = Director::instance();
        bool ok = false;
        if (Node* scene = director.getRunningScene()) {
            // Without a view the sizes stay 0, which pictureSize() replaces with the design
            // resolution.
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
