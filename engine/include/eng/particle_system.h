#pragma once
// Particle effects. Headless nothing is simulated or drawn: an emitter is a node that
// keeps its definition (a particle plist of the usual emitter keys, read as a map) and
// the texture it was given, so that the host and tests can see which effect plays
// where. An emitter with a finite "duration" stops emitting once that time has passed
// on the node's clock; with "autoRemoveOnFinish" it then leaves its parent.
#include <string>

#include "eng/node.h"
#include "eng/value.h"

namespace eng {

class ParticleEmitter : public Node {
public:
    // The definition file is found through the file search order. A missing or
    // malformed file is logged and gives an emitter with an empty definition (never
    // nullptr), which emits nothing.
    static ParticleEmitter* create(const std::string& definitionFile);
    bool initWithFile(const std::string& definitionFile);

    const std::string& getDefinitionFile() const { return definitionFile_; }
    const ValueMap& getDefinition() const { return definition_; }
    bool hasDefinition() const { return !definition_.empty(); }
    // A number of the definition ("maxParticles", "duration", ...); `fallback` when absent.
    double definitionNumber(const std::string& key, double fallback = 0) const;

    // The particles' image, found through the file search order (a missing image is
    // logged; the name is kept).
    void setTexture(const std::string& imageFile);
    const std::string& getTextureName() const { return textureName_; }
    const std::string& getTexturePath() const { return texturePath_; }

    // Seconds of emission; -1 emits for ever (the definition's "duration", else -1).
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    bool isActive() const { return active_; }
    void stopSystem();
    void resetSystem();
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    // Seconds since the emitter started (or was reset) while running.
    float getElapsed() const { return elapsed_; }

    void onEnter() override;
    void update(float dt) override;

protected:
    ParticleEmitter();

private:
    std::string definitionFile_;
    ValueMap definition_;
    std::string textureName_;
    std::string texturePath_;
    float duration_ = -1;
    float elapsed_ = 0;
    bool active_ = false;
    bool autoRemove_ = false;
};

}  // namespace eng
