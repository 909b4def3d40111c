#pragma once
// Particle effects. An emitter is a node that reads its definition (a particle plist of
// the usual emitter keys, read as a map) and emits particles while it runs, so that the
// offscreen renderer can draw them and tests can count and place them.
//
// The definition's gravity mode is simulated: particles are emitted at "maxParticles" /
// "particleLifespan" a second up to "maxParticles" alive, each with its own life,
// place ("sourcePosition*", with variance), direction ("angle"), speed, start and finish
// size and colour (each with its variance), and fall with "gravityx" / "gravityy". A
// definition's radial mode, rotation and radial or tangential acceleration are read as
// nothing: those particles fly straight under gravity. Variances draw on the random
// source's effects stream, never on the game's.
//
// "positionType" 0 (the default) leaves each particle in the world where it was emitted,
// so a moving emitter draws a trail; 1 and 2 keep the particles in the emitter's own
// space, moving with it. "blendFuncDestination" 1 adds the particles' light to what lies
// under them.
//
// An emitter with a finite "duration" stops emitting once that time has passed on the
// node's clock; with "autoRemoveOnFinish" it leaves its parent once its last particle has
// died. Every number of a definition comes from a file: one that is not a finite number
// reads as absent, and the particle count is held to kMaxParticles.
#include <string>
#include <vector>

#include "eng/node.h"
#include "eng/value.h"

namespace eng {

class ParticleEmitter : public Node {
public:
    static constexpr int kMaxParticles = 10000;

    // One live particle. Colours are 0 to 1 a channel.
    struct Particle {
        // In the world (the design space) for an emitter whose particles stay where they
        // were emitted, else in the emitter's own space.
        Vec2 position;
        Vec2 velocity;  // points a second
        float red = 1, green = 1, blue = 1, alpha = 1;
        float deltaRed = 0, deltaGreen = 0, deltaBlue = 0, deltaAlpha = 0;  // a second
        float size = 0;  // points across
        float deltaSize = 0;
        float timeToLive = 0;  // seconds
    };

    // The definition file is found through the file search order. A missing or
    // malformed file is logged and gives an emitter with an empty definition (never
    // nullptr), which emits nothing.
    static ParticleEmitter* create(const std::string& definitionFile);
    bool initWithFile(const std::string& definitionFile);

    const std::string& getDefinitionFile() const { return definitionFile_; }
    const ValueMap& getDefinition() const { return definition_; }
    bool hasDefinition() const { return !definition_.empty(); }
    // A number of the definition ("maxParticles", "duration", ...); `fallback` when absent
    // or not a finite number.
    double definitionNumber(const std::string& key, double fallback = 0) const;

    // The particles' image, found through the file search order (a missing image is
    // logged; the name is kept).
    void setTexture(const std::string& imageFile);
    const std::string& getTextureName() const { return textureName_; }
    const std::string& getTexturePath() const { return texturePath_; }

    // Seconds of emission; -1 emits for ever (the definition's "duration", else -1).
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    // Emitting. The particles already out live on after stopSystem().
    bool isActive() const { return active_; }
    void stopSystem();
    // Emits anew from the start, without the particles that were out.
    void resetSystem();
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    // Seconds since the emitter started (or was reset) while running.
    float getElapsed() const { return elapsed_; }

    const std::vector<Particle>& getParticles() const { return particles_; }
    std::size_t getParticleCount() const { return particles_.size(); }
    bool particlesFollowEmitter() const { return followEmitter_; }
    bool isAdditive() const { return additive_; }

    void onEnter() override;
    void update(float dt) override;

protected:
    ParticleEmitter();

private:
    struct Range {
        float value = 0;
        float variance = 0;
    };
    void readDefinition();
    Range range(const std::string& key, const std::string& varianceKey, float fallback = 0) const;
    void emit();
    void moveParticles(float dt);

    std::string definitionFile_;
    ValueMap definition_;
    std::string textureName_;
    std::string texturePath_;
    float duration_ = -1;
    float elapsed_ = 0;
    bool active_ = false;
    bool autoRemove_ = false;
    bool leaving_ = false;

    // The definition, read once.
    int maxParticles_ = 0;
    float emissionRate_ = 0;  // particles a second
    float emitCounter_ = 0;
    Range life_, angle_, speed_, startSize_, finishSize_;
    bool finishSizeIsStart_ = false;
    Range startColour_[4], finishColour_[4];
    Vec2 source_, sourceVariance_, gravity_;
    bool followEmitter_ = false;
    bool additive_ = false;

    std::vector<Particle> particles_;
};

}  // namespace eng
