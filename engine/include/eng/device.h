#pragma once
// What the engine knows of the device: language, the browser, quitting, the clock and
// the game's random source. The host and the test kit set them.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace eng {

class Device {
public:
    // Two-letter code such as "es" or "en"; the host reads it from the environment or a
    // flag, tests set it.
    static std::string language();
    static void setLanguage(const std::string& code);

    // Opening a web address is recorded (the headless host has no browser).
    static void openURL(const std::string& url);
    static const std::vector<std::string>& openedURLs();

    // Asks the host to end the application after the current frame.
    static void quit();
    static bool quitRequested();

    // Current Unix time in whole seconds. Follows the wall clock until a test pins it.
    static std::int64_t unixTime();
    static void setUnixTime(std::int64_t seconds);  // pins the clock
    static void advanceUnixTime(std::int64_t seconds);
    static void useWallClock();

    // Resets everything above to its start state (test set-up).
    static void reset();
};

// The game's random source: seedable so tests can pin every draw. It holds separate
// streams, each with its own generator, so a draw on one never moves another: the
// shake or a particle that happens to run one frame more does not change what the bot
// does next.
class Random {
public:
    enum class Stream {
        // What decides the game: the rules, the bot player's delays, choices and typos,
        // room names, repairs of a saved ladder.
        Game,
        // What only looks: the screen shake, particles, a picture picked at random.
        Effects,
    };

    // Every stream at once, each from `s` and its own name, so they never draw alike.
    static void seed(std::uint32_t s);
    static void seed(Stream stream, std::uint32_t s);
    // Uniform integer in [lo, hi] (both included); lo when hi < lo.
    static int intInRange(int lo, int hi, Stream stream = Stream::Game);
    // Uniform float in [0, 1).
    static float unit(Stream stream = Stream::Game);
    // A draw in [0, 2^31 - 1], the range of the C library's rand() on the phone, for
    // rules written as "a draw mod n".
    static std::uint32_t draw(Stream stream = Stream::Game);
    static std::mt19937& engine(Stream stream = Stream::Game);
};

}  // namespace eng
