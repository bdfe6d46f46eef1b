// Times zarnhost on loopback: a key's round trip through the host and a door, and how a full
// screen reaches the client (TCP data segments, receive calls, first to last byte).
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Host {
    pid_t pid = -1;
    int port = 0;
};

Host startHost(const std::string& door, const std::string& game) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    Host h;
    h.pid = fork();
    if (h.pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        std::string host = std::string(VEX_BIN_DIR) + "/zarnhost";
        execl(host.c_str(), host.c_str(), "--port", "0", "--game", game.c_str(), "--door",
              door.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string log;
    char buf[512];
    while (log.find('\n') == std::string::npos) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        log.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t at = log.find("127.0.0.1:");
    if (at == std::string::npos) {
        std::fprintf(stderr, "zarnhost did not start: %s\n", log.c_str());
        std::exit(1);
    }
    h.port = std::atoi(log.c_str() + at + 10);
    // Keep draining the log so the host never blocks on it.
    if (fork() == 0) {
        while (read(fds[0], buf, sizeof buf) > 0) {
        }
        _exit(0);
    }
    close(fds[0]);
    return h;
}

int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::exit(1);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Reads until the received text holds what; the number of recv calls it took.
int readUntil(int fd, std::string& got, const std::string& what) {
    int calls = 0;
    char buf[65536];
    while (got.find(what) == std::string::npos) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            std::fprintf(stderr, "connection ended waiting for %s\n", what.c_str());
            std::exit(1);
        }
        ++calls;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return calls;
}

unsigned dataSegmentsIn(int fd) {
    tcp_info info{};
    socklen_t len = sizeof info;
    getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len);
    return info.tcpi_data_segs_in;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void logIn(int fd) {
    std::string got;
    readUntil(fd, got, "first name? ");
    send(fd, "Bench\r\n", 7, 0);
    readUntil(fd, got, "last name? ");
    send(fd, "Mark\r\n", 6, 0);
    readUntil(fd, got, "(Y/N)? ");
}

void benchRelay(const std::string& game) {
    Host host = startHost(std::string(VEX_BIN_DIR) + "/echo_door", game);
    int fd = connectTo(host.port);
    logIn(fd);
    send(fd, "y", 1, 0);
    std::string got;
    readUntil(fd, got, "Y\r\n");

    // Key round trips.
    std::vector<double> times;
    for (int i = 0; i < 2000; ++i) {
        char key = static_cast<char>('a' + i % 26);
        std::string echo;
        auto start = Clock::now();
        send(fd, &key, 1, 0);
        readUntil(fd, echo, std::string(1, key));
        times.push_back(ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "key round trip through zarnhost and a door (%zu keys): median %.3f ms, "
        "99th percentile %.3f ms, worst %.3f ms\n",
        times.size(), times[times.size() / 2], times[times.size() * 99 / 100], times.back());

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
    close(fd);
    kill(host.pid, SIGTERM);
    waitpid(host.pid, nullptr, 0);
}

void benchGameStart(const std::string& game) {
    Host host = startHost(std::string(VEX_BIN_DIR) + "/zarn", game);
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        int fd = connectTo(host.port);
        logIn(fd);
        std::string got;
        auto start = Clock::now();
        send(fd, "y", 1, 0);
        readUntil(fd, got, "v1.2\r\n\r\n");
        times.push_back(ms(Clock::now() - start));
        close(fd);
        usleep(100000);  // the host lets go of the door before the next caller
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "colour answer to the game's banner through zarnhost and zarn (%zu calls): "
        "median %.3f ms, worst %.3f ms\n",
        times.size(), times[times.size() / 2], times.back());
    kill(host.pid, SIGTERM);
    waitpid(host.pid, nullptr, 0);
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    char dir[] = "/tmp/vexbench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    benchRelay(dir);
    benchGameStart(dir);
    std::string cleanup = std::string("rm -rf ") + dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
