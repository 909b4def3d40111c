#pragma once
// The engine's string key -> string value settings store: one file in the writable
// folder, written through on every change, crash-safe (a kill at any moment leaves the
// old store or the new one, never a torn file).
#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace eng {

class SettingsStore {
public:
    static SettingsStore& instance();

    // The file lives at <writable folder>/<fileName>; the first use of instance() loads it.
    static constexpr const char* fileName = "settings.xml";
    // A file larger than this is far larger than any the game writes: it is damaged (or
    // not a settings file at all), and is kept aside unread like any damaged one (see
    // reload()), so that loading it cannot take the process's memory.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    // Whether a stored key is one its reader can read (the game's keys are enciphered
    // under its settings key). When a file holds keys and none of them passes, the file
    // was written under another key (another build, say): that is logged once, the file
    // is kept aside as a damaged one is, and the store starts empty, so that new entries
    // are not written beside ones nobody can read. Checked at each load; without a check
    // every key is taken.
    using KeyCheck = std::function<bool(const std::string& key)>;
    void setKeyCheck(KeyCheck check);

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
    void recoverFrom(const std::string& path, const char* damage, std::size_t skipped) const;
    bool writtenUnderAnotherKey() const;
    KeyCheck keyCheck_;
    mutable std::map<std::string, std::string> values_;
    mutable std::string loadedFrom_;
    mutable bool loaded_ = false;
    mutable bool unsaved_ = false;  // memory holds changes that have not reached the file
    mutable bool keepOff_ = false;  // the file holds settings that did not load: never replace it

};

}  // namespace eng
