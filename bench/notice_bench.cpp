// notice_bench: how soon a captain who waits at the command prompt sees what another node's
// captain did. One captain moves out of the waiting captain's sector and back, again and again;
// measured is the time from the key that completes each move to its notice on the waiting
// captain's screen ("... has left the sector ...", "... has come into the sector ..."), with
// nobody else playing, and with 4 and 16 more nodes busy at the prompt meanwhile (a command
// every 10 to 40 ms). A node looks for notices once a tick of its 100 ms timer, so half a tick on
// average and a whole one at worst are the wait of the look itself.
//
//   notice_bench [moves]   (100 per load unless given)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/shared_nodes.h"
#include "common/file_names.h"
#include "common/records.h"

namespace {

using namespace vex::bench;

bool allPassed = true;

void verdict(const std::string& what, bool pass, const std::string& figure) {
    std::printf("  %-58s %-26s %s\n", what.c_str(), figure.c_str(), pass ? "ok" : "OVER");
    allPassed = allPassed && pass;
}

template <typename Record>
std::vector<Record> readRecords(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<Record> out;
    for (std::size_t at = 0; at + Record::kSize <= bytes.size(); at += Record::kSize) {
        Record r;
        r.decode(std::span<const uint8_t, Record::kSize>(bytes.data() + at, Record::kSize));
        out.push_back(r);
    }
    return out;
}

// The mover's way out of the sector and back: a warp whose sector leads back and holds no forces
// that would fight a small ship.
struct Way {
    uint16_t home = 0;
    uint16_t away = 0;
};

std::optional<Way> wayFor(const std::string& game, const std::string& alias) {
    const auto players = readRecords<vex::PlayerRecord>(game + "/" + vex::kPlayerFile);
    const auto sectors = readRecords<vex::SectorRecord>(game + "/" + vex::kSectorFile);
    for (const vex::PlayerRecord& p : players) {
        if (p.alias.text() != alias || p.sector == 0 || p.sector >= sectors.size()) continue;
        for (uint16_t w : sectors[p.sector].warps) {
            if (w == 0 || w >= sectors.size()) continue;
            const vex::SectorRecord& s = sectors[w];
            const bool back = std::find(s.warps.begin(), s.warps.end(), p.sector) != s.warps.end();
            const bool calm = (s.fighters == 0 || s.fightersOwner == vex::kFederation) &&
                              (s.mines == 0 || s.minesOwner == vex::kFederation);
            if (back && calm) return Way{p.sector, w};
        }
    }
    return std::nullopt;
}

void keepBusy(BenchNode& node, const std::atomic<bool>& stop, unsigned seed) {
    std::mt19937 random(seed);
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + random() % 31));
        const std::size_t from = node.door->output().size();
        node.door->send(random() % 2 ? "S" : "\r");
        if (!readPast(*node.door, from, kPrompt)) return;
    }
}

std::string fmt3(double a, double b, double c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f / %.1f / %.1f ms", a, b, c);
    return buf;
}

void measure(int busy, int moves) {
    BenchGame game;
    if (!game.made()) {
        verdict("zarninit makes a universe", false, "failed");
        return;
    }
    std::vector<std::unique_ptr<BenchNode>> nodes;
    for (int n = 0; n < busy + 2; ++n) {
        nodes.push_back(std::make_unique<BenchNode>(game.dir(), n));
        if (!nodes.back()->logIn(n)) {
            verdict("node " + std::to_string(n) + " reaches the command prompt", false, "no");
            return;
        }
    }
    const std::optional<Way> way = wayFor(game.dir(), "Node1");
    if (!way) {
        verdict("a calm sector beside the new players' own", false, "none");
        return;
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> others;
    for (int n = 2; n < busy + 2; ++n)
        others.emplace_back(keepBusy, std::ref(*nodes[n]), std::ref(stop), unsigned(n));

    vex::test::ChildProcess& watcher = *nodes[0]->door;
    vex::test::ChildProcess& mover = *nodes[1]->door;
    std::mt19937 random(7);
    std::vector<double> ms;
    bool out = false;
    for (int i = 0; i < moves; ++i) {
        // Out of step with the watcher's timer, as another captain's keys are.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 80));
        std::size_t from = mover.output().size();
        mover.send("M");
        if (!readPast(mover, from, "Move to what sector? ")) break;
        const std::size_t seen = watcher.output().size();
        from = mover.output().size();
        const auto at = Clock::now();
        mover.send(std::to_string(out ? way->home : way->away) + "\r");
        if (!readPast(watcher, seen, "Node1 has ", 5000)) break;
        ms.push_back(Ms(Clock::now() - at).count());
        if (!readPast(mover, from, kPrompt)) break;
        out = !out;
    }
    stop = true;
    for (std::thread& t : others) t.join();
    for (auto& n : nodes) n->leave();

    const std::string load =
        busy == 0 ? "2 nodes" : "2 nodes and " + std::to_string(busy) + " busy";
    if (ms.size() != static_cast<std::size_t>(moves)) {
        verdict(load + ": every move seen", false,
                std::to_string(ms.size()) + " of " + std::to_string(moves));
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double p99 = percentile(ms, 99);
    verdict(load + ": move to notice, median / 99th / max", p99 < 200.0,
            fmt3(percentile(ms, 50), p99, ms.back()));
}

}  // namespace

int main(int argc, char** argv) {
    int moves = argc > 1 ? std::atoi(argv[1]) : 100;
    if (moves <= 0) moves = 100;
    std::printf("Notice benchmark (%s, %d moves per load; 99th percentile under 200 ms)\n\n",
                VEX_BIN_DIR, moves);
    for (int busy : {0, 4, 16}) measure(busy, moves);
    std::printf("\n%s\n", allPassed ? "All figures within their limits." : "Some figures OVER.");
    return allPassed ? 0 : 1;
}
