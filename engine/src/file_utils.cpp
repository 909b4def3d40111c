/*
 * Finds files by name under a resource root and its search folders, reads and writes them whole,
 * and turns XML plists into value maps. Reading, writing and plist loading first settle a path,
 * then do the work. Failures there are logged and come back as an empty result or false instead of
 * an exception. Relative names are looked up in the resources first for reading, while relative
 * writes go to the writable folder. PlistReader walks the parsed XML recursively and drops
 * elements it cannot use without giving up the rest of the file.
 */
#include "eng/file_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <sys/stat.h>

#include <pugixml.hpp>

#include "eng/log.h"

namespace eng {

namespace {

// Plists nest dicts and arrays; a file that nests deeper than this is not one of ours.
constexpr int kMaxPlistDepth = 64;

bool isRegularFile(const std::string& p) {
    // stat() follows symbolic links, so a link to a file counts; folders and devices do not.
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isAbsolute(const std::string& p) { return !p.empty() && p[0] == '/'; }

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// mkdir -p
bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    std::string cur;
    std::size_t pos = 0;
    // Each pass creates one more level: "a/b/c" makes "a", "a/b" and "a/b/c". The leading slash of
    // an absolute path gives an empty prefix, which is skipped.
    while (pos <= dir.size()) {
        std::size_t next = dir.find('/', pos);
        if (next == std::string::npos) next = dir.size();
        cur = dir.substr(0, next);
        if (!cur.empty()) {
            // A level that exists already is fine, but EEXIST is also reported when a plain file
            // has that name; the stat() at the end settles whether the result is a folder. New
            // folders are open to their owner only.
            if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
        pos = next + 1;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string trimmed(const char* s) {
    std::string t(s);
    const char* ws = " \t\r\n";
    std::size_t a = t.find_first_not_of(ws);
    // Blank text has no first character to keep and must return here, before the substr()
    // arithmetic.
    if (a == std::string::npos) return std::string();
    std::size_t b = t.find_last_not_of(ws);
    return t.substr(a, b - a + 1);
}

struct PlistReader {
    const std::string& file;
    // Set at the first refusal, so each file logs the depth message only once.
    bool tooDeep = false;

    // One value element; false when the element is not a plist value (logged).
    bool read(const pugi::xml_node& n, int depth, Value& out) {
        // The top dict is depth 1. A false result makes the enclosing dict or array leave the
        // entry out, while its siblings are still read.
        if (depth > kMaxPlistDepth) {
            if (!tooDeep) log("plist %s: nested deeper than %d levels; what lies deeper is ignored", file.c_str(),
                              kMaxPlistDepth);
            tooDeep = true;
            return false;
        }
        const char* tag = n.name();
        if (std::strcmp(tag, "dict") == 0) {
            ValueMap m;
            pugi::xml_node c = n.first_child();
            while (c) {
                // The parser is told to keep whitespace texts, so the indentation between elements
                // shows up as nodes and must be stepped over.
                if (c.type() != pugi::node_element) {
                    c = c.next_sibling();
                    continue;
                }
                if (std::strcmp(c.name(), "key") != 0) {
                    log("plist %s: <%s> without a <key> in a dict, ignored", file.c_str(), c.name());
                    c = c.next_sibling();
                    continue;
                }
                std::string key = c.child_value();
                pugi::xml_node v = c.next_sibling();
                while (v && v.type() != pugi::node_element) v = v.next_sibling();
                if (!v || std::strcmp(v.name(), "key") == 0) {
                    log("plist %s: the key %s has no value", file.c_str(), key.c_str());
                    // The element found may itself be a key, so the loop resumes there. With key
                    // a, key b, true, only b gets a value. At the end of the dict v is null and
                    // the loop stops.
                    c = v;
                    continue;
                }
                Value val;
                // A repeated key takes the last value that could be read; a value that cannot be
                // read adds no key.
                if (read(v, depth + 1, val)) m[key] = std::move(val);
                c = v.next_sibling();
            }
            out = Value(std::move(m));
            return true;
        }
        if (std::strcmp(tag, "array") == 0) {
            ValueVector vec;
            for (pugi::xml_node c : n.children()) {
                if (c.type() != pugi::node_element) continue;
                Value val;
                // Dropped elements leave no gap: if the second of three is unknown, the third ends
                // up at index 1.
                if (read(c, depth + 1, val)) vec.push_back(std::move(val));
            }
            out = Value(std::move(vec));
            return true;
        }
        if (std::strcmp(tag, "string") == 0) {
            // Strings keep their surrounding blanks, unlike numbers, dates and data, which are
            // trimmed.
            out = Value(std::string(n.child_value()));
            return true;
        }
        if (std::strcmp(tag, "integer") == 0) {
            std::string t = trimmed(n.child_value());
            out = Value(Value(t).asInt());
            // This check only logs; the converted value is stored either way and the element still
            // counts as read.
            if (t.empty() || t.find_first_not_of("+-0123456789") != std::string::npos)
                log("plist %s: not a valid integer \"%s\"", file.c_str(), t.c_str());
            return true;
        }
        if (std::strcmp(tag, "real") == 0) {
            out = Value(Value(trimmed(n.child_value())).asDouble());
            return true;
        }
        if (std::strcmp(tag, "true") == 0) {
            out = Value(true);
            return true;
        }
        if (std::strcmp(tag, "false") == 0) {
            out = Value(false);
            return true;
        }
        if (std::strcmp(tag, "date") == 0 || std::strcmp(tag, "data") == 0) {
            // Both are kept as trimmed text; the contents of a data element are not decoded.
            out = Value(trimmed(n.child_value()));
            return true;
        }
        log("plist %s: unknown element <%s>, ignored", file.c_str(), tag);
        return false;
    }
};

}  // namespace

FileUtils::FileUtils() = default;

FileUtils& FileUtils::instance() {
    static FileUtils f;
    return f;
}

void FileUtils::setResourceRoot(const std::string& dir) { root_ = dir; }
const std::string& FileUtils::resourceRoot() const { return root_; }

void FileUtils::setSearchPaths(const std::vector<std::string>& subfolders) { search_ = subfolders; }
const std::vector<std::string>& FileUtils::searchPaths() const { return search_; }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return std::string();
    if (isAbsolute(name)) return isRegularFile(name) ? name : std::string();
    if (root_.empty()) return std::string();
    // The first match wins, so earlier folders shadow later ones and the root comes last. With
    // root /r and folders hd and sd, a.png is tried as /r/hd/a.png, /r/sd/a.png and /r/a.png.
    for (const std::string& sub : search_) {
        std::string p = join(join(root_, sub), name);
        if (isRegularFile(p)) return p;
    }
    std::string p = join(root_, name);
    return isRegularFile(p) ? p : std::string();
}

void FileUtils::setWritablePath(const std::string& dir) {
    writable_ = dir;
    // writeFile() appends file names directly to this path, so it has to end in a slash.
    if (!writable_.empty() && writable_.back() != '/') writable_ += '/';
}

std::string FileUtils::writablePath() const {
    std::string dir = writable_;
    if (dir.empty()) {
        // No host set one: a folder of our own beside the working directory.
        dir = "vorlindo-datos/";
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    // The folder is made on first need. On failure the path is returned all the same, and the
    // caller finds out when opening a file in it.
    if (!makeDirs(dir.substr(0, dir.size() - 1)))
        log("FileUtils: cannot create the writable folder %s: %s", dir.c_str(), std::strerror(errno));
    return dir;
}

bool FileUtils::isFileExist(const std::string& path) const {
    // The second test accepts paths relative to the working directory, which is how files in the
    // default writable folder are found.
    return !fullPathForFilename(path).empty() || isRegularFile(path);
}

bool FileUtils::removeFile(const std::string& path) const {
    // The path as given comes first here, whereas readFile() tries the resource lookup first.
    std::string p = isRegularFile(path) ? path : fullPathForFilename(path);
    if (p.empty()) return false;
    if (std::remove(p.c_str()) != 0) {
        log("FileUtils: cannot delete %s: %s", p.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

std::string FileUtils::readFile(const std::string& path) const {
    std::string p = fullPathForFilename(path);
    if (p.empty() && isRegularFile(path)) p = path;
    if (p.empty()) {
        log("FileUtils: file not found: %s", path.c_str());
        return std::string();
    }
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) {
        log("FileUtils: cannot open %s: %s", p.c_str(), std::strerror(errno));
        return std::string();
    }
    std::string bytes;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // fread() returns 0 both at the end and on an error; ferror() tells them apart and must be
    // asked before fclose(). After an error the bytes read so far are discarded.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        log("FileUtils: cannot read %s", p.c_str());
        return std::string();
    }
    return bytes;
}

bool FileUtils::writeFile(const std::string& path, const std::string& bytes) const {
    // Only the writable folder itself is created; a subfolder named in the path must exist
    // already. Opening with "wb" empties an existing file.
    std::string p = isAbsolute(path) ? path : writablePath() + path;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) {
        log("FileUtils: cannot write %s: %s", p.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose() stands first so that it runs even after a short write. Its result matters because
    // buffered bytes may only reach the disk, or fail to, at this point.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) log("FileUtils: cannot write %s", p.c_str());
    return ok;
}

ValueMap FileUtils::valueMapFromFile(const std::string& name) const {
    std::string p = fullPathForFilename(name);
    if (p.empty() && isRegularFile(name)) p = name;
    if (p.empty()) {
        log("plist not found: %s", name.c_str());
        return ValueMap();
    }
    pugi::xml_document doc;
    // Whitespace-only texts are kept: a text table may hold "  " on purpose.
    pugi::xml_parse_result res = doc.load_file(p.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!res) {
        log("plist %s is malformed: %s (at byte %lld)", p.c_str(), res.description(),
            static_cast<long long>(res.offset));
        return ValueMap();
    }
    pugi::xml_node top = doc.document_element();
    // The plist wrapper is optional: a file whose root element is a dict is accepted as it is.
    if (std::strcmp(top.name(), "plist") == 0) {
        pugi::xml_node inner = top.first_child();
        while (inner && inner.type() != pugi::node_element) inner = inner.next_sibling();
        top = inner;
    }
    if (!top || std::strcmp(top.name(), "dict") != 0) {
        log("plist %s: not a dictionary", p.c_str());
        return ValueMap();
    }
    PlistReader reader{p};
    Value v;
    // The result can be ignored: top is known to be a dict at depth 1, for which read() returns
    // true and stores a map.
    reader.read(top, 1, v);
    return v.asMap();
}

}  // namespace eng
