/*
 * Reads sprite sheets into a cache of named frames, remembers image sizes by path, and builds
 * sprites that show a whole image or one frame of a sheet. Data runs from the plist through
 * SpriteFrame and SpriteFrameCache to Sprite, which copies the frame's path, rectangle and size
 * and holds a reference to the frame. A sheet has to be added before its frames are asked for by
 * name, since the lookup loads nothing. Objects are reference counted: the create functions return
 * autoreleased ones, and the cache and the sprites retain the frames they store.
 */
#include "eng/sprite.h"

#include "render/images.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "eng/file_utils.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/value.h"

namespace eng {

// ---------------------------------------------------------------- text forms

namespace {

// The numbers of a "{{1,2},{3,4}}" text, in order.
bool numbersOf(const std::string& text, float* out, std::size_t want) {
    // Braces, commas and blanks all count as plain separators, so nesting is not checked:
    // "{{1,2},{3,4}}" and "1 2 3 4" give the same four numbers.
    std::size_t n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        char c = *p;
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++p;
            continue;
        }
        // Tested before the write, so a text with too many numbers fails and out is not overrun.
        if (n == want) return false;
        // from_chars accepts a leading minus but not a plus.
        if (*p == '+') ++p;
        double v = 0;
        auto r = std::from_chars(p, end, v);
        // Some of out may be filled by now, which is why the callers parse into a local array and
        // copy it only on success.
        if (r.ec != std::errc()) return false;
        out[n++] = static_cast<float>(v);
        p = r.ptr;
    }
    return n == want;
}

// Keeps the trailing slash so a file name can be appended directly: "ui/a.plist" gives "ui/", and
// "a.plist" gives an empty text.
std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A dot counts only after the last slash: "ui/a.plist" becomes "ui/a.png", while "v1.2/a" becomes
// "v1.2/a.png".
std::string withExtension(const std::string& path, const std::string& ext) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Tries key a, then b, which lets one call cover two spellings of a field. The result refers into
// m or to the shared Null, so m must outlive it.
const Value& entry(const ValueMap& m, const char* a, const char* b = nullptr) {
    auto it = m.find(a);
    if (it != m.end()) return it->second;
    if (b) {
        it = m.find(b);
        if (it != m.end()) return it->second;
    }
    return Value::Null;
}

}  // namespace

// Needs exactly four numbers; on failure out keeps its old value. The size and point forms below
// do the same with two.
bool parseRectText(const std::string& text, Rect& out) {
    float v[4];
    if (!numbersOf(text, v, 4)) return false;
    out = Rect(v[0], v[1], v[2], v[3]);
    return true;
}

bool parseSizeText(const std::string& text, Size& out) {
    float v[2];
    if (!numbersOf(text, v, 2)) return false;
    out = Size(v[0], v[1]);
    return true;
}

bool parsePointText(const std::string& text, Vec2& out) {
    float v[2];
    if (!numbersOf(text, v, 2)) return false;
    out = Vec2(v[0], v[1]);
    return true;
}

// ---------------------------------------------------------------- SpriteFrame

SpriteFrame* SpriteFrame::create(const std::string& name, const std::string& texturePath, const Rect& rect,
                                 bool rotated, const Vec2& offset, const Size& originalSize) {
    auto* f = new SpriteFrame();
    f->name_ = name;
    f->texturePath_ = texturePath;
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    // An original size lacking a positive width or height is replaced by the size of the
    // rectangle.
    f->originalSize_ = (originalSize.width > 0 && originalSize.height > 0) ? originalSize : rect.size;
    f->autorelease();
    return f;
}

// ---------------------------------------------------------------- SpriteFrameCache

