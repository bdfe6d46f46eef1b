// How fast password guesses reach one account through zarnhost, on loopback: one guess per
// connection, hung up when the colour question has not come within a second, for a minute,
// from one address (four guessers at once) and from a new address each time (eight at once); the
// guesses sent, those the host checked (its log counts them, summed up when it stops), the host's
// CPU time, and the owner's login meanwhile from the address he plays from.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/host_bench_support.h"
#include "tests/support/proc_stats.h"

namespace {

using namespace vex::bench;
using vex::test::cpuSeconds;

constexpr auto kRun = std::chrono::seconds(60);
constexpr int kGuessers = 8;

// Waits at most ms for what on fd; false at the end of the connection or after the time.
bool waitFor(int fd, std::string& got, const std::string& what, int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (got.find(what) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// One guess on a new connection from address: the name and a wrong password, then the hang-up
// when the colour question has not come within a second. True when the guess was sent.
bool guess(int port, const std::string& address, int n) {
    int fd = tryConnect(port, address);
    if (fd < 0) return false;
    std::string got;
    bool sent = waitFor(fd, got, "first name? ", 1000);
    if (sent) {
        std::string keys = "Bench\r\nMark\r\nguess " + std::to_string(n) + "\r\n";
        send(fd, keys.data(), keys.size(), MSG_NOSIGNAL);
        waitFor(fd, got, "(Y/N)? ", 1000);
    }
    close(fd);
    return sent;
}

// The wrong passwords for Bench Mark that the host's log counts: the one logged, and those
// summed up ("N more wrong passwords for Bench Mark, ...").
int checkedIn(const std::string& log) {
    int checked = 0;
    for (std::size_t start = 0; start < log.size();) {
        std::size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start);
        start = end == std::string::npos ? log.size() : end + 1;
        if (line.find(" for Bench Mark") == std::string::npos) continue;
        if (std::size_t more = line.find(" more wrong password"); more != std::string::npos) {
            checked += std::atoi(line.c_str() + line.rfind(' ', more - 1) + 1);
        } else if (line.find(" wrong password for Bench Mark") != std::string::npos) {
            ++checked;
        }
    }
    return checked;
}

// A new game directory below dir, with a universe.
std::string newGame(const std::string& dir, const std::string& name) {
    const std::string game = dir + "/" + name;
    const std::string init =
        "mkdir " + game + " && cd " + game + " && " + kBin + "/zarninit >/dev/null";
    if (std::system(init.c_str()) != 0) std::exit(1);
    return game;
}

// Guessers from the addresses address(i) (i counts the guesses of all of them) for a minute,
// and the owner's logins meanwhile, every five seconds.
void attack(const std::string& game, const char* from, int guessers, std::string (*address)(int)) {
    Host host = startHost(kEchoDoor, game);
    {
        Line owner{connectTo(host.port)};  // the owner makes his account where he plays
        logIn(owner);
        close(owner.fd);
    }
    double cpuBefore = cpuSeconds(host.pid);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0}, next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < guessers; ++t)
        threads.emplace_back([&] {
            while (!stop) {
                int n = next++;
                if (guess(host.port, address(n), n)) ++sent;
            }
        });
    std::vector<double> owner;
    auto end = Clock::now() + kRun;
    while (Clock::now() + std::chrono::seconds(5) < end) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        Line line{connectTo(host.port)};
        owner.push_back(logIn(line));
        close(line.fd);
    }
    std::this_thread::sleep_until(end);
    stop = true;
    for (std::thread& t : threads) t.join();
    double cpu = cpuSeconds(host.pid) - cpuBefore;
    stopHost(host);
    int checked = checkedIn(fileText(host.log));
    const double minutes = std::chrono::duration<double>(kRun).count() / 60;
    std::printf(
        "guesses at one account from %s, one per connection, hung up after a second without the "
        "colour question, for %.0f s: %d sent, %d checked by the host (%.1f a minute); host CPU "
        "%.1f s\n",
        from, std::chrono::duration<double>(kRun).count(), sent.load(), checked, checked / minutes,
        cpu);
    printTimes("  the owner's password check meanwhile, from his own address, logins", owner);
}

std::string oneAddress(int) {
    return "127.0.20.1";
}

// A new address for each guess.
std::string newAddress(int n) {
    return "127.21." + std::to_string(n / 250 % 250) + "." + std::to_string(1 + n % 250);
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    char dir[] = "/tmp/vexguess-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    attack(newGame(dir, "one"), "one address (4 guessers at once, as many as it may connect)", 4,
           oneAddress);
    attack(newGame(dir, "many"), "a new address each time (8 guessers at once)", kGuessers,
           newAddress);
    std::string cleanup = std::string("rm -rf ") + dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
