#include "support/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/realtime/link.h"
#include "support/scratch_dir.h"

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again at the screen or the log.
constexpr std::chrono::milliseconds kLookAgain{50};
// How long a tap's effect may take to show in the log before the tap is tried again.
constexpr std::chrono::milliseconds kTapTakes{1500};
// What a failure shows of the log.
constexpr std::size_t kLogTail = 6000;

// Never negative, because poll() takes a negative timeout as "wait for ever". Past the deadline it
// gives 0, which makes poll() look once and return.
int millisLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The environment less the variable that would send the host's realtime client elsewhere
// than its --realtime says.
std::vector<char*> environmentForHost() {
    std::vector<char*> env;
    // The "=" is part of the comparison, so a variable whose longer name merely starts the same
    // way is kept.
    const std::string skip = std::string(platform::rt::kServiceAddressVariable) + "=";
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, skip.c_str(), skip.size()) != 0) env.push_back(*e);
    // posix_spawn() finds the end of the list by this null. The other entries still point into the
    // test's own environment, so it must not change before the spawn.
    env.push_back(nullptr);
    return env;
}

}  // namespace

// The last match wins when several items carry the same kind and text, as the loop runs on after a
// hit. The pointer goes into this screen's items and lasts only as long as they do.
const HostScreen::Item* HostScreen::find(const std::string& kind, const std::string& text) const {
    const Item* found = nullptr;
    for (const Item& i : items)
        if (i.kind == kind && i.text == text) found = &i;
    return found;
}

// An empty part matches every item of the kind.
std::vector<const HostScreen::Item*> HostScreen::all(const std::string& kind, const std::string& part) const {
    std::vector<const Item*> out;
    for (const Item& i : items)
        if (i.kind == kind && i.text.find(part) != std::string::npos) out.push_back(&i);
    return out;
}

std::string HostScreen::describe() const {
    std::ostringstream o;
    o << "screen " << (name.empty() ? "(no answer)" : name) << '\n';
    for (const Item& i : items) o << "  " << i.kind << ' ' << i.x << ' ' << i.y << ' ' << i.text << '\n';
    return o.str();
}

// Reads "label 240 400 Otra vez" as kind "label", x 240, y 400 and text "Otra vez". A line without
// two readable coordinates is dropped.
HostScreen HostScreen::parse(const std::vector<std::string>& lines) {
    HostScreen s;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "screen") {
            in >> s.name;
            continue;
        }
        Item item;
        item.kind = kind;
        if (!(in >> item.x >> item.y)) continue;
        // Takes the rest of the line, so spaces inside the text survive; an item with nothing
        // after its coordinates stays, with an empty text.
        std::getline(in >> std::ws, item.text);
        s.items.push_back(item);
    }
    return s;
}

HostProcess::HostProcess(Options options) : options_(std::move(options)) {
    if (options_.logPath.empty()) options_.logPath = options_.dataDir + ".log";
    if (options_.program.empty()) options_.program = VORLINDO_HOST_BIN;
    ::signal(SIGPIPE, SIG_IGN);  // a host that died answers a write with EPIPE, not a signal
    // Comes after the defaults above, which start() reads. The host inherits the ignored SIGPIPE
    // too, since the spawn passes no attributes to restore it.
    start();
}

HostProcess::~HostProcess() { stop(); }

