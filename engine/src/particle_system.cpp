/*
 * Simulates a particle effect described by a definition file. Loading turns the definition into
 * ranges, each a value with a variance, and emit() draws from them once per particle and stores
 * rates of change, so a later step is plain addition. update() is scheduled on entering the tree;
 * it first ages and moves the living particles, then emits into the room left, then checks the
 * duration. An emitter set to remove itself leaves once it has stopped and its last particle is
 * gone.
 */
#include "eng/particle_system.h"

#include <algorithm>
#include <cmath>

#include "eng/actions.h"
#include "eng/device.h"
#include "eng/file_utils.h"
#include "eng/log.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;
// The definition's finish size that means "the start size".
constexpr float kFinishSizeIsStart = -1;

// A uniform draw in [-1, 1) of the effects stream.
float minusOneToOne() { return Random::unit(Random::Stream::Effects) * 2 - 1; }

// A variance of 0 takes nothing from the random stream, so giving a field a variance shifts the
// draws that follow it. A value of 90 with variance 10 lands between 80 and 100.
float drawn(float value, float variance) { return variance == 0 ? value : value + variance * minusOneToOne(); }

float clamped01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

}  // namespace

ParticleEmitter::ParticleEmitter() { setAnchorPoint(Vec2::ANCHOR_MIDDLE); }

ParticleEmitter* ParticleEmitter::create(const std::string& definitionFile) {
    auto* emitter = new ParticleEmitter();
    // The result is ignored: without a definition the caller still gets an emitter, but an
    // inactive one.
    emitter->initWithFile(definitionFile);
    emitter->autorelease();
    return emitter;
}

bool ParticleEmitter::initWithFile(const std::string& definitionFile) {
    Node::init();
    definitionFile_ = definitionFile;
    definition_ = FileUtils::instance().valueMapFromFile(definitionFile);
    if (definition_.empty()) {
        log("ParticleEmitter: no definition in %s", definitionFile.c_str());
        active_ = false;
        return false;
    }
    // A negative duration has no end, so a definition that names none runs until stopSystem().
    duration_ = static_cast<float>(definitionNumber("duration", -1));
    autoRemove_ = definitionNumber("autoRemoveOnFinish", 0) != 0;
    auto tex = definition_.find("textureFileName");
    if (tex != definition_.end() && tex->second.isString() && !tex->second.asString().empty())
        setTexture(tex->second.asString());
    readDefinition();
    active_ = true;
    return true;
}

double ParticleEmitter::definitionNumber(const std::string& key, double fallback) const {
    auto it = definition_.find(key);
    if (it == definition_.end()) return fallback;
    switch (it->second.type()) {
        case Value::Type::Int:
        case Value::Type::Double:
        case Value::Type::Bool:
        case Value::Type::String: {
            const double v = it->second.asDouble();
            // Text that converts to infinity or NaN falls back like a missing key, so callers can
            // count on a finite number.
            return std::isfinite(v) ? v : fallback;
        }
        default:
            return fallback;
    }
}

ParticleEmitter::Range ParticleEmitter::range(const std::string& key, const std::string& varianceKey,
                                              float fallback) const {
    // Held to a float's range, so that nothing drawn from it overflows.
    auto f = [](double v) { return static_cast<float>(std::max(-1e30, std::min(1e30, v))); };
    return Range{f(definitionNumber(key, fallback)), f(definitionNumber(varianceKey, 0))};
}

void ParticleEmitter::readDefinition() {
    const double most = definitionNumber("maxParticles", 0);
    // Limited while still a double, because converting an oversized value to int is undefined.
    maxParticles_ = most > 0 ? static_cast<int>(std::min<double>(most, kMaxParticles)) : 0;
    life_ = range("particleLifespan", "particleLifespanVariance");
    // Spreads a full set over one average lifespan: 100 particles living 2 seconds give 50 a
    // second. A lifespan of 0 or less gives rate 0, and update() then emits nothing. Needs
    // maxParticles_ and life_ to be read first.
    emissionRate_ = life_.value > 0 ? static_cast<float>(maxParticles_) / life_.value : 0;
    angle_ = range("angle", "angleVariance");
    speed_ = range("speed", "speedVariance");
    startSize_ = range("startParticleSize", "startParticleSizeVariance");
    finishSize_ = range("finishParticleSize", "finishParticleSizeVariance");
    finishSizeIsStart_ = finishSize_.value == kFinishSizeIsStart;
    const char* const channels[] = {"Red", "Green", "Blue", "Alpha"};
    for (int c = 0; c < 4; ++c) {
        // Builds keys such as startColorRed and startColorVarianceRed. emit() relies on this
        // channel order.
        startColour_[c] = range(std::string("startColor") + channels[c], std::string("startColorVariance") + channels[c]);
        finishColour_[c] =
            range(std::string("finishColor") + channels[c], std::string("finishColorVariance") + channels[c]);
    }
    const Range sx = range("sourcePositionx", "sourcePositionVariancex");
    const Range sy = range("sourcePositiony", "sourcePositionVariancey");
    source_ = Vec2(sx.value, sy.value);
    sourceVariance_ = Vec2(sx.variance, sy.variance);
    gravity_ = Vec2(range("gravityx", "").value, range("gravityy", "").value);
    followEmitter_ = definitionNumber("positionType", 0) != 0;
    additive_ = definitionNumber("blendFuncDestination", 0) == 1;
}

