// zarnhost beside what a sysop would run instead, in one run on loopback with the same echo door
// behind each: OpenSSH's sshd with a forced command, shellinabox and inetutils' telnetd, each
// with a configuration of its own on a free port. For each transport: a key's round trip, the
// wake-ups per second and the memory per caller with 50 idle callers, and the host's CPU time
// per key with 16 busy callers against one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/host_bench_support.h"
#include "tests/support/loopback.h"
#include "tests/support/proc_stats.h"

namespace {

using namespace vex::bench;
using vex::test::contextSwitches;
using vex::test::cpuNanoseconds;
using vex::test::freeLoopbackPort;
using vex::test::proportionalKb;

constexpr int kRounds = 2000;
constexpr int kTurn = 100;  // round trips of one side before the other side's turn
constexpr int kIdle = 50;
constexpr int kBusy = 16;
constexpr int kBusyRounds = 300;
constexpr int kQuietSeconds = 5;

// The host's options for kIdle callers at once, each with an account of its own.
const std::vector<std::string> kCrowd = {
    "--shared",           "--callers", std::to_string(kIdle + 4), "--accounts-per-address", "999",
    "--accounts-per-day", "999"};

// The n-th caller's loopback address, one of its own (the web page keeps its last places for
// addresses that hold none, and no transport's limits are what is measured here).
std::string crowdAddress(int n) {
    return "127.0.7." + std::to_string(1 + n);
}

// A caller on telnet through libtelnet, which answers the server's option requests as a
// client: the server may echo and suppress go-ahead; nothing else is agreed to.
class TelnetLine {
  public:
    explicit TelnetLine(int fd) : fd_(fd) {
        static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                                  {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                                  {-1, 0, 0}};
        telnet_ = telnet_init(options, &TelnetLine::onEvent, 0, this);
    }
    ~TelnetLine() {
        telnet_free(telnet_);
        ::close(fd_);
    }
    TelnetLine(const TelnetLine&) = delete;
    TelnetLine& operator=(const TelnetLine&) = delete;
    void send(const std::string& keys) { telnet_send(telnet_, keys.data(), keys.size()); }
    std::string echoOf(char key) const { return std::string(1, key); }
    void readUntil(std::string& got, const std::string& what) {
        char buf[65536];
        for (;;) {
            got += std::exchange(text_, {});
            if (got.find(what) != std::string::npos) return;
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                std::fprintf(stderr, "telnet connection ended waiting for %s\n", what.c_str());
                std::exit(1);
            }
            telnet_recv(telnet_, buf, static_cast<std::size_t>(n));
        }
    }

  private:
    static void onEvent(telnet_t*, telnet_event_t* event, void* self) {
        auto& line = *static_cast<TelnetLine*>(self);
        if (event->type == TELNET_EV_DATA) {
            line.text_.append(event->data.buffer, event->data.size);
        } else if (event->type == TELNET_EV_SEND) {
            ::send(line.fd_, event->data.buffer, event->data.size, MSG_NOSIGNAL);
        }
    }
    int fd_;
    telnet_t* telnet_;
    std::string text_;
};

// The text of the string that follows "name": in a JSON answer, its escapes undone; nothing
// when the answer has no such string.
std::optional<std::string> jsonString(const std::string& answer, const std::string& name) {
    std::size_t at = answer.find("\"" + name + "\":\"");
    if (at == std::string::npos) return std::nullopt;
    std::string text;
    for (at += name.size() + 4; at < answer.size() && answer[at] != '"'; ++at) {
        char c = answer[at];
        if (c != '\\' || at + 1 >= answer.size()) {
            text += c;
            continue;
        }
        char escaped = answer[++at];
        if (escaped == 'u' && at + 4 < answer.size()) {
            unsigned code =
                static_cast<unsigned>(std::stoul(answer.substr(at + 1, 4), nullptr, 16));
            at += 4;
            // The terminal's bytes are below 80h; anything else goes as UTF-8.
            if (code < 0x80) {
                text += static_cast<char>(code);
            } else if (code < 0x800) {
                text +=
                    {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 63))};
            } else {
                text += {static_cast<char>(0xE0 | code >> 12),
                         static_cast<char>(0x80 | (code >> 6 & 63)),
                         static_cast<char>(0x80 | (code & 63))};
            }
        } else {
            const std::string from = "bfnrt", to = "\b\f\n\r\t";
            std::size_t i = from.find(escaped);
            text += i == std::string::npos ? escaped : to[i];
        }
    }
    return text;
}

