#include "eng/particle_system.h"

#include "eng/actions.h"
#include "eng/file_utils.h"
#include "eng/log.h"

namespace eng {

ParticleEmitter::ParticleEmitter() { setAnchorPoint(Vec2::ANCHOR_MIDDLE); }

ParticleEmitter* ParticleEmitter::create(const std::string& definitionFile) {
    auto* emitter = new ParticleEmitter();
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
    duration_ = static_cast<float>(definitionNumber("duration", -1));
    autoRemove_ = definitionNumber("autoRemoveOnFinish", 0) != 0;
    auto tex = definition_.find("textureFileName");
    if (tex != definition_.end() && tex->second.isString() && !tex->second.asString().empty())
        setTexture(tex->second.asString());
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
        case Value::Type::String:
            return it->second.asDouble();
        default:
            return fallback;
    }
}

void ParticleEmitter::setTexture(const std::string& imageFile) {
    textureName_ = imageFile;
    texturePath_ = FileUtils::instance().fullPathForFilename(imageFile);
    if (texturePath_.empty()) log("ParticleEmitter: texture not found: %s", imageFile.c_str());
}

void ParticleEmitter::stopSystem() { active_ = false; }

void ParticleEmitter::resetSystem() {
    active_ = hasDefinition();
    elapsed_ = 0;
}

void ParticleEmitter::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleEmitter::update(float dt) {
    if (!active_) return;
    elapsed_ += dt;
    if (duration_ >= 0 && elapsed_ >= duration_) {
        active_ = false;
        // Leaves through an action, not from inside the scheduler's own pass.
        if (autoRemove_) runAction(RemoveSelf::create());
    }
}

}  // namespace eng
