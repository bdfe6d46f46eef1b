// Measures zarnhost on loopback: a key's round trip through the host and a door, over telnet, over
// ssh and over the web page's WebSocket, how a full screen reaches a telnet client (TCP data
// segments, receive calls, first to last byte), how long an ssh caller waits from connecting to
// the first question, the web page in a browser beside shellinabox's (bytes and time to the first
// text, and a second visit), the time a login's password check takes, the host's memory and
// descriptors before, under and after 200 connections, its CPU time and log while it is out of
// descriptors, and the game's prompt through the host in shared mode while other callers play.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/host_bench_support.h"
#include "bench/quiet_sectors.h"
#include "tests/support/loopback.h"
#include "tests/support/proc_stats.h"

namespace {

using namespace vex::bench;

using vex::test::cpuSeconds;
using vex::test::openDescriptors;
using vex::test::peakResidentKb;
using vex::test::residentKb;

unsigned dataSegmentsIn(int fd) {
    tcp_info info{};
    socklen_t len = sizeof info;
    getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len);
    return info.tcpi_data_segs_in;
}

void sendText(int fd, const std::string& text) {
    send(fd, text.data(), text.size(), 0);
}

// Answers the colour question, then times 2000 round trips of single keys through the echo door
// over the caller (a Line or an SshCaller), and prints them.
template <class Caller>
void timeKeys(Caller& caller, const std::string& over) {
    caller.send("y");
    std::string got;
    caller.readUntil(got, "Y\r\n");
    printTimes(("key round trip over " + over + " through zarnhost and a door, keys").c_str(),
               keyTimes(caller, 2000));
}

