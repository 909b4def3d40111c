// Decoded images and their copies for the offscreen renderer.
#include "render/images.h"

#include <stb/stb_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

#include "eng/log.h"
#include "render/common.h"

namespace eng::render {

namespace {

// Decodes image files into Cairo surfaces and keeps them, with tinted and scaled copies, in a
// store that drawing code reads through Images. A request for a scaled copy falls back to the
// tinted or plain surface, and that to the file's entry, which looks at the disk at most once per
// frame number. Images made while reuse is on share one store; otherwise each owns its own.
// Surfaces handed out are borrowed. endImageFrame has to follow each picture, because advancing
// the frame number is what makes the shared store look at files again and judge which copies are
// stale.
cairo_surface_t* decodeWithStb(const std::string& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) return nullptr;
    cairo_surface_t* s = nullptr;
    // Cairo image surfaces hold at most 32767 pixels a side. A larger image leaves s null, and the
    // decoded pixels are still freed below.
    if (w > 0 && h > 0 && w <= 32767 && h <= 32767) {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            s = nullptr;
        }
    }
    if (s) {
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            // The cast comes first so that the product is not computed in int: row 29999 of a
            // 30000 pixel wide image starts near byte 3.6 billion, past what a 32-bit int holds.
            const unsigned char* src = px + static_cast<std::size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                const unsigned a = src[x * 4 + 3];
                // stb gives straight alpha, while ARGB32 wants colours already multiplied by it:
                // red 200 at alpha 128 becomes 200 * 128 / 255 = 100.
                const unsigned r = src[x * 4] * a / 255, g = src[x * 4 + 1] * a / 255, b = src[x * 4 + 2] * a / 255;
                row[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        cairo_surface_mark_dirty(s);
    }
    stbi_image_free(px);
    return s;
}

cairo_surface_t* decode(const std::string& path) {
    // The name only picks which decoder goes first. stb looks at the content, so a JPEG named .png
    // fails in Cairo and is still read below.
    if (endsWithNoCase(path, ".png")) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
        cairo_surface_destroy(s);
    }
    return decodeWithStb(path);
}

