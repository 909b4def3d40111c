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
        log("SettingsStore: no se puede crear %s: %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            log("SettingsStore: error al escribir %s: %s", tmp.c_str(), std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        log("SettingsStore: fsync de %s fallo: %s", tmp.c_str(), std::strerror(errno));
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        log("SettingsStore: error al cerrar %s: %s", tmp.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        log("SettingsStore: no se puede renombrar %s: %s", tmp.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Without this the rename itself may not survive a power loss.
    if (!fsyncFolder(path)) log("SettingsStore: fsync de la carpeta de %s fallo", path.c_str());
    return true;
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

    // A .new file is what a killed write left behind: the set() that wrote it never
    // returned, so the old file is the store.
    const std::string tmp = path + ".new";
    if (exists(tmp)) {
        log("SettingsStore: se descarta %s de una escritura interrumpida", tmp.c_str());
        ::unlink(tmp.c_str());
    }
    if (!exists(path)) return;

    pugi::xml_document doc;
    pugi::xml_parse_result res =
        doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    pugi::xml_node root = doc.child("settings");
    if (!res || !root) {
        // Keep the damaged file aside rather than overwrite it at the next set().
        const std::string aside = path + ".damaged";
        log("SettingsStore: fichero %s danado (%s), se empieza vacio y se guarda aparte como %s", path.c_str(),
            res ? "sin <settings>" : res.description(), aside.c_str());
        if (::rename(path.c_str(), aside.c_str()) != 0) ::unlink(path.c_str());
        return;
    }
    for (pugi::xml_node e : root.children("e")) {
        std::string k, v;
        if (!readField(e.child("k"), k) || !readField(e.child("v"), v)) {
            log("SettingsStore: entrada danada en %s, se ignora", path.c_str());
            continue;
        }
        values_[k] = std::move(v);
    }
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
    bool removed = false;
    for (const std::string& p : {path, path + ".new"}) {
        if (::unlink(p.c_str()) == 0) {
            removed = true;
        } else if (errno != ENOENT) {
            log("SettingsStore: no se puede borrar %s: %s", p.c_str(), std::strerror(errno));
        }
    }
    if (removed) fsyncFolder(path);
}

void SettingsStore::reload() { load(filePath()); }

bool SettingsStore::write() const {
    const std::string path = filePath();
    if (!writeAtomically(path, serialise(values_))) {
        log("SettingsStore: no se pudo guardar %s; el cambio queda solo en memoria", path.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
