#include "eng/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "eng/crypto.h"
#include "eng/file_utils.h"
#include "eng/log.h"

namespace eng {

// The file is a small XML document:
//   <settings version="1"><e><k>key</k><v>value</v></e>...</settings>
// A key or value made only of printable ASCII is written as text (XML-escaped); any
// other byte string (control bytes, UTF-8, bytes that are not text at all) is written as
// base64 with b64="1" on its element, so every byte string round-trips exactly.

namespace {

bool isPlain(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

void appendField(std::string& out, const char* tag, const std::string& s) {
    out += '<';
    out += tag;
    if (!isPlain(s)) {
        out += " b64=\"1\">";
        out += Base64::encode(s);
    } else {
        out += '>';
        for (char c : s) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
            }
        }
    }
    out += "</";
    out += tag;
    out += '>';
}

bool readField(const pugi::xml_node& n, std::string& out) {
    if (!n) return false;
    out = n.child_value();
    if (!n.attribute("b64").as_bool()) return true;
    std::string raw = out;
    return Base64::decode(raw, out);
}

std::string serialise(const std::map<std::string, std::string>& values) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n";
    for (const auto& kv : values) {
        out += "<e>";
        appendField(out, "k", kv.first);
        appendField(out, "v", kv.second);
        out += "</e>\n";
    }
    out += "</settings>\n";
    return out;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool fsyncFolder(const std::string& path) {
    int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// The new contents go to <file>.new, reach the disk, and only then replace the file:
// a kill or power loss at any point leaves the old file or the new one.
bool writeAtomically(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("SettingsStore: cannot create %s: %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            log("SettingsStore: cannot write %s: %s", tmp.c_str(), std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        log("SettingsStore: fsync of %s failed: %s", tmp.c_str(), std::strerror(errno));
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        log("SettingsStore: cannot close %s: %s", tmp.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        log("SettingsStore: cannot rename %s to %s: %s", tmp.c_str(), path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Without this the rename itself may not survive a power loss.
    if (!fsyncFolder(path)) log("SettingsStore: fsync of the folder of %s failed", path.c_str());
    return true;
}

// Reads the whole file; false with the reason when it cannot.
bool readWhole(const std::string& path, std::string& bytes, std::string& why) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Copies one file into a new one, piece by piece (a damaged file may be of any size).
bool copyInto(const std::string& from, int to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    return ok;
}

// Copies a damaged file to a name no file or folder has yet: <file>.damaged, then
// <file>.damaged.2, .3 ... so that no earlier copy is ever replaced. Answers the name, or
// "" (logged) when no copy could be made.
std::string keepAside(const std::string& path) {
    constexpr int kMaxCopies = 1000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        const std::string aside = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
        int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            log("SettingsStore: cannot create %s: %s", aside.c_str(), std::strerror(errno));
            return std::string();
        }
        bool ok = copyInto(path, fd);
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            log("SettingsStore: cannot write %s: %s", aside.c_str(), std::strerror(errno));
            ::unlink(aside.c_str());
            return std::string();
        }
        fsyncFolder(aside);
        return aside;
    }
    log("SettingsStore: %s already has %d damaged copies; no further copy is made", path.c_str(), kMaxCopies);
    return std::string();
}

// The entries of a parsed document. After a parse error the tree holds what came before
// the error; an entry counts only when its end tag lies wholly before the error, so a
// value cut short by the damage is never taken for the stored one. Answers how many
// entries were left out.
std::size_t readEntries(const pugi::xml_node& root, const std::string& bytes, const pugi::xml_parse_result& res,
                        std::map<std::string, std::string>& values) {
    std::size_t skipped = 0;
    for (pugi::xml_node e : root.children("e")) {
        if (!res) {
            const std::ptrdiff_t at = e.offset_debug();
            const std::size_t end = at < 0 ? std::string::npos : bytes.find("</e>", static_cast<std::size_t>(at));
            if (end == std::string::npos || end + 4 > static_cast<std::size_t>(res.offset)) {
                ++skipped;
                continue;
            }
        }
        std::string k, v;
        if (!readField(e.child("k"), k) || !readField(e.child("v"), v)) {
            ++skipped;
            continue;
        }
        values[k] = std::move(v);
    }
    return skipped;
}

}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore& SettingsStore::instance() {
    // Loaded lazily by the first call that reads or writes, from the writable folder of
    // that moment.
    static SettingsStore s;
    return s;
}

std::string SettingsStore::filePath() const { return FileUtils::instance().writablePath() + fileName; }

void SettingsStore::follow() const {
    std::string path = filePath();
    if (!loaded_ || path != loadedFrom_) load(path);
}

void SettingsStore::load(const std::string& path) const {
    values_.clear();
    loaded_ = true;
    loadedFrom_ = path;
    unsaved_ = false;
    keepOff_ = false;

    // A .new file is what a killed write left behind: the set() that wrote it never
    // returned, so the old file is the store.
    const std::string tmp = path + ".new";
    if (exists(tmp)) {
        log("SettingsStore: discarding %s, left by an interrupted write", tmp.c_str());
        ::unlink(tmp.c_str());
    }
    // A file that cannot be read is left as it is: no write of this run replaces it.
    const auto leaveAlone = [&](const std::string& what) {
        log("SettingsStore: %s %s; it is left as it is and the settings stay in memory", path.c_str(), what.c_str());
        keepOff_ = true;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) leaveAlone(std::string("cannot be looked at (") + std::strerror(errno) + ")");
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        leaveAlone(S_ISDIR(st.st_mode) ? "is a folder, not a settings file" : "is not a regular file");
        return;
    }
    if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
        const std::string size = std::to_string(st.st_size) + " bytes, far more than any settings file";
        recoverFrom(path, size.c_str(), 0);
        return;
    }
    std::string bytes, why;
    if (!readWhole(path, bytes, why)) {
        leaveAlone("cannot be read (" + why + ")");
        return;
    }

    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(bytes.data(), bytes.size(),
                                                 pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    pugi::xml_node root = doc.child("settings");
    const std::size_t skipped = root ? readEntries(root, bytes, res, values_) : 0;
    if (res && root && skipped == 0) {
        if (writtenUnderAnotherKey()) {
            const std::size_t unreadable = values_.size();
            values_.clear();
            const std::string damage =
                "written under another key: none of its " + std::to_string(unreadable) + " keys can be read";
            recoverFrom(path, damage.c_str(), unreadable);
        }
        return;
    }
    recoverFrom(path, !res ? res.description() : !root ? "no <settings>" : "damaged entries", skipped);
}

