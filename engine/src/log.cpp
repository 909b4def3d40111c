/*
 * Formats a printf-style message once and passes it to the installed sink, or to stderr when there
 * is no sink or echo is on too.
 */
#include "eng/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace eng {

namespace {
Log::Sink& sink() {
    static Log::Sink s;
    return s;
}
bool& echo() {
    static bool e = false;
    return e;
}
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Sizing the text uses up a va_list, so it runs on a copy and args stays fresh for the writing
    // pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        line.assign(buf.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    if (sink()) {
        sink()(line);
        if (!echo()) return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void Log::setSink(Sink s) { sink() = std::move(s); }
void Log::setEcho(bool e) { echo() = e; }

}  // namespace eng
