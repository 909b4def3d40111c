// Writes a plain placeholder image for each line of the placeholder manifest, so that
// sprites in the headless engine get the sizes the real art has.
//
//   make_placeholders <manifest> <package dir>
//
// Manifest lines (blank lines and lines starting with # are skipped):
//   image <path> <width> <height>
//   sheet <plist path> <frame pattern with %d> <first> <last> <frame width> <frame height>
// A file that already has the manifest's size (real art copied from resources/package, or
// an earlier placeholder) is left as it is; one of another size is written again.
#include <stb/stb_image.h>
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

bool writeImage(const fs::path& path, int w, int h, const std::vector<unsigned char>& px, int channels) {
    fs::create_directories(path.parent_path());
    std::string ext = path.extension().string();
    std::string p = path.string();
    if (ext == ".jpg" || ext == ".jpeg") return stbi_write_jpg(p.c_str(), w, h, channels, px.data(), 90) != 0;
    return stbi_write_png(p.c_str(), w, h, channels, px.data(), w * channels) != 0;
}

// True when the file is there with the wanted size (real art or an earlier placeholder).
bool upToDate(const fs::path& path, int w, int h) {
    int fw = 0, fh = 0, comp = 0;
    return fs::exists(path) && stbi_info(path.string().c_str(), &fw, &fh, &comp) && fw == w && fh == h;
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
                int last, int fw, int fh) {
    int count = last - first + 1;
    fs::path plistPath = out / plist;
    fs::path texture = plistPath;
    texture.replace_extension(".png");
    if (!upToDate(texture, fw * count, fh)) {
        auto px = pixels(fw * count, fh, plist, 4);
        if (!writeImage(texture, fw * count, fh, px, 4)) return false;
    }
    std::ofstream f(plistPath);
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
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_placeholders <manifest> <package dir>\n";
        return 2;
    }
    std::ifstream manifest(argv[1]);
    if (!manifest) {
        std::cerr << "make_placeholders: cannot read " << argv[1] << "\n";
        return 1;
    }
    fs::path out = argv[2];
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
                fs::path target = out / path;
                ok = upToDate(target, w, h) || writeImage(target, w, h, pixels(w, h, path, 3), 3);
            }
        } else if (kind == "sheet") {
            std::string plist, pattern;
            int first = 0, last = -1, w = 0, h = 0;
            if (in >> plist >> pattern >> first >> last >> w >> h && validPattern(pattern) && first >= 0 &&
                last >= first && last - first < 1024 && w > 0 && w <= 8192 && h > 0 && h <= 8192 &&
                static_cast<long long>(w) * (last - first + 1) <= 16384)
                ok = writeSheet(out, plist, pattern, first, last, w, h);
        }
        if (!ok) {
            std::cerr << argv[1] << ":" << lineNo << ": cannot make: " << line << "\n";
            return 1;
        }
    }
    return 0;
}
