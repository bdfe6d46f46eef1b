// shared_bench: the shared game under load. One node's caller presses Enter at the command
// prompt again and again while 1, 4 and 16 other nodes play busily: a command (do nothing, scan,
// look at the sector) every 10 to 40 ms, far faster than anyone types; and then flat out, each
// command sent as soon as the last one is answered. Measured are the key-to-screen latency of
// the first node (from the key to the whole answer up to the next prompt), median and 99th
// percentile, and, inside the doors, the longest wait for another node's command and the longest
// command.
//
//   shared_bench [samples]   (300 key presses per load unless given)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using vex::test::ChildProcess;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

const std::string kBin = VEX_BIN_DIR;
const std::string kPrompt = "Command? (?=Help): ";
bool allPassed = true;

void verdict(const std::string& what, bool pass, const std::string& figure) {
    std::printf("  %-58s %-22s %s\n", what.c_str(), figure.c_str(), pass ? "ok" : "OVER");
    allPassed = allPassed && pass;
}

std::string fmt(const char* f, double a, double b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Reads until the output after `from` holds the marker; false when the door ended or stalled.
bool readPast(ChildProcess& p, std::size_t from, const std::string& marker, int timeoutMs = 10000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (p.output().find(marker, from) == std::string::npos) {
        if (Clock::now() > deadline || p.wait(0)) return false;
        p.readSome(50);
    }
    return true;
}

// One node: its own drop-file directory, its door (the timed game), and its report file.
struct Node {
    std::string dir;
    std::unique_ptr<ChildProcess> door;

    Node(const std::string& game, int number) {
        dir = game + "/node" + std::to_string(number);
        std::filesystem::create_directory(dir);
        std::ofstream(dir + "/DORINFO1.DEF", std::ios::binary)
            << "BENCH BBS\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nNode\r\nCaller"
            << number << "\r\nTOWN\r\n1\r\n100\r\n30\r\n";
        door = std::make_unique<ChildProcess>(
            ChildProcess::Options{.program = kBin + "/shared_probe",
                                  .directory = game,
                                  .arguments = {dir + "/report", "--shared", dir}});
    }
    // Answers the new player's questions until the command prompt.
    bool logIn(int number) {
        const struct {
            const char* ask;
            std::string answer;
        } steps[] = {{"use in the game? ", "Node" + std::to_string(number) + "\r"},
                     {"<-- Use this? ", "Y"},
                     {"continue: ", "\r"},
                     {"10 credits? ", "N"}};
        std::size_t from = 0;
        for (;;) {
            door->readSome(100);
            const std::string& out = door->output();
            if (out.find(kPrompt, from) != std::string::npos) return true;
            if (door->wait(0)) return false;
            for (const auto& s : steps) {
                if (out.size() > from && out.ends_with(s.ask)) {
                    from = out.size();
                    door->send(s.answer);
                }
            }
        }
    }
    // The longest wait, the longest command (microseconds) and the number of commands.
    std::vector<long long> report() const {
        std::ifstream in(dir + "/report");
        std::vector<long long> v(3, 0);
        in >> v[0] >> v[1] >> v[2];
        return v;
    }
};

// A node playing until told to stop, with pauses of 10 to 40 ms between its commands when paced.
void playBusily(Node& node, const std::atomic<bool>& stop, unsigned seed, bool paced) {
    const char* commands[] = {"N", "S", "\r"};
    std::mt19937 random(seed);
    while (!stop) {
        if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(10 + random() % 31));
        const std::size_t from = node.door->output().size();
        node.door->send(commands[random() % 3]);
        if (!readPast(*node.door, from, kPrompt)) return;
    }
}

void underLoad(int busy, int samples, bool paced) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vexshared-XXXXXX").string();
    const std::string game = mkdtemp(tmpl.data()) ? tmpl : ".";
    ChildProcess init({.program = kBin + "/zarninit", .directory = game});
    init.readToEnd(30000);
    if (init.wait(30000) != 0) {
        verdict("zarninit makes a universe", false, "failed");
        return;
    }
    std::vector<std::unique_ptr<Node>> nodes;
    for (int n = 0; n <= busy; ++n) {
        nodes.push_back(std::make_unique<Node>(game, n));
        if (!nodes.back()->logIn(n)) {
            verdict("node " + std::to_string(n) + " reaches the command prompt", false, "no");
            return;
        }
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int n = 1; n <= busy; ++n)
        players.emplace_back(playBusily, std::ref(*nodes[n]), std::ref(stop), unsigned(n), paced);

    ChildProcess& probe = *nodes[0]->door;
    std::mt19937 random(99);
    std::vector<double> ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the others under way
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 8000));
        const std::size_t from = probe.output().size();
        const auto at = Clock::now();
        probe.send("\r");
        if (!readPast(probe, from, kPrompt)) break;
        ms.push_back(Ms(Clock::now() - at).count());
    }
    stop = true;
    for (std::thread& t : players) t.join();
    long long longestWait = 0, longestCommand = 0, commands = 0;
    for (auto& n : nodes) {
        n->door->send("QY");
        n->door->hangUp();
        n->door->readToEnd(10000);
        n->door->wait(5000);
        const auto r = n->report();
        longestWait = std::max(longestWait, r[0]);
        longestCommand = std::max(longestCommand, r[1]);
        commands += r[2];
    }
    std::error_code ec;
    std::filesystem::remove_all(game, ec);

    const std::string load =
        std::to_string(busy) + (paced ? " busy" : " flat-out") + " node" + (busy == 1 ? "" : "s");
    if (ms.size() != static_cast<std::size_t>(samples)) {
        verdict(load + ": the prompt answers", false, "it stopped");
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[ms.size() * 99 / 100];
    const std::string waits = fmt("%.2f / %.2f ms", static_cast<double>(longestWait) / 1000.0,
                                  static_cast<double>(longestCommand) / 1000.0);
    if (!paced) {
        // Every node wants the files all the time: a wait is that of everyone in line before.
        std::printf("  %-58s %s\n", (load + ": Enter, median / 99th percentile").c_str(),
                    fmt("%.2f / %.2f ms", median, p99).c_str());
        std::printf("  %-58s %s\n", (load + ": longest lock wait / longest command").c_str(),
                    waits.c_str());
        return;
    }
    verdict(load + ": Enter at the prompt, median / 99th percentile" +
                (busy == 4 ? " (median under 2 ms)" : ""),
            busy != 4 || median < 2.0, fmt("%.2f / %.2f ms", median, p99));
    // A node waits for at most the commands of those in line before it, each with the kernel's
    // hand-over of the lock (about 0.1 ms): in line behind all the others at worst, never passed
    // over by one of them.
    constexpr long long kHandOverUs = 100;
    verdict(load + ": longest lock wait / longest command (" + std::to_string(commands) +
                " commands, limit " + std::to_string(busy) + " in line)",
            longestWait <= busy * (longestCommand + kHandOverUs), waits);
}

}  // namespace

int main(int argc, char** argv) {
    int samples = argc > 1 ? std::atoi(argv[1]) : 300;
    if (samples <= 0) samples = 300;
    std::printf("Shared game benchmark (%s, %d key presses per load)\n\n", kBin.c_str(), samples);
    std::printf("Busy nodes (limits checked)\n");
    for (int busy : {1, 4, 16}) underLoad(busy, samples, true);
    std::printf("\nFlat-out nodes (figures only)\n");
    for (int busy : {1, 4, 16}) underLoad(busy, samples, false);
    std::printf("\n%s\n", allPassed ? "All figures within their limits." : "Some figures OVER.");
    return allPassed ? 0 : 1;
}
