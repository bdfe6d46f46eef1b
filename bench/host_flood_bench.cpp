// zarnhost under the floods it must withstand, on loopback: how long a caller with an account
// takes to log in while 32 silent connections (or 32 ssh handshakes left unfinished) and a flood
// of password guesses run, and the host's threads and memory with 200 idle connections on each
// transport.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/host_bench_support.h"
#include "tests/support/proc_stats.h"

namespace {

using namespace vex::bench;
using vex::test::proportionalKb;
using vex::test::residentKb;
using vex::test::threadCount;

constexpr int kSilent = 32;
constexpr int kLogins = 10;

// Waits at most ms for what on fd; false at the end of the connection or after the time.
bool waitFor(int fd, std::string& got, const std::string& what, int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (got.find(what) == std::string::npos) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) return false;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// Connections that say nothing, four from each of eight addresses, each made again as soon as
// the host drops it, until stop.
void silentCrowd(int port, const std::string& prefix, const std::atomic<bool>& stop) {
    std::vector<int> fds(kSilent, -1);
    while (!stop) {
        for (int i = 0; i < kSilent; ++i) {
            if (fds[static_cast<std::size_t>(i)] >= 0) {
                char buf[4096];
                ssize_t n = recv(fds[static_cast<std::size_t>(i)], buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
                close(fds[static_cast<std::size_t>(i)]);
            }
            fds[static_cast<std::size_t>(i)] = tryConnect(port, prefix + std::to_string(1 + i / 4));
        }
        usleep(50000);
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
}

// Guesses at the owner's password, one per connection from a new address each time, hanging up
// when the answer does not come within a second; the guesses made.
void guessers(int port, const std::atomic<bool>& stop, std::atomic<int>& guesses) {
    for (int n = 0; !stop; ++n) {
        int fd = tryConnect(port, "127.0.12." + std::to_string(1 + n % 200));
        if (fd < 0) continue;
        std::string got;
        if (waitFor(fd, got, "first name? ", 1000)) {
            std::string keys = "Bench\r\nOwner\r\n";
            send(fd, keys.data(), keys.size(), MSG_NOSIGNAL);
            if (waitFor(fd, got, "assword: ", 1000)) {
                std::string guess = "guess " + std::to_string(n) + "\r\n";
                send(fd, guess.data(), guess.size(), MSG_NOSIGNAL);
                ++guesses;
                waitFor(fd, got, "Wrong", 1000);
            }
        }
        close(fd);
    }
}

// The owner logs in kLogins times from an address of its own while the crowd on crowdPort
// (the telnet or the ssh port) and the guessers run.
void loginUnderAttack(const std::string& game, bool ssh) {
    Host host = startHost(kEchoDoor, game, {"--ssh", "0"});
    {
        Line line{connectTo(host.port)};
        logIn(line, "Owner");
        close(line.fd);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> guesses{0};
    std::thread crowd(silentCrowd, ssh ? host.sshPort : host.port, "127.0.11.", std::cref(stop));
    std::vector<std::thread> flood;
    for (int i = 0; i < 4; ++i)
        flood.emplace_back(guessers, host.port, std::cref(stop), std::ref(guesses));
    sleep(3);
    std::vector<double> times;
    int refused = 0;
    for (int i = 0; i < kLogins; ++i) {
        auto start = Clock::now();
        int fd = tryConnect(host.port, "127.0.13.1");
        std::string got;
        bool asked = fd >= 0 && waitFor(fd, got, "first name? ", 5000);
        if (asked) {
            std::string keys = "Bench\r\nOwner\r\n" + std::string(kPassword) + "\r\n";
            send(fd, keys.data(), keys.size(), MSG_NOSIGNAL);
        }
        if (asked && waitFor(fd, got, "(Y/N)? ", 10000)) {
            times.push_back(ms(Clock::now() - start));
        } else {
            ++refused;
        }
        if (fd >= 0) close(fd);
        sleep(1);
    }
    stop = true;
    crowd.join();
    for (std::thread& t : flood) t.join();
    const char* what = ssh ? "32 unfinished ssh handshakes" : "32 silent telnet connections";
    if (times.empty()) {
        std::printf(
            "login with its password while %s and a flood of guesses run: refused %d of "
            "%d times (%d guesses)\n",
            what, refused, kLogins, guesses.load());
    } else {
        Spread s = spreadOf(times);
        std::printf(
            "login with its password while %s and a flood of guesses run: median %.0f ms, "
            "worst %.0f ms, refused %d of %d times (%d guesses)\n",
            what, s.median, *std::max_element(times.begin(), times.end()), refused, kLogins,
            guesses.load());
    }
    stopHost(host);
}

// 200 connections that say nothing, five from each of forty addresses, held for three seconds
// on the port of one transport.
void idleConnections(const std::string& game) {
    Host host = startHost(kEchoDoor, game, {"--ssh", "0", "--web", "0"});
    const std::pair<const char*, int> transports[] = {
        {"telnet", host.port}, {"ssh", host.sshPort}, {"web", host.webPort}};
    for (const auto& [name, port] : transports) {
        usleep(500000);
        long rss = residentKb(host.pid), pss = proportionalKb(host.pid);
        int threads = threadCount(host.pid);
        std::vector<int> held;
        for (int i = 0; i < 200; ++i)
            held.push_back(tryConnect(port, "127.0.14." + std::to_string(1 + i / 5)));
        sleep(3);
        std::printf(
            "200 idle %s connections: threads %d before, %d under; resident memory %ld KiB "
            "before, %ld under (own share %ld, %ld)\n",
            name, threads, threadCount(host.pid), rss, residentKb(host.pid), pss,
            proportionalKb(host.pid));
        for (int fd : held)
            if (fd >= 0) close(fd);
        sleep(1);
    }
    stopHost(host);
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    char dir[] = "/tmp/vexflood-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string init = std::string("cd ") + dir + " && " + kBin + "/zarninit >/dev/null";
    if (std::system(init.c_str()) != 0) return 1;
    loginUnderAttack(dir, false);
    loginUnderAttack(dir, true);
    idleConnections(dir);
    std::string cleanup = std::string("rm -rf ") + dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
