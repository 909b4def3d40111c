// Writes a plain placeholder image for each line of the placeholder manifest, so that
// sprites in the headless engine get the sizes the real art has.
//
//   make_placeholders <manifest> <package dir> [<art dir>]
//
// Manifest lines (blank lines and lines starting with # are skipped):
//   image <path> <width> <height>
//   sheet <plist path> <frame pattern with %d> <first> <last> <frame width> <frame height>
// A path that exists under the art dir is real art, which the build copies into the
// package itself: no placeholder is written for it. Every other file is made in memory
// and written only when its bytes differ from the package's, so an unchanged package is
// left untouched and a hand-edited placeholder is put back.
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A colour of its own for every name, so two placeholders side by side can be told apart.
void colourFor(const std::string& name, unsigned char rgb[3]) {
    unsigned h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    rgb[0] = static_cast<unsigned char>(64 + (h & 0x7f));
    rgb[1] = static_cast<unsigned char>(64 + ((h >> 8) & 0x7f));
    rgb[2] = static_cast<unsigned char>(64 + ((h >> 16) & 0x7f));
}

std::vector<unsigned char> pixels(int w, int h, const std::string& name, int channels) {
    unsigned char rgb[3];
    colourFor(name, rgb);
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * channels];
            for (int c = 0; c < 3; ++c) p[c] = border ? static_cast<unsigned char>(rgb[c] / 2) : rgb[c];
            if (channels == 4) p[3] = 255;
        }
    }
    return px;
}

// Writes the bytes unless the file holds them already; false when it cannot.
bool writeIfDifferent(const fs::path& path, const std::string& bytes) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == bytes)
            return true;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    return static_cast<bool>(f.flush());
}

void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool writeImage(const fs::path& path, int w, int h, const std::vector<unsigned char>& px, int channels) {
    std::string ext = path.extension().string();
    std::string bytes;
    bool encoded = ext == ".jpg" || ext == ".jpeg"
                       ? stbi_write_jpg_to_func(appendBytes, &bytes, w, h, channels, px.data(), 90) != 0
                       : stbi_write_png_to_func(appendBytes, &bytes, w, h, channels, px.data(), w * channels) != 0;
    return encoded && writeIfDifferent(path, bytes);
}

// Real art for this package path: the build copies it, no placeholder stands in for it.
bool isArt(const fs::path& art, const std::string& path) {
    std::error_code ec;
    return !art.empty() && fs::exists(art / path, ec);
}

// The manifest's pattern holds exactly one "%d" and nothing else printf would read.
bool validPattern(const std::string& pattern) {
    std::size_t at = pattern.find('%');
    return at != std::string::npos && pattern.compare(at, 2, "%d") == 0 &&
           pattern.find('%', at + 1) == std::string::npos;
}

std::string frameName(const std::string& pattern, int i) {
    std::size_t at = pattern.find("%d");
    return pattern.substr(0, at) + std::to_string(i) + pattern.substr(at + 2);
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

bool writeSheet(const fs::path& out, const std::string& plist, const std::string& pattern, int first,
                int last, int fw, int fh, const fs::path& art) {
    int count = last - first + 1;
    fs::path texture = plist;
    texture.replace_extension(".png");
    if (!isArt(art, texture.string()) &&
        !writeImage(out / texture, fw * count, fh, pixels(fw * count, fh, plist, 4), 4))
        return false;
    if (isArt(art, plist)) return true;
    std::ostringstream f;
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (int i = first; i <= last; ++i) {
        int x = (i - first) * fw;
        f << "    <key>" << xmlEscaped(frameName(pattern, i)) << "</key>\n    <dict>\n"
          << "      <key>frame</key><string>{{" << x << ",0},{" << fw << "," << fh << "}}</string>\n"
          << "      <key>offset</key><string>{0,0}</string>\n"
          << "      <key>rotated</key><false/>\n"
          << "      <key>sourceSize</key><string>{" << fw << "," << fh << "}</string>\n"
          << "    </dict>\n";
    }
    f << "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n"
      << "    <key>textureFileName</key><string>" << xmlEscaped(texture.filename().string()) << "</string>\n"
      << "    <key>size</key><string>{" << fw * count << "," << fh << "}</string>\n"
      << "  </dict>\n</dict>\n</plist>\n";
    return writeIfDifferent(out / plist, f.str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_placeholders <manifest> <package dir> [<art dir>]\n";
        return 2;
    }
    std::ifstream manifest(argv[1]);
    if (!manifest) {
        std::cerr << "make_placeholders: cannot read " << argv[1] << "\n";
        return 1;
    }
    fs::path out = argv[2];
    fs::path art = argc == 4 ? fs::path(argv[3]) : fs::path();
    std::string line;
    int lineNo = 0;
    while (std::getline(manifest, line)) {
        ++lineNo;
        std::istringstream in(line);
        std::string kind;
        if (!(in >> kind) || kind[0] == '#') continue;
        bool ok = false;
        if (kind == "image") {
            std::string path;
            int w = 0, h = 0;
            if (in >> path >> w >> h && w > 0 && h > 0 && w <= 8192 && h <= 8192) {
                ok = isArt(art, path) || writeImage(out / path, w, h, pixels(w, h, path, 3), 3);
            }
        } else if (kind == "sheet") {
            std::string plist, pattern;
            int first = 0, last = -1, w = 0, h = 0;
            if (in >> plist >> pattern >> first >> last >> w >> h && validPattern(pattern) && first >= 0 &&
                last >= first && last - first < 1024 && w > 0 && w <= 8192 && h > 0 && h <= 8192 &&
                static_cast<long long>(w) * (last - first + 1) <= 16384)
                ok = writeSheet(out, plist, pattern, first, last, w, h, art);
        }
        if (!ok) {
            std::cerr << argv[1] << ":" << lineNo << ": cannot make: " << line << "\n";
            return 1;
        }
    }
    return 0;
}
