#pragma once
// The mail the server sends (a new password asked for by its player). This machine has no
// mail service, so each mail is a file of its own in the "correo" folder of the data
// folder, readable by this user only, for the person running the server to pass on.
#include <string>

namespace gameserver {

class Outbox {
public:
    static constexpr const char* FOLDER = "correo";

    explicit Outbox(std::string dataDir);
    // Writes one mail; false with the reason when the file cannot be made.
    bool send(const std::string& to, const std::string& subject, const std::string& body, std::string& error);
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace gameserver
