#pragma once
// Files: the package's resource root with its search order, and the writable folder.
#include <string>
#include <vector>

#include "eng/value.h"

namespace eng {

class FileUtils {
public:
    static FileUtils& instance();

    // The package folder the game's content is read from.
    void setResourceRoot(const std::string& dir);
    const std::string& resourceRoot() const;

    // Sub-folders of the root tried in order for every relative name (then the root itself).
    void setSearchPaths(const std::vector<std::string>& subfolders);
    const std::vector<std::string>& searchPaths() const;

    // Absolute path of a resource name: an absolute name that exists, else the first
    // <root>/<subfolder>/<name> that exists, else <root>/<name> if it exists; "" when none.
    std::string fullPathForFilename(const std::string& name) const;

    // The folder the game may write (created if missing); ends with '/'.
    void setWritablePath(const std::string& dir);
    std::string writablePath() const;

    bool isFileExist(const std::string& path) const;  // a name resolved as above, or a path
    bool removeFile(const std::string& path) const;
    // Whole file as bytes; empty (and logged) when it cannot be read.
    std::string readFile(const std::string& path) const;
    // A relative path is taken inside the writable folder.
    bool writeFile(const std::string& path, const std::string& bytes) const;

    // A plist dictionary ("<plist><dict>...") read with an XML parser: dict -> map,
    // array -> vector, string, integer, real, true/false, date/data as text.
    // A missing or malformed file answers an empty map and logs why.
    ValueMap valueMapFromFile(const std::string& name) const;

private:
    FileUtils();
    std::string root_;
    std::vector<std::string> search_;
    std::string writable_;
};

}  // namespace eng