// A shellinabox session as its page runs it: each key in a POST whose answer brings what the
// terminal wrote (or, when it has not written yet, a poll that waits for it), on one
// keep-alive connection. What the terminal wrote is each answer's data field, taken whole.
class ShellInABoxLine {
  public:
    explicit ShellInABoxLine(int port) : port_(port), fd_(connectTo(port)) {
        std::string answer =
            post("width=80&height=24&rooturl=http://127.0.0.1:" + std::to_string(port) + "/");
        std::optional<std::string> session = jsonString(answer, "session");
        if (!session) {
            std::fprintf(stderr, "shellinabox gave no session: %s\n", answer.c_str());
            std::exit(1);
        }
        session_ = *session;
        take(answer);
    }
    ~ShellInABoxLine() { ::close(fd_); }
    ShellInABoxLine(const ShellInABoxLine&) = delete;
    ShellInABoxLine& operator=(const ShellInABoxLine&) = delete;
    void send(const std::string& keys) {
        static const char hex[] = "0123456789ABCDEF";
        std::string encoded;
        for (unsigned char c : keys) encoded += {hex[c >> 4], hex[c & 15]};
        take(post(params() + "&keys=" + encoded));
    }
    std::string echoOf(char key) const { return std::string(1, key); }
    // Polls until the terminal's text holds what; the bench ends, with what came, when it has
    // not come within ten seconds.
    void readUntil(std::string& got, const std::string& what) {
        auto end = Clock::now() + std::chrono::seconds(10);
        for (got += std::exchange(text_, {}); got.find(what) == std::string::npos;
             got += std::exchange(text_, {})) {
            if (Clock::now() > end) {
                std::fprintf(stderr, "shellinabox did not show \"%s\": \"%s\"\n", what.c_str(),
                             got.c_str());
                std::exit(1);
            }
            take(post(params()));
        }
    }
    // Sends the poll that a page keeps waiting, and leaves its answer unread.
    void wait() { request(params()); }

  private:
    std::string params() const { return "session=" + session_ + "&width=80&height=24"; }
    void take(const std::string& answer) {
        if (auto data = jsonString(answer, "data")) text_ += *data;
    }
    void request(const std::string& body) {
        std::string text = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                           "\r\nContent-Type: application/x-www-form-urlencoded; "
                           "charset=utf-8\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }
    // One exchange: the answer's body.
    std::string post(const std::string& body) {
        request(body);
        std::string got;
        vex::bench::readUntil(fd_, got, "\r\n\r\n");
        std::size_t head = got.find("\r\n\r\n") + 4;
        std::size_t lengthAt = got.find("Content-Length: ");
        std::size_t length = lengthAt < head ? std::atol(got.c_str() + lengthAt + 16) : 0;
        char buf[65536];
        while (got.size() < head + length) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) std::exit(1);
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got.substr(head, length);
    }
    int port_;
    int fd_;
    std::string session_;
    std::string text_;  // the terminal's text not yet read
};

