// journal_bench: what the journal of the record files costs a caller. The same session is played
// with the journal and without it, in turns, in a game directory on this machine's disk and in
// one in memory (tmpfs, where a sync costs next to nothing): a new player moves back and forth
// between two sectors (M spends a turn and Enter moves the ship: both write) and scans (which
// write nothing). Measured: the time from each key to the whole screen that answers it, with a
// pause between keys as a quick typist leaves one; and moves typed flat out, each key sent as
// soon as the last one was answered, where the sync that ends a command holds up the next key.
//
//   journal_bench [moves]   (40 moves per session unless given)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/quiet_sectors.h"
#include "bench/shared_nodes.h"

namespace {

using namespace vex::bench;
using vex::test::ChildProcess;

const std::string kBin = VEX_BIN_DIR;
constexpr auto kPause = std::chrono::milliseconds(20);
constexpr int kRounds = 3;
bool allPassed = true;

struct Samples {
    std::vector<double> writing;  // the Enter that carries out a move
    std::vector<double> other;    // M (which spends a turn), the destination's digits, S
    std::vector<double> flatOut;  // a whole move typed flat out, per move
};

// One session of a new caller on the game, the journal on or off.
class Session {
  public:
    Session(const std::string& game, int number, bool journal) : game_(game) {
        dir_ = game + "/node" + std::to_string(number);
        std::filesystem::create_directory(dir_);
        std::ofstream(dir_ + "/DORINFO1.DEF", std::ios::binary)
            << "BENCH BBS\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nBench\r\nCaller"
            << number << "\r\nTOWN\r\n1\r\n100\r\n30\r\n";
        door_ = std::make_unique<ChildProcess>(
            ChildProcess::Options{.program = kBin + "/journal_probe",
                                  .directory = game,
                                  .arguments = {journal ? "on" : "off", dir_}});
    }
    ~Session() {
        door_->send("QY");
        door_->hangUp();
        door_->readToEnd(10000);
        door_->wait(5000);
    }

    // The new player's questions answered up to the command prompt.
    bool logIn(int number) {
        const struct {
            const char* ask;
            std::string answer;
        } steps[] = {{"use in the game? ", "Bench" + std::to_string(number) + "\r"},
                     {"<-- Use this? ", "Y"},
                     {"continue: ", "\r"},
                     {"10 credits? ", "N"}};
        std::size_t from = 0;
        for (;;) {
            door_->readSome(100);
            const std::string& out = door_->output();
            if (out.find(kPrompt, from) != std::string::npos) return true;
            if (door_->wait(0)) return false;
            for (const auto& s : steps) {
                if (out.size() > from && out.ends_with(s.ask)) {
                    from = out.size();
                    door_->send(s.answer);
                }
            }
        }
    }

    // The sector the ship is in, from the last sector view.
    const std::string& output() const { return door_->output(); }
    int sector() const { return lastSectorShown(door_->output()); }

    // Types the key and reads the answer up to the marker: the milliseconds, or nullopt when
    // the door ended or stalled.
    std::optional<double> key(char k, const std::string& marker) {
        const std::size_t from = door_->output().size();
        const auto at = Clock::now();
        door_->send(std::string(1, k));
        if (!readPast(*door_, from, marker)) return std::nullopt;
        return Ms(Clock::now() - at).count();
    }

    // A move to the sector: M, its digits and Enter, each key timed into the samples when they
    // are given (and typed after a pause), else typed as soon as the last one was answered.
    bool move(int to, Samples* s) {
        auto pause = [s] {
            if (s) std::this_thread::sleep_for(kPause);
        };
        pause();
        auto m = key('M', "sector? ");
        if (!m) return false;
        if (s) s->other.push_back(*m);
        for (char d : std::to_string(to)) {
            pause();
            auto t = key(d, std::string(1, d));
            if (!t) return false;
            if (s) s->other.push_back(*t);
        }
        pause();
        auto enter = key('\r', kPrompt);
        if (!enter) return false;
        if (s) s->writing.push_back(*enter);
        return sector() == to;
    }