SpriteFrameCache& SpriteFrameCache::instance() {
    // Held through a pointer that is not deleted here, so the destructor does not run on its own
    // at program exit.
    static SpriteFrameCache* c = new SpriteFrameCache();
    return *c;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { addSpriteFramesWithFile(plist, ""); }

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    // Compares the name as the caller wrote it, not the resolved path, so one sheet under two
    // spellings is read twice.
    if (isSpriteFramesWithFileLoaded(plist)) return;
    FileUtils& fu = FileUtils::instance();
    const std::string full = fu.fullPathForFilename(plist);
    if (full.empty()) {
        log("SpriteFrameCache: sprite sheet not found: %s", plist.c_str());
        return;
    }
    // The iterator and the metadata reference below point into this map, so it has to live until
    // the loop ends.
    const ValueMap dict = fu.valueMapFromFile(full);
    auto framesIt = dict.find("frames");
    if (framesIt == dict.end() || !framesIt->second.isMap()) {
        log("SpriteFrameCache: %s holds no frames", plist.c_str());
        return;
    }
    const ValueMap& meta = entry(dict, "metadata").asMap();
    const int format = static_cast<int>(entry(meta, "format").asInt());

    std::string texture;
    // A texture given by the caller wins, then the one named in the metadata, then the sheet's own
    // name: "ui/a.plist" falls back to "ui/a.png".
    if (!textureFile.empty()) {
        texture = fu.fullPathForFilename(textureFile);
        if (texture.empty()) texture = dirOf(full) + textureFile;
    } else {
        const std::string named = entry(meta, "textureFileName", "realTextureFileName").asString();
        texture = named.empty() ? withExtension(full, ".png") : dirOf(full) + named;
    }
    // A missing texture does not stop the load. The frames are still added with their rectangles,
    // and a sprite using one gets hasImage_ false.
    if (!fu.isFileExist(texture)) {
        log("SpriteFrameCache: texture of %s not found: %s", plist.c_str(), texture.c_str());
        texture.clear();
    }

    std::size_t added = 0;
    for (const auto& [name, v] : framesIt->second.asMap()) {
        const ValueMap& f = v.asMap();
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated = false;
        bool ok = false;
        // A sheet without a format also reads as 0, so the "width" key decides whether the numbers
        // stand in separate fields or in brace texts.
        if (format == 0 && f.count("width")) {
            rect = Rect(static_cast<float>(entry(f, "x").asDouble()), static_cast<float>(entry(f, "y").asDouble()),
                        static_cast<float>(entry(f, "width").asDouble()),
                        static_cast<float>(entry(f, "height").asDouble()));
            offset = Vec2(static_cast<float>(entry(f, "offsetX").asDouble()),
                          static_cast<float>(entry(f, "offsetY").asDouble()));
            original = Size(std::abs(static_cast<float>(entry(f, "originalWidth").asDouble())),
                            std::abs(static_cast<float>(entry(f, "originalHeight").asDouble())));
            ok = rect.size.width > 0 && rect.size.height > 0;
        } else {
            // Only the rectangle decides whether the frame is accepted; an unreadable offset or
            // original size leaves the value as declared above.
            ok = parseRectText(entry(f, "frame", "textureRect").asString(), rect);
            parsePointText(entry(f, "offset", "spriteOffset").asString(), offset);
            parseSizeText(entry(f, "sourceSize", "spriteSourceSize").asString(), original);
            rotated = entry(f, "rotated", "textureRotated").asBool();
        }
        if (!ok) {
            log("SpriteFrameCache: frame %s of %s is malformed", name.c_str(), plist.c_str());
            continue;
        }
        addSpriteFrame(SpriteFrame::create(name, texture, rect, rotated, offset, original), name);
        ++added;
    }
    // Recorded even when no frame was added, so the sheet is not parsed again. The early returns
    // above skip this, so those sheets can be tried again later.
    loaded_.push_back(plist);
    if (added == 0) log("SpriteFrameCache: %s added no frames", plist.c_str());
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return std::find(loaded_.begin(), loaded_.end(), plist) != loaded_.end();
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retained before the old entry is released, so adding the very frame already stored under
    // this name cannot destroy it.
    frame->retain();
    auto it = frames_.find(name);
    if (it != frames_.end()) {
        it->second->release();
        it->second = frame;
    } else {
        frames_.emplace(name, frame);
    }
}

// The pointer is borrowed from the cache; a caller that keeps it must retain it, as
// Sprite::setSpriteFrame does.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second;
}

// The sheet stays in loaded_, so adding it again does not bring this frame back until
// removeSpriteFrames has run.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = frames_.find(name);
    if (it == frames_.end()) return;
    it->second->release();
    frames_.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    std::map<std::string, SpriteFrame*> old;
    // Emptied by swap first, so the map holds no released pointer while the frames go.
    old.swap(frames_);
    for (auto& [n, f] : old) f->release();
    loaded_.clear();
}

