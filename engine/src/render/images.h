#pragma once
// Images for the offscreen renderer: files decoded into Cairo surfaces, their tinted
// copies, and copies scaled to the size they are shown at, kept from one picture to the
// next while reuse is on.
#include <cairo.h>

#include <string>
#include <utility>

#include "eng/types.h"

namespace eng::render {

// Owns one reference to a surface.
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
    SurfaceRef(const SurfaceRef&) = delete;
    SurfaceRef& operator=(const SurfaceRef&) = delete;
};

// A part of an image as a picture shows it, turned and stretched but not yet moved:
// which pixels of which image (and tint), and the linear part of the matrix that takes
// image pixels onto the picture.
struct ScaledKey {
    std::string path;
    Color3B tint;
    double rx = 0, ry = 0, rw = 0, rh = 0;  // the part of the image, in its pixels
    double xx = 1, yx = 0, xy = 0, yy = 1;  // image pixels onto picture pixels
    bool pad = false;                       // the part is the whole image: its edges extend
    bool operator<(const ScaledKey& o) const;
    // The copy's place relative to the matrix's origin, in whole pixels, and its size.
    int left() const;
    int top() const;
    int width() const;
    int height() const;
};

// The images of one picture's drawing. Each surface answered stays valid until the
// picture is finished (endImageFrame). While reuse is on, they come from one store for
// the whole run: a file is decoded again only when it changed on disk (size or time) or
// the texture cache let go of it; with reuse off, every picture decodes its own.
class Images {
public:
    Images();
    ~Images();
    Images(const Images&) = delete;
    Images& operator=(const Images&) = delete;

    // The image at `path` multiplied by `tint` (white: as it is); nullptr (logged once per
    // picture) when it cannot be read.
    cairo_surface_t* get(const std::string& path, const Color3B& tint);
    // The part of the image through the key's matrix, on a surface of the key's size whose
    // pixel (0, 0) lies at (left, top) from the matrix's origin; nullptr when the image
    // cannot be read.
    cairo_surface_t* scaled(const ScaledKey& key);

    struct Store;

private:
    Store* store_;  // the run's, or this picture's own with reuse off
    bool own_;
};

// Marks the end of one picture's drawing: scaled copies not used since are let go once
// they take much memory.
void endImageFrame();

// Forgets every decoded image and copy of the file (every file for an empty path).
void forgetImages(const std::string& path);

}  // namespace eng::render
