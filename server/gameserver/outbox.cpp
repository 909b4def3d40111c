/*
 * Stores each mail as a new file and reports success only once the text is written, flushed to
 * disk and closed. The constructor just works out the folder path, and send() makes the folder
 * when it is first needed. A mail that fails halfway has its file removed, so the folder is not
 * left with half a text.
 */
#include "gameserver/outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "gameserver/secrets.h"

namespace gameserver {

Outbox::Outbox(std::string dataDir) {
    // An empty dataDir gets no slash, which leaves the relative folder "correo"; "data" and
    // "data/" both give "data/correo".
    if (!dataDir.empty() && dataDir.back() != '/') dataDir += '/';
    folder_ = dataDir + FOLDER;
}

bool Outbox::send(const std::string& to, const std::string& subject, const std::string& body, std::string& error) {
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + folder_ + ": " + std::strerror(errno);
        return false;
    }
    // Named by the time it was written, to the nanosecond, so that the folder lists the
    // mails in order.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    char name[64];
    std::snprintf(name, sizeof name, "/%lld.%09ld-%08x.txt", static_cast<long long>(ts.tv_sec), ts.tv_nsec,
                  static_cast<unsigned>(secrets::uniform(0xffffffffu)));
    const std::string path = folder_ + name;
    // O_EXCL makes a name that already exists an error, so an earlier mail is not overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = "To: " + to + "\nSubject: " + subject + "\n\n" + body;
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take fewer bytes than asked: if it takes 60 of 100, done becomes 60 and the
        // next turn sends the other 40.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace gameserver