// A copy of an image with every pixel multiplied by a colour (premultiplied data, so the
// same factor applies to alpha-weighted channels).
cairo_surface_t* tinted(cairo_surface_t* src, const Color3B& c) {
    const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, src, 0, 0);
    // SOURCE copies alpha as it is. Painting into a fresh ARGB32 surface also gives the loop below
    // one known pixel layout, even when the PNG loader returned another format.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            // The factor is at most 1, so no channel can rise above the untouched alpha and the
            // pixel stays validly premultiplied. Channel 100 with tint 128 gives 50.
            const std::uint32_t r = ((p >> 16) & 255) * c.r / 255, g = ((p >> 8) & 255) * c.g / 255,
                                b = (p & 255) * c.b / 255;
            row[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// The part of `src` that a key names, through the key's matrix, sampled the way a
// picture samples an image it stretches or turns.
cairo_surface_t* scaledCopy(cairo_surface_t* src, const ScaledKey& k) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, k.width(), k.height());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_matrix_t m;
    // Moving by minus left and top puts the box's corner on pixel (0, 0). With yy = -2 and rows 0
    // to 10, the box spans -20 to 0, so rows move down by 20.
    cairo_matrix_init(&m, k.xx, k.yx, k.xy, k.yy, -k.left(), -k.top());
    cairo_set_matrix(cr, &m);
    cairo_rectangle(cr, k.rx, k.ry, k.rw, k.rh);
    cairo_clip(cr);
    cairo_set_source_surface(cr, src, 0, 0);
    // Padding keeps the outer edge of a whole image from fading into transparency when it is
    // resampled.
    cairo_pattern_set_extend(cairo_get_source(cr), k.pad ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// The box of the key's part through its matrix (without the move).
void boxOf(const ScaledKey& k, double& minX, double& minY, double& maxX, double& maxY) {
    minX = minY = HUGE_VAL;
    maxX = maxY = -HUGE_VAL;
    // Any corner can be the extreme once the matrix turns or mirrors. A quarter turn (xx 0, yx 1,
    // xy -1, yy 0) takes a 10 by 4 part at the origin to x from -4 to 0 and y from 0 to 10.
    for (const double x : {k.rx, k.rx + k.rw}) {
        for (const double y : {k.ry, k.ry + k.rh}) {
            const double px = k.xx * x + k.xy * y, py = k.yx * x + k.yy * y;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
}

// What a file looked like when it was decoded.
struct FileStamp {
    bool exists = false;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && size == o.size && mtimeNs == o.mtimeNs;
    }
};

// A file that cannot be examined gets the default stamp. Two such stamps compare equal, so a
// missing file is not decoded again until it appears.
FileStamp stampOf(const std::string& path) {
    FileStamp f;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return f;
    f.exists = true;
    f.size = st.st_size;
    f.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return f;
}

bool g_reuse = true;

// Scaled copies kept before those unused during the last picture are let go.
constexpr std::size_t kScaledBytes = std::size_t{64} << 20;

}  // namespace

// Doubles are compared exactly, so the slightest change of scale makes a new entry. The matrix's
// move is not part of the key, so one copy serves an image wherever it is placed.
bool ScaledKey::operator<(const ScaledKey& o) const {
    return std::tie(path, tint.r, tint.g, tint.b, rx, ry, rw, rh, xx, yx, xy, yy, pad) <
           std::tie(o.path, o.tint.r, o.tint.g, o.tint.b, o.rx, o.ry, o.rw, o.rh, o.xx, o.yx, o.xy, o.yy, o.pad);
}

int ScaledKey::left() const {
    double x0, y0, x1, y1;
    boxOf(*this, x0, y0, x1, y1);
    // Floor, not a cast, since the box often lies at negative places: -3.2 must give -4.
    return static_cast<int>(std::floor(x0));
}

int ScaledKey::top() const {
    double x0, y0, x1, y1;
    boxOf(*this, x0, y0, x1, y1);
    return static_cast<int>(std::floor(y0));
}

int ScaledKey::width() const {
    double x0, y0, x1, y1;
    boxOf(*this, x0, y0, x1, y1);
    // Both ends round outwards before subtracting. A box from 0.4 to 10.2 touches 11 pixels,
    // though its length rounds up to only 10.
    return static_cast<int>(std::ceil(x1) - std::floor(x0));
}

int ScaledKey::height() const {
    double x0, y0, x1, y1;
    boxOf(*this, x0, y0, x1, y1);
    return static_cast<int>(std::ceil(y1) - std::floor(y0));
}

struct Images::Store {
    struct File {
        SurfaceRef plain;  // nullptr: the file could not be read
        FileStamp stamp;
        unsigned long checked = 0;  // the picture that last looked at the file on disk
        std::map<std::uint32_t, SurfaceRef> tints;
    };
    struct Scaled {
        SurfaceRef surface;
        unsigned long used = 0;
    };
    std::map<std::string, File> files;
    std::map<ScaledKey, Scaled> scaled;
    // Kept equal to the sum of bytesOf over `scaled`; whatever adds or erases a copy must adjust
    // it.
    std::size_t scaledBytes = 0;
    unsigned long frame = 1;

    static Store& run() {
        static Store* store = new Store();
        return *store;
    }

    // Three ways out: already checked this frame, unchanged on disk, or decoded anew. The
    // reference stays valid while other files are added, because map entries do not move, but not
    // past a forget of this path.
    File& file(const std::string& path) {
        auto it = files.find(path);
        if (it != files.end() && it->second.checked == frame) return it->second;
        // Taken before decoding, so a file rewritten meanwhile shows a different stamp at the next
        // check and is read again.
        const FileStamp now = stampOf(path);
        if (it != files.end() && it->second.stamp == now) {
            it->second.checked = frame;
            return it->second;
        }
        // The old tints and scaled copies go with the entry; `it` must not be used after this.
        if (it != files.end()) forget(path);
        File f;
        f.plain = SurfaceRef(decode(path));
        if (!f.plain.s) log("render: cannot read the image %s", path.c_str());
        f.stamp = now;
        f.checked = frame;
        // A failed decode is stored too, as a null surface, so it is neither retried nor logged
        // again while the stamp stays the same.
        return files.emplace(path, std::move(f)).first->second;
    }

    void forget(const std::string& path) {
        if (path.empty()) {
            files.clear();
            scaled.clear();
            scaledBytes = 0;
            return;
        }
        files.erase(path);
        for (auto it = scaled.begin(); it != scaled.end();) {
            if (it->first.path != path) {
                ++it;
                continue;
            }
            // Measured before the erase, which destroys the surface.
            scaledBytes -= bytesOf(it->second.surface.s);
            it = scaled.erase(it);
        }
    }

    void endFrame() {
        // Nothing is dropped up to 64 MiB, which is sixteen 1024 by 1024 copies. Above it, only
        // copies unused in this frame go, so the total can stay over the limit if the picture
        // needed them.
        if (scaledBytes > kScaledBytes) {
            for (auto it = scaled.begin(); it != scaled.end();) {
                if (it->second.used == frame) {
                    ++it;
                    continue;
                }
                scaledBytes -= bytesOf(it->second.surface.s);
                it = scaled.erase(it);
            }
        }
        // Last, because the loop above compares against the frame just drawn.
        ++frame;
    }

    static std::size_t bytesOf(cairo_surface_t* s) {
        return s ? static_cast<std::size_t>(cairo_image_surface_get_stride(s)) *
                       static_cast<std::size_t>(cairo_image_surface_get_height(s))
                 : 0;
    }
};

bool reuseOn() { return g_reuse; }

// own_ records the choice made here, so the destructor stays right even if reuse is switched
// during this object's life.
Images::Images() : store_(g_reuse ? &Store::run() : new Store()), own_(!g_reuse) {}

Images::~Images() {
    if (own_) delete store_;
}

cairo_surface_t* Images::get(const std::string& path, const Color3B& tint) {
    Store::File& f = store_->file(path);
    if (!f.plain.s || tint == Color3B::WHITE) return f.plain.s;
    // One number per colour: (255, 128, 0) becomes 0xff8000.
    const std::uint32_t key = (std::uint32_t{tint.r} << 16) | (std::uint32_t{tint.g} << 8) | tint.b;
    auto t = f.tints.find(key);
    if (t == f.tints.end()) t = f.tints.emplace(key, SurfaceRef(tinted(f.plain.s, tint))).first;
    return t->second.s;
}

cairo_surface_t* Images::scaled(const ScaledKey& key) {
    auto it = store_->scaled.find(key);
    if (it == store_->scaled.end()) {
        // Only a miss reaches the file check. A hit relies on the caller having called get for the
        // path in the same picture, as the painter does before asking for a copy.
        cairo_surface_t* src = get(key.path, key.tint);
        if (!src) return nullptr;
        Store::Scaled s;
        s.surface = SurfaceRef(scaledCopy(src, key));
        store_->scaledBytes += Store::bytesOf(s.surface.s);
        it = store_->scaled.emplace(key, std::move(s)).first;
    }
    // Marks hits and new copies alike, which keeps them through this picture's endFrame.
    it->second.used = store_->frame;
    return it->second.surface.s;
}

void endImageFrame() { Images::Store::run().endFrame(); }

void forgetImages(const std::string& path) { Images::Store::run().forget(path); }

}  // namespace eng::render

namespace eng {

// Belongs between pictures: an Images made earlier still points at the shared store, and turning
// reuse off destroys the surfaces it handed out.
void setRenderReuse(bool keep) {
    render::g_reuse = keep;
    if (!keep) render::forgetImages("");
}

}  // namespace eng