// Every process below root (a peer's server and its helpers), the doors left out.
std::vector<pid_t> serverProcesses(pid_t root) {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::string stat = fileText(entry.path() / "stat");
        std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        names[pid] = stat.substr(open + 1, close - open - 1);
        parents[pid] = std::atoi(stat.c_str() + close + 4);
    }
    std::vector<pid_t> found;
    for (const auto& [pid, parent] : parents) {
        if (names[pid] == "echo_door") continue;
        for (pid_t p = pid; p > 1; p = parents.count(p) ? parents[p] : 0)
            if (p == root) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

// The context switches of each of the server's processes so far.
std::map<pid_t, long> switchesOf(pid_t root) {
    std::map<pid_t, long> counts;
    for (pid_t pid : serverProcesses(root)) counts[pid] = contextSwitches(pid);
    return counts;
}

// The switches between two counts, of the processes there at the second (all of a new one's).
long switchesBetween(const std::map<pid_t, long>& before, const std::map<pid_t, long>& after) {
    long n = 0;
    for (const auto& [pid, count] : after) {
        auto was = before.find(pid);
        n += count - (was == before.end() ? 0 : was->second);
    }
    return n;
}

long memoryOf(pid_t root) {
    long kb = 0;
    for (pid_t pid : serverProcesses(root)) kb += std::max(0L, proportionalKb(pid));
    return kb;
}

// What one server does with kIdle idle callers: its wake-ups per second and its memory per
// caller (its share of pages, the doors left out).
struct Idle {
    double wakeups = 0;
    double kbPerCaller = 0;
};

// Connects kIdle callers with connect, which leaves each waiting at the echo door, and measures
// the server's processes under root while they are idle.
Idle idleCallers(pid_t root, const std::function<std::shared_ptr<void>(int)>& connect) {
    usleep(300000);
    long before = memoryOf(root);
    std::vector<std::shared_ptr<void>> callers;
    for (int i = 0; i < kIdle; ++i) callers.push_back(connect(i));
    sleep(2);  // whatever each connection's start left to do is over
    auto switches = switchesOf(root);
    sleep(kQuietSeconds);
    Idle idle;
    idle.wakeups = static_cast<double>(switchesBetween(switches, switchesOf(root))) / kQuietSeconds;
    idle.kbPerCaller = static_cast<double>(memoryOf(root) - before) / kIdle;
    return idle;
}

// Which program a peer's process runs: the one unpacked into the build's folder.
void printRuns(const char* peer, pid_t pid) {
    std::printf("%s runs %s\n", peer, programOf(pid).c_str());
}

void printIdle(const char* who, const Idle& idle) {
    std::printf("%d idle callers, %s: %.1f wake-ups per second, %.0f KiB per caller\n", kIdle, who,
                idle.wakeups, idle.kbPerCaller);
}

void printRatio(const char* what, const Spread& ours, const Spread& peer) {
    std::printf("%s: zarnhost %.3f / %.3f ms, peer %.3f / %.3f ms, ratio %.2f / %.2f\n", what,
                ours.median, ours.p99, peer.median, peer.p99, ours.median / peer.median,
                ours.p99 / peer.p99);
}

// The key round trips of zarnhost's caller and of the peer's, kRounds each, taken in turns of
// kTurn keys so that whatever else the machine does meanwhile falls on both alike; each side's
// times, then their ratio.
template <class Ours, class Peer>
void roundTrips(const std::string& what, const std::string& peerName, Ours& ours, Peer& peer) {
    std::vector<double> ourTimes, peerTimes;
    for (int done = 0; done < kRounds; done += kTurn) {
        for (double t : keyTimes(ours, kTurn)) ourTimes.push_back(t);
        for (double t : keyTimes(peer, kTurn)) peerTimes.push_back(t);
    }
    Spread a = printTimes((what + ", zarnhost").c_str(), ourTimes);
    Spread b = printTimes((what + ", " + peerName).c_str(), peerTimes);
    printRatio((what + ", median / 99th percentile").c_str(), a, b);
}

// The host's CPU time per key, with callers busy callers typing at once as players do, each a
// key every 5 to 15 ms, kBusyRounds keys each; each caller made ready by start(n) (logged in,
// at the echo door).
template <class Caller>
double cpuPerKey(pid_t host, int callers,
                 const std::function<std::unique_ptr<Caller>(int)>& start) {
    std::vector<std::unique_ptr<Caller>> lines;
    for (int i = 0; i < callers; ++i) lines.push_back(start(i));
    long long before = cpuNanoseconds(host);
    std::vector<std::thread> threads;
    for (int n = 0; n < callers; ++n)
        threads.emplace_back([&lines, n] {
            for (int i = 0; i < kBusyRounds; ++i) {
                usleep(static_cast<useconds_t>(5000 + (n * 7919 + i * 104729) % 10000));
                keyTimes(*lines[static_cast<std::size_t>(n)], 1);
            }
        });
    for (std::thread& t : threads) t.join();
    return static_cast<double>(cpuNanoseconds(host) - before) / 1e6 / (callers * kBusyRounds);
}

template <class Caller>
void printCpu(const char* over, pid_t host,
              const std::function<std::unique_ptr<Caller>(int)>& start) {
    double one = cpuPerKey<Caller>(host, 1, start);
    double many = cpuPerKey<Caller>(host, kBusy, [&](int n) { return start(100 + n); });
    std::printf(
        "host CPU per key over %s: %.3f ms with 1 busy caller, %.3f ms with %d, ratio %.2f\n", over,
        one, many, kBusy, many / one);
}

// A game directory with a universe, for a host that serves the echo door.
std::string gameDirectory(const std::string& root, const std::string& name) {
    std::string dir = root + "/" + name;
    std::filesystem::create_directories(dir);
    std::string init = "cd " + dir + " && " + kBin + "/zarninit >/dev/null";
    if (std::system(init.c_str()) != 0) std::exit(1);
    return dir;
}

// telnetd as inetd runs it: a listening socket of the bench's, each connection accepted and
// handed to a telnetd of its own, which runs the echo door in place of login.
class Telnetd {
  public:
    explicit Telnetd(std::string program) : program_(std::move(program)) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 64);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // One process above every telnetd, as inetd would be, so that they can be counted.
        const pid_t bench = getpid();
        root_ = fork();
        if (root_ == 0) {
            endWithBench(bench);
            for (;;) {
                int fd = accept(listen_, nullptr, nullptr);
                if (fd < 0) continue;
                if (fork() == 0) {
                    dup2(fd, STDIN_FILENO);
                    dup2(fd, STDOUT_FILENO);
                    int null = open("/dev/null", O_WRONLY);
                    dup2(null, STDERR_FILENO);
                    usePeerLibraries();
                    execl(program_.c_str(), "telnetd", "-h", "-E", kEchoDoor.c_str(),
                          static_cast<char*>(nullptr));
                    _exit(127);
                }
                close(fd);
                while (waitpid(-1, nullptr, WNOHANG) > 0) {
                }
            }
        }
        setpgid(root_, root_);
    }
    ~Telnetd() {
        close(listen_);
        stopPeer(root_);
    }
    int port() const { return port_; }
    pid_t root() const { return root_; }
    // A caller at the echo door, which has started.
    std::unique_ptr<TelnetLine> caller(const std::string& from = "") const {
        auto line = std::make_unique<TelnetLine>(connectTo(port_, from));
        std::string got;
        line->send("!");
        line->readUntil(got, "!");
        return line;
    }

  private:
    std::string program_;
    int listen_;
    int port_;
    pid_t root_;
};

