#pragma once
// The engine's string key -> string value settings store: one file in the writable
// folder, written through on every change, crash-safe (a kill at any moment leaves the
// old store or the new one, never a torn file).
#include <map>
#include <string>

namespace eng {

class SettingsStore {
public:
    static SettingsStore& instance();

    // The file lives at <writable folder>/<fileName>; the first use of instance() loads it.
    static constexpr const char* fileName = "settings.xml";

    bool has(const std::string& key) const;
    // A missing key answers def.
    std::string get(const std::string& key, const std::string& def = std::string()) const;
    // Writes the whole store to its file before returning. Returns false (and logs) when
    // the file could not be written; the value is still kept in memory.
    bool set(const std::string& key, const std::string& value);
    // Removing a key that is not there writes nothing and answers true; false only when
    // the file could not be written.
    bool remove(const std::string& key);
    std::size_t size() const;

    // Empties the store and deletes its file (log-out).
    void clearAndDeleteFile();
    // Forgets what is in memory and reads the file again (tests, after the writable folder changed).
    // The store also re-reads by itself when the writable folder has changed since it last
    // read. A leftover "<file>.new" from a killed write is deleted; a damaged file loads as
    // an empty store (logged) and is kept aside as "<file>.damaged".
    void reload();

    std::string filePath() const;

private:
    SettingsStore();
    bool write() const;
    void follow() const;  // loads the file of the current writable folder if not loaded yet
    void load(const std::string& path) const;
    mutable std::map<std::string, std::string> values_;
    mutable std::string loadedFrom_;
    mutable bool loaded_ = false;
};

}  // namespace eng
