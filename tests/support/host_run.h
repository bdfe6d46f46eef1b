// The host's end-to-end tests' tools: a zarnhost on a free loopback port, a raw socket client
// (from any loopback address) and the login as a caller types it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/proc_stats.h"
#include "tests/support/pty_process.h"
#include "tests/support/session_checks.h"

namespace vex::test {

inline const std::string kHost = std::string(VEX_BIN_DIR) + "/zarnhost";
inline const std::string kZarn = std::string(VEX_BIN_DIR) + "/zarn";
// The stand-in door that shows its drop file and how it was started.
inline const std::string kReportDoor = std::string(VEX_BIN_DIR) + "/door_report";
inline const std::string kFirstPrompt = "What is your first name? ";
inline const std::string kPassword = "correct horse";
// A door that writes without end (the drop file's path, over and over).
inline const std::string kChattyDoor = "/usr/bin/yes";

// A socket client that sends and reads raw bytes.
class Client {
  public:
    // Connects to port on 127.0.0.1, from the loopback address from (127.0.0.1 by default).
    explicit Client(int port, const std::string& from = "");
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool connected() const { return connected_; }
    void close();
    // Closes the connection with a reset, as a client that dies or gives up does.
    void reset();
    // Sends all of it, or as much as goes within the time limit; the number of bytes sent.
    std::size_t send(std::string_view bytes,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Reads until the bytes received after position from hold text; false after the limit or
    // at the end.
    bool readUntil(std::string_view text,
                   std::chrono::milliseconds limit = std::chrono::seconds(20),
                   std::size_t from = 0);
    // Reads until the host closes the connection; false after the limit.
    bool readToEnd(std::chrono::milliseconds limit = std::chrono::seconds(20));
    const std::string& received() const { return received_; }
    bool ended() const { return ended_; }
    // Waits at most ms for bytes and takes what has come.
    void readSome(int ms);

  private:
    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    std::string received_;
};

// Logs a client (a Client, or a WebClient on the web page) in as first last with password,
// making the account when there is none, and answers the colour question with N. False, with
// the bytes received in the test's output, when the host does not ask what it should.
template <class C>
bool logIn(C& c, const std::string& first = "Ann", const std::string& last = "Smith",
           const std::string& password = kPassword);

// What the host sent the client after the colour answer of its last login; empty before it.
std::string afterLogin(const Client& c);

// The drop file the host writes for first last, who wants no colour.
std::string dropFileOf(const std::string& first, const std::string& last);
// The drop file the report door shows in what a caller received (after position from); empty
// when its report has not come.
std::string dropFileIn(const std::string& received, std::size_t from = 0);

// Answers what the game asks a new player (an alias, then the questions of the first visit)
// until the sector's command prompt, and quits there; false, with the output in the test's
// output, when the program does not end by itself within the time.
bool playAsNewPlayerAndQuit(PtyProcess& caller, std::size_t from);

// The number that follows the first mark at or after position from; 0 when there is none.
int numberAfter(const std::string& text, const std::string& mark, std::size_t from);

// A zarnhost on a free loopback port, serving a small universe in its own game directory, or
// in game when one is given; with "--ssh" "0" among the extra options, on a free ssh port too.
class HostRun {
  public:
    explicit HostRun(const std::string& door = kZarn, std::vector<std::string> extra = {},
                     const TempDir* game = nullptr);
    // Waits for the log to hold text after position from.
    bool logged(const std::string& text, std::size_t from = 0,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
    // How many times the log holds text so far.
    std::size_t count(const std::string& text) const;
    // Waits until the host has no child process left.
    bool noDoorLeft(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The pid of the door the host started last, from its log.
    pid_t lastDoor();
    const std::string& gamePath() const { return gamePath_; }

    TempDir game;
    std::unique_ptr<LoggedProcess> host;
    int port = 0;
    int sshPort = 0;

  private:
    std::string gamePath_;
};

// Runs a shell command line; its exit code and standard output.
std::pair<int, std::string> shell(const std::string& command);

}  // namespace vex::test
