// Times zarnhost on loopback: a key's round trip through the host and a door, over telnet and
// over the web page's WebSocket, how a full screen reaches the client (TCP data segments, receive
// calls, first to last byte), and the size of the web page.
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
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Host {
    pid_t pid = -1;
    int port = 0;
    int webPort = 0;
};

// The page's files, as the optimised build gathers them.
const std::string kPage = std::string(VEX_BIN_DIR) + "/../share/vexmoor/web";

Host startHost(const std::string& door, const std::string& game) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    Host h;
    h.pid = fork();
    if (h.pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        std::string host = std::string(VEX_BIN_DIR) + "/zarnhost";
        execl(host.c_str(), host.c_str(), "--port", "0", "--game", game.c_str(), "--door",
              door.c_str(), "--web", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string log;
    char buf[512];
    while (log.find("web page on") == std::string::npos ||
           log.find('\n', log.find("web page on")) == std::string::npos) {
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
    at = log.find("http://127.0.0.1:");
    if (at != std::string::npos) h.webPort = std::atoi(log.c_str() + at + 17);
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

// The caller's side of a connection: telnet bytes as they are, or, on the web page's
// WebSocket, each send in one masked binary frame (the host's frames come back unmasked, a
// key's echo as the three bytes 82h 01h key).
struct Line {
    int fd;
    bool web;

    void send(const std::string& keys) const {
        std::string bytes = keys;
        if (web) {
            const char mask[4] = {0x11, 0x22, 0x33, 0x44};
            bytes =
                std::string("\x82") + static_cast<char>(0x80 | keys.size()) + std::string(mask, 4);
            for (std::size_t i = 0; i < keys.size(); ++i) bytes += keys[i] ^ mask[i % 4];
        }
        ::send(fd, bytes.data(), bytes.size(), 0);
    }
    std::string echoOf(char key) const {
        return web ? std::string("\x82\x01") + key : std::string(1, key);
    }
};

Line openWeb(int port) {
    int fd = connectTo(port);
    std::string host = "127.0.0.1:" + std::to_string(port);
    std::string request = "GET /play HTTP/1.1\r\nHost: " + host +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\nOrigin: http://" +
                          host + "\r\nSec-WebSocket-Protocol: vexmoor\r\n\r\n";
    ::send(fd, request.data(), request.size(), 0);
    std::string got;
    readUntil(fd, got, "\r\n\r\n");
    if (got.rfind("HTTP/1.1 101 ", 0) != 0) {
        std::fprintf(stderr, "no WebSocket: %s\n", got.c_str());
        std::exit(1);
    }
    return {fd, true};
}

// Logs in as Bench Mark (the account is made the first time) up to the colour question.
void logIn(const Line& line) {
    const std::string password = "bench password";
    std::string got;
    readUntil(line.fd, got, "first name? ");
    line.send("Bench\r\n");
    readUntil(line.fd, got, "last name? ");
    line.send("Mark\r\n");
    readUntil(line.fd, got, "assword: ");
    line.send(password + "\r\n");
    if (got.find("New password: ") != std::string::npos) {
        readUntil(line.fd, got, "again: ");
        line.send(password + "\r\n");
    }
    readUntil(line.fd, got, "(Y/N)? ");
}

// Round trips of single keys through the echo door, sorted.
std::vector<double> keyRoundTrips(const Line& line, int keys) {
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        char key = static_cast<char>('a' + i % 26);
        std::string echo;
        auto start = Clock::now();
        line.send(std::string(1, key));
        readUntil(line.fd, echo, line.echoOf(key));
        times.push_back(ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times;
}

void printRoundTrips(const char* how, const std::vector<double>& times) {
    std::printf(
        "key round trip %s through zarnhost and a door (%zu keys): median %.3f ms, "
        "99th percentile %.3f ms, worst %.3f ms\n",
        how, times.size(), times[times.size() / 2], times[times.size() * 99 / 100], times.back());
}

void benchRelay(const std::string& game) {
    Host host = startHost(std::string(VEX_BIN_DIR) + "/echo_door", game);
    Line telnet{connectTo(host.port), false};
    logIn(telnet);
    telnet.send("y");
    std::string got;
    readUntil(telnet.fd, got, "Y\r\n");
    printRoundTrips("over telnet", keyRoundTrips(telnet, 2000));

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
    web.send("y");
    got.clear();
    readUntil(web.fd, got, "Y\r\n");
    printRoundTrips("over the WebSocket", keyRoundTrips(web, 2000));
    web.send("Q");
    close(web.fd);
    kill(host.pid, SIGTERM);
    waitpid(host.pid, nullptr, 0);
}

// Everything the page loads, fetched from the host: each of its files, and the sum.
void benchPage(const std::string& game) {
    Host host = startHost(std::string(VEX_BIN_DIR) + "/echo_door", game);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kPage))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    std::size_t total = 0;
    std::string sizes;
    for (const std::string& file : files) {
        int fd = connectTo(host.webPort);
        std::string request = "GET /" + file +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Connection: close\r\n\r\n";
        ::send(fd, request.data(), request.size(), 0);
        std::string response;
        char buf[65536];
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
            response.append(buf, static_cast<std::size_t>(n));
        close(fd);
        std::size_t body = response.find("\r\n\r\n");
        if (response.rfind("HTTP/1.1 200 ", 0) != 0 || body == std::string::npos) {
            std::fprintf(stderr, "the page's %s was not served\n", file.c_str());
            std::exit(1);
        }
        std::size_t bytes = response.size() - body - 4;
        total += bytes;
        sizes += (sizes.empty() ? "" : ", ") + file + " " + std::to_string(bytes);
    }
    std::printf("the web page: %zu bytes in %zu files (%s)\n", total, files.size(), sizes.c_str());
    kill(host.pid, SIGTERM);
    waitpid(host.pid, nullptr, 0);
}

void benchGameStart(const std::string& game) {
    Host host = startHost(std::string(VEX_BIN_DIR) + "/zarn", game);
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        int fd = connectTo(host.port);
        logIn({fd, false});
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
    benchPage(dir);
    std::string cleanup = std::string("rm -rf ") + dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