bool SettingsStore::writtenUnderAnotherKey() const {
    if (!keyCheck_ || values_.empty()) return false;
    for (const auto& kv : values_)
        if (keyCheck_(kv.first)) return false;
    return true;
}

void SettingsStore::setKeyCheck(KeyCheck check) { keyCheck_ = std::move(check); }

// What a damaged file leaves: the entries read before the damage are the store, the
// damaged file is kept aside under a name of its own, and the store's file is made sound
// again. Without a copy aside the damaged file is never replaced.
void SettingsStore::recoverFrom(const std::string& path, const char* damage, std::size_t skipped) const {
    const std::string aside = keepAside(path);
    if (aside.empty()) {
        log("SettingsStore: %s is damaged (%s); %zu entries were recovered, the file is left as it is and the "
            "settings stay in memory",
            path.c_str(), damage, values_.size());
        keepOff_ = true;
        return;
    }
    log("SettingsStore: %s is damaged (%s); %zu entries were recovered, %zu left out, and the damaged file is "
        "kept as %s",
        path.c_str(), damage, values_.size(), skipped, aside.c_str());
    write();
}

bool SettingsStore::has(const std::string& key) const {
    follow();
    return values_.count(key) != 0;
}

std::string SettingsStore::get(const std::string& key, const std::string& def) const {
    follow();
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

bool SettingsStore::set(const std::string& key, const std::string& value) {
    follow();
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value && !unsaved_) return true;
    values_[key] = value;
    return write();
}

bool SettingsStore::remove(const std::string& key) {
    follow();
    if (values_.erase(key) == 0) return true;
    return write();
}

std::size_t SettingsStore::size() const {
    follow();
    return values_.size();
}

void SettingsStore::clearAndDeleteFile() {
    const std::string path = filePath();
    values_.clear();
    loaded_ = true;
    loadedFrom_ = path;
    unsaved_ = false;
    keepOff_ = false;
    bool removed = false;
    for (const std::string& p : {path, path + ".new"}) {
        if (::unlink(p.c_str()) == 0) {
            removed = true;
        } else if (errno != ENOENT) {
            log("SettingsStore: cannot delete %s: %s", p.c_str(), std::strerror(errno));
        }
    }
    if (removed) fsyncFolder(path);
}

void SettingsStore::reload() { load(filePath()); }

bool SettingsStore::write() const {
    const std::string path = filePath();
    if (keepOff_) {
        unsaved_ = true;
        log("SettingsStore: %s is not replaced (see above); the change is kept in memory only", path.c_str());
        return false;
    }
    if (!writeAtomically(path, serialise(values_))) {
        unsaved_ = true;
        log("SettingsStore: could not save %s; the change is kept in memory only", path.c_str());
        return false;
    }
    unsaved_ = false;
    return true;
}

}  // namespace eng
