// What the host's benchmarks share: a zarnhost on free loopback ports, connections from any
// loopback address, a caller's line over telnet or the web page's WebSocket, the login as a
// caller types it, an ssh caller by libssh's client, and the figures printed in one form.
#pragma once

#include <libssh/libssh.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vex::bench {

using Clock = std::chrono::steady_clock;

inline const std::string kBin = VEX_BIN_DIR;
inline const std::string kEchoDoor = kBin + "/echo_door";
inline const char kPassword[] = "bench password";

struct Host {
    pid_t pid = -1;
    int port = 0;
    int sshPort = 0;
    int webPort = 0;
    std::string log;  // the file its standard error goes to
};

std::string fileText(const std::string& path);
// A zarnhost on a free port serving game with door, and the options in extra; it has started
// when this returns (the program ends with a message when it does not).
Host startHost(const std::string& door, const std::string& game,
               std::vector<std::string> extra = {});
void stopHost(const Host& host);

// A connection to port on 127.0.0.1 from the loopback address from (any when empty); -1 when
// it cannot be made.
int tryConnect(int port, const std::string& from = "");
// The same, ending the program when it cannot.
int connectTo(int port, const std::string& from = "");
// Reads (a socket or a pipe) until the received text holds what; the number of reads it took.
int readUntil(int fd, std::string& got, const std::string& what);

// The peers (sshd, shellinabox, telnetd) as Debian ships them, unpacked by `scripts/install-deps
// bench` into the build's own folder and never installed: the path of a program of theirs
// there ("/usr/sbin/sshd"), or empty when it is not there.
inline const std::string kPeerDir = VEX_PEER_DIR;
std::string peerProgram(const std::string& path);
// In a peer's process before it starts: the libraries unpacked beside the peers come first.
void usePeerLibraries();
// The program a process runs, as the kernel names it (to show that a peer runs from kPeerDir).
std::string programOf(pid_t pid);

// A peer program started with args (the program's path first), in a process group of its own,
// with the peers' libraries, its output to the file log.
pid_t spawn(const std::vector<std::string>& args, const std::string& log);

// In a child just forked from the bench's main thread: the child is sent SIGTERM when the bench
// ends, however it ends, so that a bench stopped by a failure leaves no server running.
void endWithBench(pid_t bench);
// Ends a peer and everything it started.
void stopPeer(pid_t pid);
// Waits (five seconds at most) until something listens on port of 127.0.0.1.
bool waitForPort(int port);

double ms(Clock::duration d);
// The median and the 99th percentile of times.
struct Spread {
    double median = 0, p99 = 0;
};
Spread spreadOf(std::vector<double> times);
// "what (n): median … ms, 99th percentile … ms, worst … ms"; the median and 99th percentile.
Spread printTimes(const char* what, std::vector<double> times);

// The caller's side of a connection: telnet bytes as they are, or, on the web page's
// WebSocket, each send in one masked binary frame, and what the host's frames bring (unmasked,
// a text split over them as the screen left) as one text.
struct Line {
    int fd;
    bool web = false;
    std::string frames = {};  // the host's frames, received and not yet whole

    void send(const std::string& keys) const;
    void readUntil(std::string& got, const std::string& what);
    std::string echoOf(char key) const { return std::string(1, key); }
};

// A WebSocket to the page on port, opened as the page opens it, from the loopback address from
// (any when empty).
Line openWeb(int port, const std::string& from = "");

// Logs in over the line (a Line or a TelnetLine) as Bench Mark (or Bench and the last name
// given), making the account the first time; the time the password check took (from the
// password's line end to the colour question), in milliseconds.
template <class Caller>
double logIn(Caller& line, const std::string& last = "Mark") {
    const std::string password = std::string(kPassword) + "\r\n";
    std::string got;
    line.readUntil(got, "first name? ");
    line.send("Bench\r\n" + last + "\r\n");
    line.readUntil(got, "assword: ");
    bool fresh = got.find("New password: ") != std::string::npos;
    line.send(password);
    if (fresh) {
        line.readUntil(got, "again: ");
        line.send(password);
    }
    auto start = Clock::now();
    line.readUntil(got, "(Y/N)? ");
    return ms(Clock::now() - start);
}

// An ssh caller by libssh's client: the times to the end of the key exchange, to the end of
// authentication, and to the first text of the shell (what, when given: the host's first
// question). With a key file it logs in by that key, else by kPassword. It connects from the
// loopback address from (any when empty).
struct SshCaller {
    ssh_session session = ssh_new();
    ssh_channel channel = nullptr;
    double keyExchange = 0, password = 0, question = 0;

    SshCaller(int port, const std::string& user, const std::string& what,
              const std::string& keyFile = "", const std::string& from = "");
    ~SshCaller();
    SshCaller(const SshCaller&) = delete;
    SshCaller& operator=(const SshCaller&) = delete;
    [[noreturn]] void fail(const char* what);
    void send(const std::string& keys);
    std::string echoOf(char key) const { return std::string(1, key); }
    void readUntil(std::string& got, const std::string& what);
};

// Times rounds round trips of single keys over the caller (a Line or an SshCaller) through an
// echo door, which must be reading keys already.
template <class Caller>
std::vector<double> keyTimes(Caller& caller, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const char key = static_cast<char>('a' + i % 26);
        std::string back;
        auto start = Clock::now();
        caller.send(std::string(1, key));
        caller.readUntil(back, caller.echoOf(key));
        times.push_back(ms(Clock::now() - start));
    }
    return times;
}

}  // namespace vex::bench
