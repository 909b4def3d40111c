#pragma once
// The engine's log: printf-style texts, no levels. Lines go to stderr (the host) and to
// an optional sink (the test kit captures them).
#include <functional>
#include <string>

namespace eng {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

class Log {
public:
    using Sink = std::function<void(const std::string& line)>;
    // Replaces the sink; an empty sink restores the default (stderr).
    static void setSink(Sink sink);
    // Whether lines also go to stderr while a sink is set (off by default in tests).
    static void setEcho(bool echo);
};

}  // namespace eng