  private:
    std::string game_;
    std::string dir_;
    std::unique_ptr<ChildProcess> door_;
};

// One session: moves back and forth, with a scan after each, a pause before every key; then
// moves typed flat out.
bool play(const std::string& game, int number, bool journal, int moves, Samples& s) {
    Session session(game, number, journal);
    // What the door showed last, for the report of a session that did not play to its end.
    auto failed = [&session](const char* where) {
        const std::string& out = session.output();
        std::fprintf(stderr, "%s:\n%s\n", where,
                     out.substr(out.size() > 600 ? out.size() - 600 : 0).c_str());
        return false;
    };
    if (!session.logIn(number)) return failed("the login");
    // Two sectors side by side, without forces and without an ion storm today (which halves the
    // turns), tried there and back; when the ship's sector has no such partner it moves on.
    int home = 0;
    int away = 0;
    for (int hop = 0; hop < 20 && away == 0; ++hop) {
        home = session.sector();
        for (int candidate : quietNeighbours(game, home, true)) {
            const std::size_t from = session.output().size();
            if (!session.move(candidate, nullptr) || !session.move(home, nullptr))
                return failed("a trial move");
            if (session.output().find("ION STORM", from) == std::string::npos) {
                away = candidate;
                break;
            }
        }
        const std::vector<int> onward = quietNeighbours(game, home, false);
        if (away == 0 && (onward.empty() || !session.move(onward[hop % onward.size()], nullptr)))
            return failed("the way to two quiet sectors");
    }
    if (away == 0) return failed("no two quiet sectors side by side");
    for (int i = 0; i < moves; ++i) {
        if (!session.move(i % 2 == 0 ? away : home, &s)) return failed("a move");
        std::this_thread::sleep_for(kPause);
        auto scan = session.key('S', kPrompt);
        if (!scan) return failed("a scan");
        s.other.push_back(*scan);
    }
    std::this_thread::sleep_for(kPause);
    const auto start = Clock::now();
    for (int i = 0; i < moves; ++i)
        if (!session.move(i % 2 == 0 ? away : home, nullptr)) return failed("a move flat out");
    s.flatOut.push_back(Ms(Clock::now() - start).count() / moves);
    return true;
}

std::string fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

void verdict(const std::string& what, bool pass, const std::string& figure) {
    std::printf("  %-44s %-34s %s\n", what.c_str(), figure.c_str(), pass ? "ok" : "OVER");
    allPassed = allPassed && pass;
}

void line(const std::string& what, const std::string& figure) {
    std::printf("  %-44s %s\n", what.c_str(), figure.c_str());
}

// The figures of one kind of key, without and with the journal, and their ratio.
void compare(const std::string& what, std::vector<double> off, std::vector<double> on, bool goal) {
    std::sort(off.begin(), off.end());
    std::sort(on.begin(), on.end());
    const double ratio = percentile(on, 50) / std::max(percentile(off, 50), 1e-6);
    const std::string figure =
        fmt("%.3f / %.3f ms (p99 ", percentile(off, 50), percentile(on, 50)) +
        fmt("%.3f / %.3f), x%.2f", percentile(off, 99), percentile(on, 99), ratio);
    if (goal) {
        verdict(what, ratio <= 1.5, figure);
    } else {
        line(what, figure);
    }
}

void benchIn(const std::string& where, const std::string& parent, int moves) {
    BenchGame game(parent);
    if (!game.made()) {
        std::printf("%s: zarninit failed\n", where.c_str());
        allPassed = false;
        return;
    }
    std::printf("\n%s (%s), one sync of a record %.3f ms:\n", where.c_str(), game.dir().c_str(),
                syncMilliseconds(game.dir()));
    Samples off, on;
    int number = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (bool journal : {false, true}) {
            if (!play(game.dir(), ++number, journal, moves, journal ? on : off)) {
                std::printf("  session %d (journal %s) did not play to its end\n", number,
                            journal ? "on" : "off");
                allPassed = false;
            }
        }
    }
    std::printf(
        "  key to the whole screen, median without / with the journal, %d ms between keys:\n",
        static_cast<int>(kPause.count()));
    compare("a move's Enter (writes the ship)", off.writing, on.writing, true);
    compare("M (spends a turn), digits, S", off.other, on.other, true);
    std::vector<double> allOff = off.writing, allOn = on.writing;
    allOff.insert(allOff.end(), off.other.begin(), off.other.end());
    allOn.insert(allOn.end(), on.other.begin(), on.other.end());
    compare("every key", allOff, allOn, true);
    compare("a whole move typed flat out (per move)", off.flatOut, on.flatOut, false);
}

}  // namespace

int main(int argc, char** argv) {
    const int moves = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
    std::printf(
        "journal_bench: a new player's moves (each writes) and scans, %d of each per "
        "session, %d sessions each way\n",
        moves, kRounds);
    benchIn("on the disk", "", moves);
    if (std::filesystem::is_directory("/dev/shm")) benchIn("in memory", "/dev/shm", moves);
    std::printf("\n%s\n",
                allPassed ? "all within their goals" : "some figures are over their goals");
    return 0;
}