// ---------------------------------------------------------------- TextureCache

TextureCache& TextureCache::instance() {
    static TextureCache* c = new TextureCache();
    return *c;
}

bool TextureCache::sizeOf(const std::string& fullPath, Size& out) {
    auto it = sizes_.find(fullPath);
    if (it != sizes_.end()) {
        out = it->second;
        return true;
    }
    // Only successful reads are stored, so a file that could not be read is tried again on the
    // next call.
    int w = 0, h = 0;
    if (!Image::sizeOf(fullPath, w, h)) return false;
    out = Size(static_cast<float>(w), static_cast<float>(h));
    sizes_.emplace(fullPath, out);
    return true;
}

// The renderer's decoded images go with the sizes, so a file read again is drawn anew.
void TextureCache::removeAllTextures() {
    sizes_.clear();
    render::forgetImages("");
}

void TextureCache::removeTextureForKey(const std::string& fullPath) {
    sizes_.erase(fullPath);
    if (!fullPath.empty()) render::forgetImages(fullPath);
}

// ---------------------------------------------------------------- Sprite

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite::~Sprite() {
    if (frame_) frame_->release();
}

bool Sprite::init() { return Node::init(); }

Sprite* Sprite::create() {
    auto* s = new Sprite();
    s->init();
    s->autorelease();
    return s;
}

// Returns a sprite even when the image cannot be read; it then has zero size and hasImage_ false.
Sprite* Sprite::create(const std::string& file) {
    auto* s = new Sprite();
    s->initWithFile(file);
    s->autorelease();
    return s;
}

// True means the node was set up, not that the image was found.
bool Sprite::initWithFile(const std::string& file) {
    if (!init()) return false;
    setTexture(file);
    return true;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto* s = new Sprite();
    s->init();
    s->autorelease();
    SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    if (!f) {
        log("Sprite: sprite frame not found: %s", frameName.c_str());
        // The wanted name is kept on the sprite although it has no frame.
        s->frameName_ = frameName;
        return s;
    }
    s->setSpriteFrame(f);
    return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* s = new Sprite();
    s->init();
    s->autorelease();
    if (!frame) {
        log("Sprite: no sprite frame given");
        return s;
    }
    s->setSpriteFrame(frame);
    return s;
}

void Sprite::setTexture(const std::string& file) {
    // All state of the former frame or image is dropped before the lookup, so a failed load leaves
    // a blank sprite and not a mix of old and new.
    if (frame_) {
        frame_->release();
        frame_ = nullptr;
    }
    frameName_.clear();
    imageName_ = file;
    imagePath_.clear();
    hasImage_ = false;
    textureRect_ = Rect::ZERO;
    const std::string path = file.empty() ? std::string() : FileUtils::instance().fullPathForFilename(file);
    Size size;
    if (path.empty() || !TextureCache::instance().sizeOf(path, size)) {
        log("Sprite: image not found or unreadable: %s", file.c_str());
        setContentSize(Size::ZERO);
        return;
    }
    imagePath_ = path;
    hasImage_ = true;
    textureRect_ = Rect(0, 0, size.width, size.height);
    setContentSize(size);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Sprite: no sprite frame given");
        return;
    }
    // Retain comes before release because the new frame may be the one already held.
    frame->retain();
    if (frame_) frame_->release();
    frame_ = frame;
    frameName_ = frame->getName();
    imagePath_ = frame->getTexturePath();
    imageName_ = baseName(imagePath_);
    hasImage_ = !imagePath_.empty();
    textureRect_ = frame->getRect();
    // The node takes the original size, not the rectangle's: a 40 by 30 rectangle with an original
    // size of 64 by 64 makes a 64 by 64 sprite.
    setContentSize(frame->getOriginalSize());
}

// An unknown name leaves the sprite as it was, frameName_ included, unlike
// createWithSpriteFrameName.
void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    if (!f) {
        log("Sprite: sprite frame not found: %s", frameName.c_str());
        return;
    }
    setSpriteFrame(f);
}

}  // namespace eng
