#pragma once
// Sound effects. Every play is recorded (file, loop, volume, id) so that the host can log
// it and tests can see what the player would hear; file names are kept exactly as the
// game gave them. Headless that is all. A host with a sound device gives the engine an
// output (setOutput), which then hears every play, volume change and stop as well.
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Where sounds are heard. Its calls come on the main thread, in the order of the game's.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // `path` is the file found for the game's name through the file search order (empty
    // when there is none); `volume` is already clamped to [0, 1].
    virtual void play(int id, const std::string& path, bool loop, float volume) = 0;
    virtual void setVolume(int id, float volume) = 0;
    virtual void stop(int id) = 0;
    virtual void stopAll() = 0;
};

class AudioEngine {
public:
    // The id that no sound ever has. Volume changes and stops addressed to it reach
    // nothing.
    static constexpr int INVALID_AUDIO_ID = -1;

    struct Played {
        int id = INVALID_AUDIO_ID;
        std::string file;
        bool loop = false;
        float volume = 1.0f;
    };

    // Starts a sound and answers its id (0, 1, 2, ... in the order of the plays). The
    // volume is clamped to [0, 1]. An empty file name plays nothing and answers
    // INVALID_AUDIO_ID.
    static int play2d(const std::string& file, bool loop = false, float volume = 1.0f);

    // A sound that has been played (and not stopped) takes the new volume, clamped to
    // [0, 1]; any other id is ignored. Answers whether a sound took it.
    static bool setVolume(int audioId, float volume);
    // The volume of a sound still playing; -1 for an id that plays nothing.
    static float getVolume(int audioId);

    static void stop(int audioId);
    static void stopAll();
    // Whether the sound with that id has been played and not stopped. A sound without
    // loop is taken to play until stopped: headless there is no end of file to reach.
    static bool isPlaying(int audioId);

    // Everything played since the last reset, in order (stops do not remove entries).
    static const std::vector<Played>& played();
    // How often a file was played since the last reset.
    static std::size_t timesPlayed(const std::string& file);

    // The output every play goes to as well (nullptr: none, as headless).
    static void setOutput(std::shared_ptr<AudioOutput> output);

    // Forgets every sound and restarts the ids at 0 (test set-up); the output stays.
    static void reset();
};

}  // namespace eng