void benchRelay(const std::string& game) {
    Host host = startHost(kEchoDoor, game, {"--web", "0"});
    Line telnet{connectTo(host.port)};
    logIn(telnet);
    timeKeys(telnet, "telnet");

    int fd = telnet.fd;
    // Full screens.
    const std::string last = std::string(78, 'X') + "\r\n";
    unsigned worstSegments = 0;
    int worstCalls = 0;
    double worstSpread = 0;
    const int screens = 200;
    for (int i = 0; i < screens; ++i) {
        unsigned before = dataSegmentsIn(fd);
        send(fd, "S", 1, 0);
        std::string screen;
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        auto first = Clock::now();
        screen.append(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        int calls = 1 + readUntil(fd, screen, last);
        double spread = ms(Clock::now() - first);
        unsigned segments = dataSegmentsIn(fd) - before;
        worstSegments = std::max(worstSegments, segments);
        worstCalls = std::max(worstCalls, calls);
        worstSpread = std::max(worstSpread, spread);
        if (i == 0) std::printf("one screen is %zu bytes\n", screen.size());
    }
    std::printf(
        "full screen (%d screens): at most %u TCP data segment(s) and %d receive "
        "call(s) per screen, first to last byte at most %.3f ms\n",
        screens, worstSegments, worstCalls, worstSpread);
    send(fd, "Q", 1, 0);
    char rest[4096];
    while (recv(fd, rest, sizeof rest, 0) > 0) {
    }
    close(fd);

    // The same keys from the web page, once the telnet caller has let go of the game.
    Line web = openWeb(host.webPort);
    logIn(web);
    timeKeys(web, "the WebSocket");
    web.send("Q");
    close(web.fd);
    stopHost(host);
}

// The same wait with the OpenSSH client, started as a caller starts it, the password from an
// askpass program.
double openSshSetUp(int port, const std::string& askpass) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        setenv("SSH_ASKPASS", askpass.c_str(), 1);
        setenv("SSH_ASKPASS_REQUIRE", "force", 1);
        std::string p = std::to_string(port);
        execl("/usr/bin/ssh", "ssh", "-tt", "-F", "/dev/null", "-o", "StrictHostKeyChecking=no",
              "-o", "UserKnownHostsFile=/dev/null", "-p", p.c_str(), "-l", "Bench Mark",
              "127.0.0.1", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    std::string got;
    readUntil(out[0], got, "(Y/N)? ");
    double took = ms(Clock::now() - start);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(in[1]);
    close(out[0]);
    return took;
}

void benchSsh(const std::string& game) {
    Host host = startHost(kEchoDoor, game, {"--ssh", "0"});
    std::vector<double> exchanges, passwords, questions, openSsh;
    for (int i = 0; i < 20; ++i) {
        SshCaller caller(host.sshPort, "Bench Mark", "(Y/N)? ");
        exchanges.push_back(caller.keyExchange);
        passwords.push_back(caller.password);
        questions.push_back(caller.question);
    }
    printTimes("ssh set-up by libssh's client: key exchange done, connections", exchanges);
    printTimes("ssh set-up by libssh's client: password accepted, connections", passwords);
    printTimes("ssh set-up by libssh's client: the first question shown, connections", questions);
    std::string askpass = game + "/askpass";
    FILE* f = std::fopen(askpass.c_str(), "w");
    std::fprintf(f, "#!/bin/sh\necho '%s'\n", kPassword);
    std::fclose(f);
    chmod(askpass.c_str(), 0700);
    for (int i = 0; i < 10; ++i) openSsh.push_back(openSshSetUp(host.sshPort, askpass));
    printTimes("ssh set-up by OpenSSH's client, from its start to the first question, runs",
               openSsh);

    SshCaller caller(host.sshPort, "Bench Mark", "(Y/N)? ");
    timeKeys(caller, "ssh");
    caller.send("Q");
    stopHost(host);
}

// The web page as a caller's browser sees it, beside shellinabox serving the same first text
// (zarnhost's greeting, from a stand-in for the door) with its own configuration on a free
// loopback port: the bytes received before the first text shows, how long that takes, and what
// a second visit fetches again (bench/web/page_visit.mjs in Debian's Chromium prints them).
void benchPage(const std::string& game) {
    Host host = startHost(kEchoDoor, game, {"--web", "0"});
    std::vector<std::string> visit = {
        VEX_NODE, "page_visit.mjs", "What is your first name?",
        "5",      "zarnhost",       "http://127.0.0.1:" + std::to_string(host.webPort) + "/"};
    pid_t box = -1;
    const std::string shellinabox = peerProgram("/usr/bin/shellinaboxd");
    if (shellinabox.empty()) {
        std::printf("shellinabox is not in %s: no peer for the web page\n", kPeerDir.c_str());
    } else {
        const std::string greeter = game + "/greeter.sh";
        FILE* f = std::fopen(greeter.c_str(), "w");
        std::fprintf(f,
                     "#!/bin/sh\nprintf '\\r\\nWelcome to Vexmoor, a game of space trading and "
                     "warfare.\\r\\n\\r\\nWhat is your first name? '\nexec %s\n",
                     kEchoDoor.c_str());
        std::fclose(f);
        chmod(greeter.c_str(), 0700);
        const int port = vex::test::freeLoopbackPort();
        const std::string user = std::to_string(getuid()), group = std::to_string(getgid());
        box = spawn(
            {shellinabox, "-t", "-q", "--localhost-only", "--no-beep", "-p", std::to_string(port),
             "-s", "/:" + user + ":" + group + ":" + game + ":" + greeter},
            game + "/shellinabox.log");
        if (!waitForPort(port)) std::exit(1);
        visit.insert(visit.end(),
                     {"shellinabox", "http://127.0.0.1:" + std::to_string(port) + "/"});
    }
    std::fflush(stdout);
    std::vector<char*> argv;
    for (std::string& a : visit) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t node = fork();
    if (node == 0) {
        if (chdir(VEX_BROWSER_DIR) != 0) _exit(127);
        execv(VEX_NODE, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(node, &status, 0);
    if (box > 0) stopPeer(box);
    stopHost(host);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the web page's visits failed\n");
        std::exit(1);
    }
}

void benchGameStart(const std::string& game) {
    Host host = startHost(kBin + "/zarn", game);
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        int fd = connectTo(host.port);
        Line line{fd};
        logIn(line);
        std::string got;
        auto start = Clock::now();
        send(fd, "y", 1, 0);
        readUntil(fd, got, "v1.2\r\n\r\n");
        times.push_back(ms(Clock::now() - start));
        close(fd);
        usleep(100000);  // the host lets go of the door before the next caller
    }
    printTimes("colour answer to the game's banner through zarnhost and zarn, calls", times);
    stopHost(host);
}

void benchLogins(const std::string& game) {
    Host host = startHost(kEchoDoor, game);
    std::vector<double> times;
    for (int i = 0; i < 11; ++i) {
        int fd = connectTo(host.port);
        Line line{fd};
        double t = logIn(line);
        if (i > 0) times.push_back(t);  // the first makes the account
        close(fd);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "password check at the login (%zu logins, Argon2id): median %.1f ms, worst %.1f ms; "
        "host's peak resident memory %ld KiB\n",
        times.size(), times[times.size() / 2], times.back(), peakResidentKb(host.pid));
    stopHost(host);
}

// 200 connections at once, five from each of forty loopback addresses, held for a second.
void benchLoad(const std::string& game) {
    Host host = startHost(kEchoDoor, game);
    usleep(200000);
    long rssBefore = residentKb(host.pid);
    int fdsBefore = openDescriptors(host.pid);
    double cpuBefore = cpuSeconds(host.pid);
    std::vector<int> crowd;
    auto start = Clock::now();
    for (int i = 0; i < 200; ++i)
        crowd.push_back(connectTo(host.port, "127.0.1." + std::to_string(1 + i / 5)));
    int answered = 0;
    for (int fd : crowd) {
        char buf[512];
        if (recv(fd, buf, sizeof buf, 0) > 0) ++answered;
    }
    double toAnswer = ms(Clock::now() - start);
    usleep(1000000);
    long rssUnder = residentKb(host.pid);
    int fdsUnder = openDescriptors(host.pid);
    for (int fd : crowd) close(fd);
    usleep(1000000);
    std::printf(
        "200 connections at once (%d answered within %.0f ms): resident memory %ld KiB before, "
        "%ld under, %ld after; descriptors %d before, %d under, %d after; CPU %.2f s\n",
        answered, toAnswer, rssBefore, rssUnder, residentKb(host.pid), fdsBefore, fdsUnder,
        openDescriptors(host.pid), cpuSeconds(host.pid) - cpuBefore);
    stopHost(host);
}

// 20 connections held against a host limited to 16 descriptors, for five seconds.
void benchOutOfDescriptors(const std::string& game) {
    Host host = startHost(kEchoDoor, game);
    rlimit sixteen{16, 16};
    prlimit(host.pid, RLIMIT_NOFILE, &sixteen, nullptr);
    std::size_t logBefore = fileText(host.log).size();
    double cpuBefore = cpuSeconds(host.pid);
    std::vector<int> held;
    for (int i = 0; i < 20; ++i)
        held.push_back(connectTo(host.port, "127.0.2." + std::to_string(1 + i)));
    usleep(5000000);
    double cpu = cpuSeconds(host.pid) - cpuBefore;
    std::size_t logBytes = fileText(host.log).size() - logBefore;
    for (int fd : held) close(fd);
    usleep(1500000);
    int fd = connectTo(host.port);
    char buf[512];
    bool served = recv(fd, buf, sizeof buf, 0) > 0;
    close(fd);
    std::printf(
        "20 connections under a limit of 16 descriptors for 5 s: host CPU %.3f s, %zu bytes of "
        "log; a caller after them %s\n",
        cpu, logBytes, served ? "is served" : "is NOT served");
    stopHost(host);
}

// Sends keys and reads until the answer ends at the game's command prompt; the time it took.
double command(int fd, const std::string& keys) {
    std::string got;
    auto start = Clock::now();
    sendText(fd, keys);
    readUntil(fd, got, "Command? (?=Help): ");
    return ms(Clock::now() - start);
}

// A caller of zarnhost --shared from an address of its own (as the limits per address allow),
// logged in as a new player and at the game's command prompt; got: what it was shown.
int callerAtPrompt(const Host& host, int n, std::string& got) {
    int fd = connectTo(host.port, "127.0.3." + std::to_string(n + 1));
    Line line{fd};
    logIn(line, "Caller" + std::to_string(n));
    sendText(fd, "n");
    // A new player: an alias, the welcome, and no lottery, each when the game asks.
    const std::pair<const char*, std::string> steps[] = {
        {"use in the game? ", "Node" + std::to_string(n) + "\r"},
        {"<-- Use this? ", "Y"},
        {"continue: ", "\r"},
        {"10 credits? ", "N"}};
    got.clear();
    char buf[65536];
    while (got.find("Command? (?=Help): ") == std::string::npos) {
        ssize_t r = recv(fd, buf, sizeof buf, 0);
        if (r <= 0) std::exit(1);
        got.append(buf, static_cast<std::size_t>(r));
        for (const auto& [ask, answer] : steps)
            if (got.ends_with(ask)) sendText(fd, answer);
    }
    return fd;
}

// Enter at the game's command prompt through zarnhost --shared and zarn, with the other callers
// idle, then while four others play busily through the host (a command every 10 to 40 ms).
void benchSharedCallers() {
    char dir[] = "/tmp/vexshared-host-XXXXXX";
    if (!mkdtemp(dir)) std::exit(1);
    const std::string game = dir;
    const std::string init = "cd " + game + " && " + VEX_BIN_DIR + "/zarninit >/dev/null";
    if (std::system(init.c_str()) != 0) std::exit(1);
    const int busy = 4;
    Host host = startHost(kBin + "/zarn", game, {"--shared"});
    std::vector<int> callers;
    std::string screen;
    for (int n = 0; n <= busy; ++n) callers.push_back(callerAtPrompt(host, n, screen));
    std::atomic<int> others{0};  // commands the other callers had answered
    auto sample = [&](const char* load) {
        const int othersBefore = others;
        std::vector<double> times;
        for (int i = 0; i < 300; ++i) {
            usleep(2000 + static_cast<useconds_t>(i * 7919 % 8000));
            times.push_back(command(callers[0], "\r"));
        }
        std::sort(times.begin(), times.end());
        std::printf(
            "Enter at the game's prompt through zarnhost --shared and zarn, %s (%zu keys, %d "
            "commands of theirs meanwhile): median %.3f ms, 99th percentile %.3f ms\n",
            load, times.size(), others - othersBefore, times[times.size() / 2],
            times[times.size() * 99 / 100]);
    };
    sample("4 other callers idle");
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int n = 1; n <= busy; ++n)
        players.emplace_back([&, n] {
            const char* keys[] = {"N", "S", "\r"};
            for (int i = 0; !stop; ++i) {
                usleep(static_cast<useconds_t>(10000 + (n * 131 + i * 977) % 31000));
                command(callers[static_cast<std::size_t>(n)], keys[i % 3]);
                ++others;
            }
        });
    usleep(200000);
    sample("4 other callers busy");
    stop = true;
    for (std::thread& t : players) t.join();
    for (int fd : callers) close(fd);
    stopHost(host);
    std::string cleanup = "rm -rf " + game;
    if (std::system(cleanup.c_str()) != 0) std::exit(1);
}