void ParticleEmitter::setTexture(const std::string& imageFile) {
    textureName_ = imageFile;
    texturePath_ = FileUtils::instance().fullPathForFilename(imageFile);
    if (texturePath_.empty()) log("ParticleEmitter: texture not found: %s", imageFile.c_str());
}

// Ends emission; particles already in the air live out their time in update().
void ParticleEmitter::stopSystem() { active_ = false; }

void ParticleEmitter::resetSystem() {
    // An emitter without a definition stays inactive through a reset.
    active_ = hasDefinition();
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

void ParticleEmitter::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleEmitter::emit() {
    Particle p;
    // A draw below zero counts as 0. Such a particle is still added and takes up room until the
    // next moveParticles().
    p.timeToLive = std::max(0.0f, drawn(life_.value, life_.variance));
    const Vec2 here(drawn(source_.x, sourceVariance_.x), drawn(source_.y, sourceVariance_.y));
    // Particles that stay where they were emitted live in the world from the start.
    p.position = followEmitter_ ? getAnchorPointInPoints() + here
                                : convertToWorldSpace(getAnchorPointInPoints() + here);
    // The definition gives degrees: 90 at speed 100 becomes a velocity of about (0, 100).
    const float a = drawn(angle_.value, angle_.variance) * kPi / 180;
    const float v = drawn(speed_.value, speed_.variance);
    p.velocity = Vec2(std::cos(a) * v, std::sin(a) * v);

    float start[4], finish[4];
    for (int c = 0; c < 4; ++c) {
        start[c] = clamped01(drawn(startColour_[c].value, startColour_[c].variance));
        finish[c] = clamped01(drawn(finishColour_[c].value, finishColour_[c].variance));
    }
    p.size = std::max(0.0f, drawn(startSize_.value, startSize_.variance));
    // Taking the drawn start size, not its range, makes deltaSize 0, so the particle keeps its
    // size for life.
    const float endSize = finishSizeIsStart_ ? p.size : std::max(0.0f, drawn(finishSize_.value, finishSize_.variance));
    p.red = start[0];
    p.green = start[1];
    p.blue = start[2];
    p.alpha = start[3];
    // Rates are per second of life: alpha from 1 to 0 over 2 seconds gives -0.5. The test keeps a
    // zero lifespan out of the divisions.
    if (p.timeToLive > 0) {
        const float t = p.timeToLive;
        p.deltaRed = (finish[0] - start[0]) / t;
        p.deltaGreen = (finish[1] - start[1]) / t;
        p.deltaBlue = (finish[2] - start[2]) / t;
        p.deltaAlpha = (finish[3] - start[3]) / t;
        p.deltaSize = (endSize - p.size) / t;
    }
    particles_.push_back(p);
}

void ParticleEmitter::moveParticles(float dt) {
    for (Particle& p : particles_) {
        p.timeToLive -= dt;
        // Dead ones are skipped here and taken out together after the loop.
        if (p.timeToLive <= 0) continue;
        // Velocity changes before position, so this step's gravity already counts: from rest, -10
        // over 0.1 s gives velocity -1 and a move of -0.1.
        p.velocity += gravity_ * dt;
        p.position += p.velocity * dt;
        p.red = clamped01(p.red + p.deltaRed * dt);
        p.green = clamped01(p.green + p.deltaGreen * dt);
        p.blue = clamped01(p.blue + p.deltaBlue * dt);
        p.alpha = clamped01(p.alpha + p.deltaAlpha * dt);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    }
    // Kept in the order of emission: the newest are drawn on top.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.timeToLive <= 0; }),
                     particles_.end());
}

void ParticleEmitter::update(float dt) {
    // Written this way round so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0)) return;
    moveParticles(dt);
    if (active_ && emissionRate_ > 0) {
        const float every = 1.0f / emissionRate_;
        const auto most = static_cast<std::size_t>(maxParticles_);
        // A full emitter saves up nothing for later.
        if (particles_.size() < most) emitCounter_ += dt;
        // Time left over carries to the next update: at 50 a second, a step of 0.05 emits two and
        // keeps 0.01. New particles stay in their starting state until then, as moving came first.
        while (particles_.size() < most && emitCounter_ > every) {
            emit();
            emitCounter_ -= every;
        }
    }
    if (active_) {
        elapsed_ += dt;
        // Tested after emitting, so the step that reaches the duration still adds its particles.
        if (duration_ >= 0 && elapsed_ >= duration_) active_ = false;
    }
    // Leaves through an action, not from inside the scheduler's own pass.
    if (!active_ && autoRemove_ && particles_.empty() && !leaving_ && hasDefinition()) {
        // Set before the action starts, so that later updates do not start a second one.
        leaving_ = true;
        runAction(RemoveSelf::create());
    }
}

}  // namespace eng
