/*
 * The constructor lets mkdtemp create the folder and keeps its path with a trailing slash, so
 * file() and write() build paths by plain concatenation, while read() takes a full path such as
 * the one write() returns.
 */
#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X in place, so
        // the buffer must be writable.
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vorlindo-test-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        path_ = made ? std::string(made) + "/" : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error code keeps a file system error from throwing out of the destructor; path_ is
        // empty when mkdtemp failed, and then nothing is removed.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

    // Writes `bytes` to <dir>/<name>, creating sub-folders.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path p = path_ + name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    static std::string read(const std::string& fullPath) {
        std::ifstream f(fullPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