// One move of the game: M, the sector and Enter (screen: what the caller was shown since its
// last command, the new sector's view once the move is made).
void makeMove(int fd, std::string& screen, int to) {
    std::string got;
    sendText(fd, "M");
    readUntil(fd, got, "Move to what sector? ");
    screen.clear();
    sendText(fd, std::to_string(to) + "\r");
    readUntil(fd, screen, "Command? (?=Help): ");
}

// The host's CPU time per move of the game (zarnhost's alone, the doors left out) while 16
// callers move at once through zarnhost --shared and zarn, each a move every 5 to 15 ms, against
// one caller's alone.
void benchCpuPerMove() {
    char dir[] = "/tmp/vexmoves-XXXXXX";
    if (!mkdtemp(dir)) std::exit(1);
    const std::string game = dir;
    const std::string init = "cd " + game + " && " + VEX_BIN_DIR + "/zarninit >/dev/null";
    if (std::system(init.c_str()) != 0) std::exit(1);
    const int crowd = 16, moves = 100;
    Host host = startHost(kBin + "/zarn", game, {"--shared", "--callers", "17"});
    std::vector<int> callers;
    std::vector<std::string> screens(crowd + 1);
    for (int n = 0; n <= crowd; ++n) callers.push_back(callerAtPrompt(host, n, screens[n]));
    // Each caller moves between its ship's sector and a neighbour without forces, there and
    // back, so that no mines or fighters end a caller's game part way.
    std::vector<std::pair<int, int>> ways;
    for (const std::string& screen : screens) {
        const int home = vex::bench::lastSectorShown(screen);
        const std::vector<int> partners = vex::bench::quietNeighbours(game, home, true);
        if (partners.empty()) {
            std::fprintf(stderr, "no neighbour of sector %d without forces and with a warp back\n",
                         home);
            std::exit(1);
        }
        ways.emplace_back(home, partners.front());
    }
    auto cpuPerMove = [&](int first, int count) {
        long long before = vex::test::cpuNanoseconds(host.pid);
        std::vector<std::thread> players;
        for (int n = first; n < first + count; ++n)
            players.emplace_back([&, n] {
                for (int i = 0; i < moves; ++i) {
                    usleep(static_cast<useconds_t>(5000 + (n * 7919 + i * 104729) % 10000));
                    makeMove(callers[n], screens[n], i % 2 == 0 ? ways[n].second : ways[n].first);
                }
            });
        for (std::thread& t : players) t.join();
        return static_cast<double>(vex::test::cpuNanoseconds(host.pid) - before) / 1e6 /
               (count * moves);
    };
    double one = cpuPerMove(0, 1);
    double many = cpuPerMove(1, crowd);
    std::printf(
        "host CPU per move through zarnhost --shared and zarn: %.3f ms with 1 caller moving, "
        "%.3f ms with %d, ratio %.2f\n",
        one, many, crowd, many / one);
    for (int fd : callers) close(fd);
    stopHost(host);
    std::string cleanup = "rm -rf " + game;
    if (std::system(cleanup.c_str()) != 0) std::exit(1);
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    char dir[] = "/tmp/vexbench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    // The host serves only a game directory that holds a universe.
    std::string init = std::string("cd ") + dir + " && " + kBin + "/zarninit >/dev/null";
    if (std::system(init.c_str()) != 0) return 1;
    benchRelay(dir);
    benchSsh(dir);
    benchGameStart(dir);
    benchLogins(dir);
    benchLoad(dir);
    benchOutOfDescriptors(dir);
    benchSharedCallers();
    benchCpuPerMove();
    benchPage(dir);
    std::string cleanup = std::string("rm -rf ") + dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
