#include "eng/image.h"

// The decoder's implementation comes from the system's stb library; only its header here.
#include <stb/stb_image.h>

namespace eng {

bool Image::sizeOf(const std::string& path, int& w, int& h) {
    if (path.empty()) return false;
    int iw = 0, ih = 0, comp = 0;
    if (!stbi_info(path.c_str(), &iw, &ih, &comp)) return false;
    if (iw <= 0 || ih <= 0) return false;
    w = iw;
    h = ih;
    return true;
}

}  // namespace eng