void HostProcess::start() {
    struct stat st{};
    logStart_ = ::stat(options_.logPath.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::vector<std::string> args = {options_.program, "--control", "--headless", "--data", options_.dataDir,
                                     "--lang", options_.language};
    if (!options_.server.empty()) args.insert(args.end(), {"--server", options_.server});
    if (!options_.realtime.empty()) args.insert(args.end(), {"--realtime", options_.realtime});
    args.insert(args.end(), options_.args.begin(), options_.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, options_.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> env = environmentForHost();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << options_.program << ": " << std::strerror(rc);
        return;
    }
    pid_ = pid;
}

// Collects lines until one is "ok" or begins with "error"; that closing line goes to last, not to
// lines. The time limit covers the whole answer, not each read.
bool HostProcess::readAnswer(std::vector<std::string>& lines, std::string& last) {
    const auto deadline = Clock::now() + kLimit;
    for (;;) {
        std::size_t end;
        // One read may bring several lines or part of one. From "a\nok\nb", "a" is collected, "ok"
        // ends the answer, and "b" stays in pending_ for the next call.
        while ((end = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line == "ok" || line.rfind("error", 0) == 0) {
                last = line;
                return line == "ok";
            }
            lines.push_back(std::move(line));
        }
        pollfd p{output_, POLLIN, 0};
        const int n = ::poll(&p, 1, millisLeft(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            last = "(no answer in time)";
            return false;
        }
        char buf[8192];
        const ssize_t got = ::read(output_, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            last = "(the host ended)";
            return false;
        }
        pending_.append(buf, static_cast<std::size_t>(got));
    }
}

// Answers the lines before "ok", possibly none. Nullopt means the failure has already been
// recorded, so callers just return.
std::optional<std::vector<std::string>> HostProcess::command(const std::string& line) {
    if (!running()) {
        ADD_FAILURE() << "command \"" << line << "\": the host is not running";
        return std::nullopt;
    }
    const std::string sent = line + "\n";
    std::size_t done = 0;
    // A pipe may take only part of the text, or a signal may interrupt the write, so it goes on
    // from the bytes already sent.
    while (done < sent.size()) {
        const ssize_t n = ::write(input_, sent.data() + done, sent.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failWithContext("command \"" + line + "\": the host takes no more commands", nullptr);
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    std::vector<std::string> lines;
    std::string last;
    if (!readAnswer(lines, last)) {
        failWithContext("command \"" + line + "\" answered " + last, nullptr);
        return std::nullopt;
    }
    return lines;
}

HostScreen HostProcess::screen() {
    auto lines = command("screen");
    return lines ? HostScreen::parse(*lines) : HostScreen{};
}

bool HostProcess::tap(int x, int y) {
    return command("tap " + std::to_string(x) + " " + std::to_string(y)).has_value();
}

// Only log text after the mark counts, so the same line from an earlier action does not satisfy
// the wait. The tap is repeated when the line takes longer than kTapTakes to appear, so the action
// must bear being set off twice.
bool HostProcess::tapUntilLogged(const std::string& kind, const std::string& text, const std::string& taken) {
    const auto deadline = Clock::now() + kLimit;
    const std::size_t mark = logSize();
    const auto seen = [&] {
        const std::string l = log();
        return l.find(taken, mark < l.size() ? mark : l.size()) != std::string::npos;
    };
    HostScreen last;
    while (running() && !seen()) {
        // Asked anew for each try, since the item may have moved or may not be there yet.
        auto lines = command("screen");
        if (!lines) return false;
        last = HostScreen::parse(*lines);
        if (const HostScreen::Item* at = last.find(kind, text)) {
            if (!tap(at->x, at->y)) return false;
            // What a tap sets off may come a moment later (a popup's button acts once the
            // popup has closed): a while to show it before the next try.
            const auto grace = Clock::now() + kTapTakes;
            while (!seen() && Clock::now() < grace) std::this_thread::sleep_for(kLookAgain);
        }
        if (Clock::now() >= deadline) {
            failWithContext("tapped the " + kind + " \"" + text + "\" waiting for the log line \"" + taken + "\"",
                            &last);
            return false;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
    // The loop also ends when the host stops running, so the log gets one last look.
    return seen();
}

// Looks once and does not wait; a label still on its way needs waitFor() first.
bool HostProcess::tapLabel(const std::string& text) {
    const HostScreen s = screen();
    const HostScreen::Item* i = s.label(text);
    if (!i) {
        failWithContext("no label reads \"" + text + "\"", &s);
        return false;
    }
    return tap(i->x, i->y);
}

bool HostProcess::tapImage(const std::string& image) {
    const HostScreen s = screen();
    const HostScreen::Item* i = s.image(image);
    if (!i) {
        failWithContext("no image shows \"" + image + "\"", &s);
        return false;
    }
    return tap(i->x, i->y);
}

// The box's position comes from a screen read earlier, so it must still hold. Nothing is typed if
// the tap fails.
bool HostProcess::typeInto(const HostScreen::Item& box, const std::string& text) {
    return tap(box.x, box.y) && command("type " + text).has_value();
}

std::optional<HostScreen> HostProcess::waitFor(const std::string& what,
                                               const std::function<bool(const HostScreen&)>& ready) {
    const auto deadline = Clock::now() + kLimit;
    HostScreen last;
    while (running()) {
        auto lines = command("screen");
        if (!lines) return std::nullopt;
        last = HostScreen::parse(*lines);
        // Checked before the deadline, so a screen that becomes ready during the last pause still
        // counts.
        if (ready(last)) return last;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kLookAgain);
    }
    failWithContext("waited for " + what, &last);
    return std::nullopt;
}

std::optional<HostScreen> HostProcess::waitForScreen(const std::string& name) {
    return waitFor("the screen " + name, [&name](const HostScreen& s) { return s.name == name; });
}

// The mark is an offset into log(), counted from the start of this run. The host need not be
// running: a line it wrote before ending is still found.
bool HostProcess::waitForLog(const std::string& text, std::size_t mark) {
    const auto deadline = Clock::now() + kLimit;
    for (;;) {
        const std::string l = log();
        if (l.find(text, mark < l.size() ? mark : l.size()) != std::string::npos) return true;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kLookAgain);
    }
    failWithContext("waited for the log line \"" + text + "\"", nullptr);
    return false;
}

std::string HostProcess::log() {
    const std::string all = ScratchDir::read(options_.logPath);
    return logStart_ < all.size() ? all.substr(logStart_) : std::string();
}

// The log with each run of equal lines shown once, with its count.
static std::string folded(const std::string& log) {
    // Three lines "a" and one "b" become "a", "  (3 times)", "b". Only neighbouring equal lines
    // are folded.
    std::istringstream in(log);
    std::string out, line, last;
    int repeats = 0;
    const auto flush = [&] {
        if (repeats > 1) out += "  (" + std::to_string(repeats) + " times)\n";
    };
    while (std::getline(in, line)) {
        if (line == last) {
            ++repeats;
            continue;
        }
        flush();
        out += line + "\n";
        last = line;
        repeats = 1;
    }
    // The last run has no different line after it to write its count.
    flush();
    return out;
}

void HostProcess::failWithContext(const std::string& what, const HostScreen* seen) {
    // Folded before it is cut, so a line repeated many times does not use up the kLogTail
    // characters.
    std::string l = folded(log());
    if (l.size() > kLogTail) l = "..." + l.substr(l.size() - kLogTail);
    ADD_FAILURE() << options_.dataDir << ": " << what << "\n"
                  << (seen ? seen->describe() : std::string()) << "the end of its log:\n"
                  << l;
}

// Answers the raw waitpid() status, to be read with WIFEXITED and its kin, or -1 if the child
// could not be collected. A host still alive at the deadline is killed, so the wait ends.
int HostProcess::reap(Clock::time_point deadline) {
    int status = -1;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (r < 0 && errno != EINTR) break;
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // With pid_ at -1, later calls cannot signal a process that has since been given the same
    // number. The leftover bytes go too, so they cannot pass for a new host's answer.
    pid_ = -1;
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
    input_ = output_ = -1;
    pending_.clear();
    return status;
}

// Closing the input is the request to end; the host has kLimit to do so before reap() kills it. A
// second call answers -1, so the destructor may follow an explicit stop().
int HostProcess::stop() {
    if (pid_ <= 0) return -1;
    ::close(input_);
    // Keeps reap() from closing the same number again, which might by then belong to another file.
    input_ = -1;
    return reap(Clock::now() + kLimit);
}

// A host that survives the signal is still ended by reap() after kLimit.
int HostProcess::kill(int sig) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, sig);
    return reap(Clock::now() + kLimit);
}

// Sends the signal without waiting or collecting, so the host can be paused with SIGSTOP and
// resumed with SIGCONT.
void HostProcess::signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
}
