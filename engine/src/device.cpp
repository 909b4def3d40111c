#include "eng/device.h"

#include <chrono>
#include <cctype>
#include <cmath>

#include "eng/log.h"

namespace eng {

namespace {

struct DeviceState {
    std::string language = "en";
    std::vector<std::string> urls;
    bool quit = false;
    bool pinned = false;
    std::int64_t pinnedTime = 0;
};

DeviceState& dev() {
    static DeviceState d;
    return d;
}

std::int64_t wallSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

constexpr std::size_t kStreams = 2;

std::size_t indexOf(Random::Stream stream) {
    const auto i = static_cast<std::size_t>(stream);
    return i < kStreams ? i : 0;
}

std::mt19937& rng(Random::Stream stream) {
    // Default-seeded: a run that never seeds is still the same every time. The host
    // seeds them from the clock.
    static std::mt19937 streams[kStreams] = {std::mt19937(), std::mt19937(std::mt19937::default_seed + 1)};
    return streams[indexOf(stream)];
}

}  // namespace

std::string Device::language() { return dev().language; }

void Device::setLanguage(const std::string& code) {
    // Only the two-letter language matters ("es_ES", "es-419" -> "es").
    std::string c = code.substr(0, 2);
    for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    dev().language = c.size() == 2 ? c : std::string("en");
}

void Device::openURL(const std::string& url) {
    log("Device: open URL %s", url.c_str());
    dev().urls.push_back(url);
}

const std::vector<std::string>& Device::openedURLs() { return dev().urls; }

void Device::quit() { dev().quit = true; }
bool Device::quitRequested() { return dev().quit; }

std::int64_t Device::unixTime() { return dev().pinned ? dev().pinnedTime : wallSeconds(); }

void Device::setUnixTime(std::int64_t seconds) {
    dev().pinned = true;
    dev().pinnedTime = seconds;
}

void Device::advanceUnixTime(std::int64_t seconds) { setUnixTime(unixTime() + seconds); }

void Device::useWallClock() { dev().pinned = false; }

void Device::reset() { dev() = DeviceState(); }

void Random::seed(std::uint32_t s) {
    seed(Stream::Game, s);
    seed(Stream::Effects, s);
}

void Random::seed(Stream stream, std::uint32_t s) {
    // The stream's index goes into the seed, so one seed gives every stream its own draws.
    std::seed_seq seq{s, static_cast<std::uint32_t>(indexOf(stream))};
    rng(stream).seed(seq);
}

int Random::intInRange(int lo, int hi, Stream stream) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi);
    return d(rng(stream));
}

float Random::unit(Stream stream) {
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    float f = d(rng(stream));
    // The float distribution can round up to exactly 1 on some draws.
    if (f >= 1.0f) f = std::nextafter(1.0f, 0.0f);
    return f;
}

std::uint32_t Random::draw(Stream stream) { return static_cast<std::uint32_t>(rng(stream)() >> 1); }

std::mt19937& Random::engine(Stream stream) { return rng(stream); }

}  // namespace eng
