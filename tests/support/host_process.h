#pragma once
// A game host (the vorlindo program) run as a process of its own for a test, played
// headless through its control input (--control, host/mando.h) as a hand on the phone's
// screen would: tap what it shows, press back, type, and read the screen and the log.
//
//   HostProcess ana({dataDir, server.url(""), realtime.address()});
//   ASSERT_TRUE(ana.waitForScreen("PantallaEntrada"));
//   ASSERT_TRUE(ana.tapImage("ico_guest.png"));
//   ASSERT_TRUE(ana.waitForLog("nombre invitado"));
//
// Every wait is for something the host shows or logs, bounded by a generous limit of
// real time (hosts built with the sanitizers are slow), and looks again every few
// milliseconds; nothing waits a fixed time for an answer. A failed wait or command fails
// the test with what the host showed last and the end of its log.
//
// One owner: the object. Its log goes to a file (logPath), so a host that logs a lot never
// blocks on a full pipe; the control answers come on a pipe. stop() (also when the object
// goes) closes the control input, which ends the run, and reaps the process; a host that
// does not end in time is killed. kill() ends it at once, as a phone that dies does.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a host's screen showed at one moment ("screen" of the control input).
struct HostScreen {
    struct Item {
        std::string kind;  // "label", "image" or "box"
        int x = 0;
        int y = 0;
        std::string text;  // the label's text, the image's name, the box's text
    };
    std::string name;  // the running screen's class; "-" in a transition
    std::vector<Item> items;

    // The front-most (last drawn) item of that kind and text, or nullptr.
    const Item* find(const std::string& kind, const std::string& text) const;
    const Item* label(const std::string& text) const { return find("label", text); }
    const Item* image(const std::string& name) const { return find("image", name); }
    // Every item of that kind whose text contains `part`, in draw order.
    std::vector<const Item*> all(const std::string& kind, const std::string& part = "") const;
    std::string describe() const;

    static HostScreen parse(const std::vector<std::string>& lines);
};

class HostProcess {
public:
    struct Options {
        std::string dataDir;     // the writable folder; give the same one to a restart
        std::string server;      // the game server's base address (http://127.0.0.1:PORT)
        std::string realtime;    // the realtime service's HOST:PORT; empty: in process
        std::string language = "es";
        std::string logPath;     // empty: dataDir + ".log"; each run appends to it
        std::string program;     // empty: the host built with these tests
        std::vector<std::string> args;  // more host options ("--store", "amazon")
    };
    // The longest any one wait lasts.
    static constexpr std::chrono::seconds kLimit{240};

    explicit HostProcess(Options options);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const Options& options() const { return options_; }

    // One control command; the lines it printed before "ok", or nullopt (the test failed)
    // on "error ...", a host that ended, or no answer in time.
    std::optional<std::vector<std::string>> command(const std::string& line);
    // What the screen shows now (an empty name when the host did not answer).
    HostScreen screen();
    // Taps the centre of the front-most label or image showing that; fails the test when
    // the screen shows none.
    bool tapLabel(const std::string& text);
    bool tapImage(const std::string& image);
    bool tap(int x, int y);
    // Taps the front-most item of that kind and text ("image", "bt_verde.png"), found
    // again before each tap, until the host logs `taken`: a screen may refuse touches for
    // a moment (a popup closing) and a popup slides in. A tap is answered once the host
    // has handled it, so its log line is there by then: a tap taken is never repeated.
    bool tapUntilLogged(const std::string& kind, const std::string& text, const std::string& taken);
    // Types a line of text into the edit box at (x, y): a tap gives it the keyboard.
    bool typeInto(const HostScreen::Item& box, const std::string& text);

    // Waits until the screen shows what `ready` looks for; answers it (the last screen
    // seen, and a failed test, when the limit passed or the host ended).
    std::optional<HostScreen> waitFor(const std::string& what, const std::function<bool(const HostScreen&)>& ready);
    // Until the running screen is of that class.
    std::optional<HostScreen> waitForScreen(const std::string& name);
    // Until this run's log holds `text` at or after `mark` (a logSize() taken before).
    bool waitForLog(const std::string& text, std::size_t mark = 0);
    // This run's log so far, and its length (a mark for waitForLog).
    std::string log();
    std::size_t logSize() { return log().size(); }

    // Ends the run: closes the control input and reaps the host, killing it if it has not
    // ended within the limit. Answers the wait status (-1 when it was not running).
    int stop();
    // Sends `signal` (SIGKILL: the phone dies) and reaps the host.
    int kill(int signal);
    // Sends `signal` and leaves the host running (SIGUSR1: to the background and back).
    void signal(int signal);

private:
    void start();
    bool readAnswer(std::vector<std::string>& lines, std::string& last);
    void failWithContext(const std::string& what, const HostScreen* seen);
    int reap(std::chrono::steady_clock::time_point deadline);

    Options options_;
    pid_t pid_ = -1;
    int input_ = -1;   // the host's standard input
    int output_ = -1;  // its standard output
    std::string pending_;
    std::size_t logStart_ = 0;  // where this run's lines begin in the log file
};
