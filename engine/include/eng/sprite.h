#pragma once
// Sprites: a node that shows an image file, or one frame of a sprite sheet. Nothing is
// drawn headless; what a sprite shows stays readable (image name and path, frame name,
// the rectangle of the sheet it shows) and its content size is the image's real size,
// read from the file's header.
#include <map>
#include <string>
#include <vector>

#include "eng/node.h"

namespace eng {

// One frame of a sprite sheet: a rectangle of a texture file.
class SpriteFrame : public Ref {
public:
    // `texturePath` is a full path (or empty for a frame of an unknown sheet).
    static SpriteFrame* create(const std::string& name, const std::string& texturePath, const Rect& rect,
                               bool rotated = false, const Vec2& offset = Vec2(),
                               const Size& originalSize = Size());

    const std::string& getName() const { return name_; }
    const std::string& getTexturePath() const { return texturePath_; }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    // The untrimmed size: the sprite's content size.
    const Size& getOriginalSize() const { return originalSize_; }

private:
    SpriteFrame() = default;
    std::string name_;
    std::string texturePath_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

// The frames of every sprite sheet loaded so far, by frame name.
class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    // Reads a sheet's plist ("frames": name -> {frame "{{x,y},{w,h}}", rotated, offset,
    // sourceSize}; "metadata": textureFileName, relative to the plist). Formats 0 to 3
    // of the sheet writers are understood. A missing or unreadable sheet is logged and
    // adds nothing. Loading a sheet twice is harmless.
    void addSpriteFramesWithFile(const std::string& plist);
    // The same, with the texture file given.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // nullptr when no loaded sheet has the frame.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    std::size_t size() const { return frames_.size(); }

    ~SpriteFrameCache();

private:
    SpriteFrameCache() = default;
    std::map<std::string, SpriteFrame*> frames_;
    std::vector<std::string> loaded_;
};

// The image sizes read so far, by full path. Headless, a texture is only its size.
class TextureCache {
public:
    static TextureCache& instance();

    // The pixel size of the image at `fullPath`; false when it cannot be read.
    bool sizeOf(const std::string& fullPath, Size& out);
    void removeAllTextures();
    void removeTextureForKey(const std::string& fullPath);
    std::size_t size() const { return sizes_.size(); }

private:
    TextureCache() = default;
    std::map<std::string, Size> sizes_;
};

class Sprite : public Node {
public:
    // An empty sprite (no image, size 0).
    static Sprite* create();
    // An image file, found through the file search order. A missing or unreadable image
    // is logged and gives an empty sprite of size 0 that still remembers the name.
    static Sprite* create(const std::string& file);
    // A frame from the sprite-frame cache; a frame that is not there is logged and gives
    // an empty sprite that remembers the frame name.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);

    bool init() override;
    bool initWithFile(const std::string& file);

    // Shows another image file; the content size follows the image.
    void setTexture(const std::string& file);
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    // The frame shown, when the sprite shows one (retained), else nullptr.
    SpriteFrame* getSpriteFrame() const { return frame_; }

    // The image file name as the game gave it ("bt_verde.png"); for a frame, the sheet's
    // texture file name.
    const std::string& getImageName() const { return imageName_; }
    // The full path of the image shown; empty when the image was not found.
    const std::string& getImagePath() const { return imagePath_; }
    // The frame name when the sprite shows a sheet frame, else empty.
    const std::string& getFrameName() const { return frameName_; }
    // The rectangle of the image shown (the whole image, or the frame's place in its sheet).
    const Rect& getTextureRect() const { return textureRect_; }
    // Whether an image was found for it.
    bool hasImage() const { return hasImage_; }

    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    ~Sprite() override;

protected:
    Sprite();

private:
    std::string imageName_;
    std::string imagePath_;
    std::string frameName_;
    Rect textureRect_;
    SpriteFrame* frame_ = nullptr;
    bool hasImage_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

// "{{x,y},{w,h}}", "{w,h}" and "{x,y}" texts of sheet plists; false when malformed.
bool parseRectText(const std::string& text, Rect& out);
bool parseSizeText(const std::string& text, Size& out);
bool parsePointText(const std::string& text, Vec2& out);

}  // namespace eng