void benchTelnet(const std::string& root) {
    std::string game = gameDirectory(root, "telnet");
    Host host = startHost(kEchoDoor, game, kCrowd);
    auto caller = [&](int n) {
        auto line = std::make_unique<TelnetLine>(connectTo(host.port, crowdAddress(n)));
        logIn(*line, "Telnet" + std::to_string(n));
        std::string got;
        line->send("n");
        line->readUntil(got, "N\r\n");
        return line;
    };
    const std::string program = peerProgram("/usr/sbin/telnetd");
    Telnetd telnetd(program);
    {
        auto line = caller(0);
        if (program.empty()) {
            std::printf("telnetd is not in %s: no peer for telnet\n", kPeerDir.c_str());
            printTimes("telnet key round trip, zarnhost", keyTimes(*line, kRounds));
        } else {
            auto peer = telnetd.caller();
            for (pid_t pid : serverProcesses(telnetd.root()))
                if (pid != telnetd.root()) printRuns("telnetd", pid);
            roundTrips("telnet key round trip", "telnetd", *line, *peer);
        }
    }
    printIdle("telnet, zarnhost",
              idleCallers(host.pid, [&](int n) { return std::shared_ptr<void>(caller(1 + n)); }));
    printIdle("telnet, telnetd", idleCallers(telnetd.root(), [&](int n) {
                  return std::shared_ptr<void>(telnetd.caller(crowdAddress(n)));
              }));
    printCpu<TelnetLine>("telnet", host.pid, caller);
    stopHost(host);
}

