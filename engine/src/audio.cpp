/*
 * Keeps a record of sounds and passes each request on to an output if one is set. play2d gives out
 * an id, adds the request to a lasting history and lists the id with its volume as playing; the
 * calls that take an id look it up there first. An id counts as playing until stop, stopAll or
 * reset. The record works the same with no output.
 */
#include "eng/audio.h"

#include <algorithm>
#include <map>
#include <utility>

#include "eng/file_utils.h"
#include "eng/log.h"

namespace eng {

namespace {

struct AudioState {
    std::vector<AudioEngine::Played> played;
    std::map<int, float> playing;  // id -> volume
    int nextId = 0;
};

// A function-local static is built on first use, so other static initialisers can already call in.
AudioState& state() {
    static AudioState s;
    return s;
}

std::shared_ptr<AudioOutput>& output() {
    static std::shared_ptr<AudioOutput> o;
    return o;
}

float clampVolume(float v) {
    if (!(v >= 0.0f)) return 0.0f;  // also NaN
    return std::min(v, 1.0f);
}

}  // namespace

int AudioEngine::play2d(const std::string& file, bool loop, float volume) {
    if (file.empty()) return INVALID_AUDIO_ID;
    AudioState& s = state();
    Played p;
    p.id = s.nextId++;
    p.file = file;
    p.loop = loop;
    p.volume = clampVolume(volume);
    s.played.push_back(p);
    s.playing[p.id] = p.volume;
    // Only the output gets the resolved path; the history keeps the name as given, which is what
    // timesPlayed compares.
    if (const auto& out = output()) out->play(p.id, FileUtils::instance().fullPathForFilename(file), loop, p.volume);
    return p.id;
}

bool AudioEngine::setVolume(int audioId, float volume) {
    auto& playing = state().playing;
    auto it = playing.find(audioId);
    if (it == playing.end()) return false;
    it->second = clampVolume(volume);
    if (const auto& out = output()) out->setVolume(audioId, it->second);
    return true;
}

float AudioEngine::getVolume(int audioId) {
    const auto& playing = state().playing;
    auto it = playing.find(audioId);
    // Volumes are held in 0..1, so -1 clearly marks an unknown or stopped id.
    return it == playing.end() ? -1.0f : it->second;
}

void AudioEngine::stop(int audioId) {
    // An id that is not playing is never passed to the output.
    if (state().playing.erase(audioId) == 0) return;
    if (const auto& out = output()) out->stop(audioId);
}

void AudioEngine::stopAll() {
    state().playing.clear();
    if (const auto& out = output()) out->stopAll();
}

void AudioEngine::setOutput(std::shared_ptr<AudioOutput> o) { output() = std::move(o); }

bool AudioEngine::isPlaying(int audioId) { return state().playing.count(audioId) != 0; }

const std::vector<AudioEngine::Played>& AudioEngine::played() { return state().played; }

std::size_t AudioEngine::timesPlayed(const std::string& file) {
    const auto& played = state().played;
    return static_cast<std::size_t>(
        std::count_if(played.begin(), played.end(), [&](const Played& p) { return p.file == file; }));
}

// Ids start from 0 again, so ids from before must not be kept; the output stays set.
void AudioEngine::reset() { state() = AudioState(); }

}  // namespace eng
