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

std::mt19937& rng() {
    // Default-seeded: a run that never seeds is still the same every time. The host
    // seeds it from the clock.
    static std::mt19937 r;
    return r;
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

void Random::seed(std::uint32_t s) { rng().seed(s); }

int Random::intInRange(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi);
    return d(rng());
}

float Random::unit() {
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    float f = d(rng());
    // The float distribution can round up to exactly 1 on some draws.
    if (f >= 1.0f) f = std::nextafter(1.0f, 0.0f);
    return f;
}

std::mt19937& Random::engine() { return rng(); }

}  // namespace eng
