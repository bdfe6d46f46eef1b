// shared_bench: the shared game under load. One node's caller presses Enter at the command
// prompt again and again while 1, 4 and 16 other nodes play busily: a command (do nothing, scan,
// look at the sector) every 10 to 40 ms, far faster than anyone types; and then flat out, each
// command sent as soon as the last one is answered. Measured are the key-to-screen latency of
// the first node (from the key to the whole answer up to the next prompt), median and 99th
// percentile, and, inside the doors, the longest wait for another node's command and the longest
// command. Then 8 and 32 nodes of callers who think as people do, 1 to 5 seconds at every question
// and half a second to 2 at the prompt: the key-to-screen latency of every answer, at the prompt
// and at the questions, and the longest wait for the files; and the same without the journal.
//
//   shared_bench [samples] [seconds]   (300 key presses per busy load, 30 seconds of thinking
//                                       players, unless given)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/shared_nodes.h"
#include "bench/thinking_players.h"

namespace {

using namespace vex::bench;
using vex::test::ChildProcess;

bool allPassed = true;

void verdict(const std::string& what, bool pass, const std::string& figure) {
    std::printf("  %-58s %-22s %s\n", what.c_str(), figure.c_str(), pass ? "ok" : "OVER");
    allPassed = allPassed && pass;
}

std::string fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// A node playing until told to stop, with pauses of 10 to 40 ms between its commands when paced.
void playBusily(BenchNode& node, const std::atomic<bool>& stop, unsigned seed, bool paced) {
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
    BenchGame game;
    if (!game.made()) {
        verdict("zarninit makes a universe", false, "failed");
        return;
    }
    std::vector<std::unique_ptr<BenchNode>> nodes;
    for (int n = 0; n <= busy; ++n) {
        nodes.push_back(std::make_unique<BenchNode>(game.dir(), n));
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
    ProbeReport worst;
    long long commands = 0;
    for (auto& n : nodes) {
        n->leave();
        const ProbeReport r = n->report();
        worst.longestWait = std::max(worst.longestWait, r.longestWait);
        worst.longestHold = std::max(worst.longestHold, r.longestHold);
        commands += r.releases;
    }

    const std::string load =
        std::to_string(busy) + (paced ? " busy" : " flat-out") + " node" + (busy == 1 ? "" : "s");
    if (ms.size() != static_cast<std::size_t>(samples)) {
        verdict(load + ": the prompt answers", false, "it stopped");
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double median = percentile(ms, 50);
    const double p99 = percentile(ms, 99);
    const std::string waits = fmt("%.2f / %.2f ms", static_cast<double>(worst.longestWait) / 1000.0,
                                  static_cast<double>(worst.longestHold) / 1000.0);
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
            worst.longestWait <= busy * (worst.longestHold + kHandOverUs), waits);
}

// Callers who think before every answer: nobody's thinking holds up another's game, so every
// answer is on the screen within a few milliseconds and no wait for the files is long. Without the
// journal the same play shows what its syncs add (figures only).
void thinking(int nodes, std::chrono::seconds length, bool journal) {
    const ThinkingFigures f = playThinking(nodes, length, 7, journal);
    const std::string load =
        std::to_string(nodes) + " thinking nodes" + (journal ? "" : ", no journal");
    auto figure = [journal](const std::string& what, bool pass, const std::string& value) {
        if (journal) {
            verdict(what, pass, value);
        } else {
            std::printf("  %-58s %s\n", what.c_str(), value.c_str());
        }
    };
    if (!f.played) {
        verdict(load + ": every node plays and leaves", false, "no");
        return;
    }
    for (const auto& [where, ms] :
         {std::pair{"prompt", &f.atPrompt}, {"questions", &f.atQuestion}}) {
        const double p99 = percentile(*ms, 99);
        figure(
            load + ": answers at the " + where + " (" + std::to_string(ms->size()) +
                "), median / 99th / max" + (journal ? " (99th under 5 ms)" : ""),
            !ms->empty() && p99 < 5.0,
            fmt("%.2f / %.2f / %.2f ms", percentile(*ms, 50), p99, ms->empty() ? 0 : ms->back()));
    }
    figure(load + ": longest wait for the files / hold (" + std::to_string(f.releases) +
               " waits for a caller, " + std::to_string(f.destroyed) + " ships destroyed" +
               (journal ? "; wait under 50 ms)" : ")"),
           f.worst.longestWait < 50000,
           fmt("%.2f / %.2f ms", static_cast<double>(f.worst.longestWait) / 1000.0,
               static_cast<double>(f.worst.longestHold) / 1000.0));
    if (f.unplaced != 0)
        verdict(load + ": every question known to the players", false,
                std::to_string(f.unplaced) + " not");
}

}  // namespace

int main(int argc, char** argv) {
    int samples = argc > 1 ? std::atoi(argv[1]) : 300;
    if (samples <= 0) samples = 300;
    int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    if (seconds <= 0) seconds = 30;
    std::printf("Shared game benchmark (%s, %d key presses per load)\n\n", VEX_BIN_DIR, samples);
    std::printf("Busy nodes (limits checked)\n");
    for (int busy : {1, 4, 16}) underLoad(busy, samples, true);
    std::printf("\nFlat-out nodes (figures only)\n");
    for (int busy : {1, 4, 16}) underLoad(busy, samples, false);
    std::printf(
        "\nNodes of callers who think (%d seconds each; a record's sync where the "
        "games are made takes %.2f ms)\n",
        seconds, syncMilliseconds(std::filesystem::temp_directory_path().string()));
    for (bool journal : {true, false})
        for (int nodes : {8, 32}) thinking(nodes, std::chrono::seconds(seconds), journal);
    std::printf("\n%s\n", allPassed ? "All figures within their limits." : "Some figures OVER.");
    return allPassed ? 0 : 1;
}
