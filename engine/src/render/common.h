#pragma once
// What the renderer's parts share.
#include <string>

namespace eng::render {

// Whether decoded images, their tinted and scaled copies and laid-out text are kept from
// one picture to the next (eng::setRenderReuse).
bool reuseOn();

// Whether `s` ends with `suffix` (lower case), in any case.
bool endsWithNoCase(const std::string& s, const char* suffix);

}  // namespace eng::render
