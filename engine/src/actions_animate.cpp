// Frame animations: the frames of an animation and the action that shows them.
#include "eng/actions.h"

#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "actions_internal.h"

namespace eng {

using namespace detail;

// ---------------------------------------------------------------- Animation

Animation* Animation::create() { return autoreleased(new Animation()); }

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* a = create();
    // Null frames are logged and left out, so the animation may hold fewer frames than the list
    // passed in.
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->delay_ = delayPerUnit;
    a->loops_ = loops;
    return a;
}

Animation::~Animation() {
    // Balances the retain of addSpriteFrame(), once per entry; a frame listed twice was retained
    // twice.
    for (SpriteFrame* f : frames_) f->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Animation: no sprite frame given");
        return;
    }
    frame->retain();
    frames_.push_back(frame);
}

void Animation::addSpriteFrameWithFile(const std::string& file) {
    const std::string path = FileUtils::instance().fullPathForFilename(file);
    Size size;
    if (path.empty() || !TextureCache::instance().sizeOf(path, size)) {
        log("Animation: image not found: %s", file.c_str());
        return;
    }
    // The frame covers the whole image, unrotated and without offset, which is why the size must
    // be known first.
    addSpriteFrame(SpriteFrame::create(file, path, Rect(0, 0, size.width, size.height), false, Vec2(), size));
}

Animation* Animation::clone() const {
    // The copy has its own list but shares the frame objects, each retained once more. The restore
    // flag is not a parameter of the factory and is carried over separately.
    Animation* a = createWithSpriteFrames(frames_, delay_, loops_);
    a->restore_ = restore_;
    return a;
}

// ---------------------------------------------------------------- Animate

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        log("Animate::create: no animation given");
        return nullptr;
    }
    auto* a = new Animate();
    animation->retain();
    a->animation_ = animation;
    // The delay is converted once and then multiplied, so the duration is an exact multiple of it:
    // 100000 per frame with 4 frames and 2 loops makes 800000. Later changes to the animation's
    // delay or loops do not alter this duration.
    a->perFrame_ = nonNegative(animation->getDelayPerUnit());
    a->duration_ = a->perFrame_ * static_cast<Micros>(animation->getFrames().size()) *
                   static_cast<Micros>(animation->getLoops());
    return autoreleased(a);
}

Animate::~Animate() {
    if (originalFrame_) originalFrame_->release();
    animation_->release();
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No frame is shown yet; -1 matches no index, so the first progress call sets a frame even
    // when it is frame 0.
    shown_ = -1;
    // The action can be started again, as a repeat does, so the frame kept from the previous run
    // is released first.
    if (originalFrame_) originalFrame_->release();
    originalFrame_ = nullptr;
    originalImage_.clear();
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite) {
        log("Animate: the target is not a sprite");
        return;
    }
    // Remembers the look to return to. The image name serves when the sprite has no frame to give.
    if (animation_->getRestoreOriginalFrame()) {
        originalFrame_ = sprite->getSpriteFrame();
        if (originalFrame_) originalFrame_->retain();
        originalImage_ = sprite->getImageName();
    }
}

// Puts the old look back, by frame if there was one and otherwise by image. This must come before
// the base stop(), which clears target_.
void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (sprite && animation_->getRestoreOriginalFrame()) {
        if (originalFrame_)
            sprite->setSpriteFrame(originalFrame_);
        else if (!originalImage_.empty())
            sprite->setTexture(originalImage_);
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    progressTo(static_cast<Micros>(std::llround(static_cast<double>(t) * static_cast<double>(duration_))));
}

void Animate::progressTo(Micros elapsed) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    const auto& frames = animation_->getFrames();
    if (!sprite || frames.empty()) return;
    const Micros total = static_cast<Micros>(frames.size()) * static_cast<Micros>(animation_->getLoops());
    // Picks the frame by whole delays. With 100000 per frame, 4 frames and 2 loops, 250000 gives
    // index 2; the end, 800000, gives 8, which is capped to 7 and shows frame 3 instead of
    // wrapping to frame 0. Without a delay the last frame shows at once.
    Micros index = perFrame_ > 0 ? elapsed / perFrame_ : total - 1;
    if (index >= total) index = total - 1;
    if (index < 0) index = 0;
    const int frame = static_cast<int>(index % static_cast<Micros>(frames.size()));
    // The sprite is touched only when the index changes, not on every engine frame.
    if (frame != shown_) {
        shown_ = frame;
        sprite->setSpriteFrame(frames[static_cast<std::size_t>(frame)]);
    }
}

Animate* Animate::clone() const { return create(animation_->clone()); }

Animate* Animate::reverse() const {
    // Reverses the order of the frames; delay, loop count and restore flag stay the same.
    std::vector<SpriteFrame*> rev(animation_->getFrames().rbegin(), animation_->getFrames().rend());
    Animation* a = Animation::createWithSpriteFrames(rev, animation_->getDelayPerUnit(), animation_->getLoops());
    a->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return create(a);
}

}  // namespace eng
