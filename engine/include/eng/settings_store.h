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
    // Writes the whole store to its file before returning; a value equal to the stored one
    // writes nothing (unless an earlier change still has to reach the file). Returns false
    // (and logs) when the file could not be written; the value is still kept in memory.
    bool set(const std::string& key, const std::string& value);
    // Removing a key that is not there writes nothing and answers true; false only when
    // the file could not be written.
    bool remove(const std::string& key);
    std::size_t size() const;

    // Empties the store and deletes its file (log-out).
    void clearAndDeleteFile();
    // Forgets what is in memory and reads the file again (tests, after the writable folder changed).
    // The store also re-reads by itself when the writable folder has changed since it last
    // read. A leftover "<file>.new" from a killed write is deleted. A damaged file (cut
    // short, overwritten at its end, or with entries that do not decode) is never lost:
    // every entry readable before the damage loads, a copy of the file is kept under a
    // name no earlier copy has ("<file>.damaged", "<file>.damaged.2", ...), and the file
    // is written again from what loaded. When no copy can be made, or the file cannot be
    // read at all (a folder in its place, no permission), it is left as it is and every
    // change stays in memory; the log says which.
    void reload();

    std::string filePath() const;

private:
    SettingsStore();
    bool write() const;
    void follow() const;  // loads the file of the current writable folder if not loaded yet
    void load(const std::string& path) const;
    void recoverFrom(const std::string& path, const std::string& bytes, const char* damage,
                     std::size_t skipped) const;
    mutable std::map<std::string, std::string> values_;
    mutable std::string loadedFrom_;
    mutable bool loaded_ = false;
    mutable bool unsaved_ = false;  // memory holds changes that have not reached the file
    mutable bool keepOff_ = false;  // the file holds settings that did not load: never replace it

};

}  // namespace eng
