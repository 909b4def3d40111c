#pragma once
// Image files as far as layout needs them: the pixel size read from the file's header.
#include <string>

namespace eng {

struct Image {
    // Width and height of a PNG or JPEG file (a full path). False (w and h left as they
    // were) when the file is missing or not an image we can read; nothing is logged here,
    // the caller knows what the image was for.
    static bool sizeOf(const std::string& path, int& w, int& h);
};

}  // namespace eng