void benchWeb(const std::string& root) {
    std::string game = gameDirectory(root, "web");
    std::vector<std::string> options = kCrowd;
    options.insert(options.end(), {"--web", "0"});
    Host host = startHost(kEchoDoor, game, options);
    auto caller = [&](int n) {
        auto line = std::make_unique<Line>(openWeb(host.webPort, crowdAddress(n)));
        logIn(*line, "Web" + std::to_string(n));
        std::string got;
        line->send("n");
        line->readUntil(got, "N\r\n");
        return line;
    };
    auto line = caller(0);
    const std::string shellinabox = peerProgram("/usr/bin/shellinaboxd");
    if (shellinabox.empty()) {
        std::printf("shellinabox is not in %s: no peer for the web page\n", kPeerDir.c_str());
        printTimes("WebSocket key round trip, zarnhost", keyTimes(*line, kRounds));
        close(line->fd);
    } else {
        int port = freeLoopbackPort();
        std::string user = std::to_string(getuid()), group = std::to_string(getgid());
        pid_t box = spawn({shellinabox, "-t", "-q", "--localhost-only", "--disable-peer-check",
                           "-p", std::to_string(port), "-u", user, "-g", group, "-s",
                           "/:" + user + ":" + group + ":" + root + ":" + kEchoDoor},
                          root + "/shellinabox.log");
        if (!waitForPort(port)) std::exit(1);
        printRuns("shellinabox", box);
        {
            ShellInABoxLine peer(port);
            roundTrips("web key round trip", "shellinabox", *line, peer);
            close(line->fd);
        }
        printIdle("web, shellinabox", idleCallers(box, [&](int) {
                      auto line = std::make_shared<ShellInABoxLine>(port);
                      line->wait();
                      return std::shared_ptr<void>(line);
                  }));
        stopPeer(box);
    }
    printIdle("web, zarnhost", idleCallers(host.pid, [&](int n) {
                  auto line = caller(1 + n);
                  int fd = line->fd;
                  return std::shared_ptr<void>(line.release(), [fd](void* p) {
                      close(fd);
                      delete static_cast<Line*>(p);
                  });
              }));
    printCpu<Line>("the WebSocket", host.pid, [&](int n) {
        auto line = caller(n);
        return line;
    });
    stopHost(host);
}

// sshd with a configuration of its own: its own host key, the bench's key as the only way in
// (for the user the bench runs as), and the echo door as the forced command.
class Sshd {
  public:
    // program: sshd's path (its own re-execution needs the full one).
    Sshd(const std::string& program, const std::string& dir)
        : dir_(dir), port_(freeLoopbackPort()) {
        std::string keygen = "ssh-keygen -q -t ed25519 -N '' -f " + dir + "/host_key && " +
                             "ssh-keygen -q -t ed25519 -N '' -f " + dir + "/client_key";
        if (std::system(keygen.c_str()) != 0) std::exit(1);
        std::filesystem::copy_file(dir + "/client_key.pub", dir + "/authorized_keys");
        std::string config = "Port " + std::to_string(port_) +
                             "\nListenAddress 127.0.0.1\nHostKey " + dir +
                             "/host_key\nPidFile none\nUsePAM no\nPermitRootLogin yes\n"
                             "StrictModes no\nAuthorizedKeysFile " +
                             dir +
                             "/authorized_keys\nPasswordAuthentication no\n"
                             "KbdInteractiveAuthentication no\nForceCommand " +
                             kEchoDoor +
                             "\nPrintMotd no\nPrintLastLog no\nUseDNS no\nLogLevel ERROR\n"
                             "MaxStartups 100:30:200\n";
        FILE* f = std::fopen((dir + "/sshd_config").c_str(), "w");
        std::fputs(config.c_str(), f);
        std::fclose(f);
        // Started as root, sshd shuts its unprivileged child into /run/sshd as the user sshd,
        // which the package makes when it is installed. Neither is made on the machine: sshd runs
        // in a mount namespace of its own, with a /run of its own and, when the machine has no
        // such user, a copy of the user list with it.
        std::string users = fileText("/etc/passwd");
        bool known = users.rfind("sshd:", 0) == 0 || users.find("\nsshd:") != std::string::npos;
        std::string setup = "mount -t tmpfs -o mode=755 sshd-run /run && mkdir -m 755 /run/sshd";
        if (!known) {
            f = std::fopen((dir + "/passwd").c_str(), "w");
            std::fprintf(f, "%ssshd:x:65534:65534:sshd:/run/sshd:/usr/sbin/nologin\n",
                         users.c_str());
            std::fclose(f);
            setup += " && mount --bind " + dir + "/passwd /etc/passwd";
        }
        pid_ = spawn({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                      setup + " && exec " + program + " -D -e -f " + dir + "/sshd_config"},
                     dir + "/sshd.log");
        if (!waitForPort(port_)) {
            std::fprintf(stderr, "sshd did not start: %s\n", fileText(dir + "/sshd.log").c_str());
            std::exit(1);
        }
    }
    ~Sshd() { stopPeer(pid_); }
    pid_t pid() const { return pid_; }
    std::unique_ptr<SshCaller> caller() const {
        auto c = std::make_unique<SshCaller>(port_, getenv("USER") ? getenv("USER") : "root", "",
                                             dir_ + "/client_key");
        std::string got;
        c->send("!");
        c->readUntil(got, "!");
        return c;
    }

  private:
    std::string dir_;
    int port_;
    pid_t pid_;
};

void benchSsh(const std::string& root) {
    std::string game = gameDirectory(root, "ssh");
    std::vector<std::string> options = kCrowd;
    options.insert(options.end(), {"--ssh", "0"});
    Host host = startHost(kEchoDoor, game, options);
    // The accounts first, over telnet; each ssh caller then logs in with its account's name.
    for (int n = 0; n <= kIdle; ++n) {
        Line line{connectTo(host.port, crowdAddress(n))};
        logIn(line, "Ssh" + std::to_string(n));
        close(line.fd);
    }
    for (int n = 100; n < 100 + kBusy; ++n) {
        Line line{connectTo(host.port, crowdAddress(n))};
        logIn(line, "Ssh" + std::to_string(n));
        close(line.fd);
    }
    auto caller = [&](int n) {
        auto c = std::make_unique<SshCaller>(host.sshPort, "Bench Ssh" + std::to_string(n),
                                             "(Y/N)? ", "", crowdAddress(n));
        std::string got;
        c->send("n");
        c->readUntil(got, "N\r\n");
        return c;
    };
    const std::string sshdProgram = peerProgram("/usr/sbin/sshd");
    if (sshdProgram.empty() || geteuid() != 0) {
        std::printf("sshd is not in %s, or the bench does not run as root: no peer for ssh\n",
                    kPeerDir.c_str());
        auto c = caller(0);
        printTimes("ssh key round trip, zarnhost", keyTimes(*c, kRounds));
    } else {
        std::filesystem::create_directories(root + "/sshd");
        Sshd sshd(sshdProgram, root + "/sshd");
        printRuns("sshd", sshd.pid());
        {
            auto c = caller(0);
            auto peer = sshd.caller();
            roundTrips("ssh key round trip", "sshd", *c, *peer);
        }
        printIdle("ssh, sshd", idleCallers(sshd.pid(), [&](int) {
                      return std::shared_ptr<void>(sshd.caller());
                  }));
    }
    printIdle("ssh, zarnhost",
              idleCallers(host.pid, [&](int n) { return std::shared_ptr<void>(caller(1 + n)); }));
    printCpu<SshCaller>("ssh", host.pid, caller);
    stopHost(host);
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    char dir[] = "/tmp/vexpeers-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    // With a transport's name as argument (telnet, web, ssh), that transport alone.
    std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "telnet") benchTelnet(dir);
    if (only.empty() || only == "web") benchWeb(dir);
    if (only.empty() || only == "ssh") benchSsh(dir);
    std::string cleanup = std::string("rm -rf ") + dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
