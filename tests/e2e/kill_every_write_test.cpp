// The built game killed at each of its file-changing system calls in turn (strace's fault
// injection), in sessions whose commands change several records: trading with the day's
// services, transfers to and from a planet, forces stationed and taken with a sector and a port
// bought and the port's credits collected, an attack, and the day's maintenance, each ended by
// the ranking at the quit. After every kill the next start-up finds the record files and the
// daily flag files exactly as they were before the command in progress or after it, and the
// session after that plays to its end.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "common/date_word.h"
#include "common/file_names.h"
#include "door/platform/platform_posix.h"
#include "tests/support/child_process.h"
#include "tests/support/door_fixture.h"
#include "tests/support/invariants.h"
#include "tests/support/settled_universe.h"
#include "tests/support/traced_programs.h"

namespace vex::test {
namespace {

const std::string kZarn = std::string(VEX_BIN_DIR) + "/zarn";
constexpr uint16_t kJane = 7;
constexpr uint16_t kBob = 8;

// The system calls that change a file (an openat among them only when it may create one), and
// the reads, which tell where the caller's keys were taken. The log's appends are left out:
// their write() is the terminal's too, whose count varies with the pipe, and the log is no part
// of a transaction (the calls just before and after an append stand for it).
constexpr char kTraced[] =
    "pwrite64,fdatasync,fsync,ftruncate,rename,renameat,renameat2,unlink,unlinkat,openat,read";
const std::set<std::string> kChanging = {"pwrite64", "fdatasync", "fsync",  "ftruncate", "rename",
                                         "renameat", "renameat2", "unlink", "unlinkat"};

struct Scenario {
    std::string name;
    std::function<void(Universe&, uint16_t today)> setUp;
    std::vector<std::string> flagFiles;
    std::string keys;  // after the login, typed one at a time
};

uint16_t today() {
    const ClockReading now = SystemClock().now();
    return dateWord(now.month, now.day);
}

PlayerRecord captain(const std::string& name, const std::string& alias, uint16_t sector,
                     uint16_t day) {
    PlayerRecord p = makePlayer(name, alias, sector);
    p.fighters = 100;
    p.mines = 5;
    p.holds = 100;
    p.ore = 20;
    p.credits = 65000;
    p.turns = 102;  // three turns before the next world step, which could draw on the clock
    p.lastPlayed = day;
    return p;
}

// Jane Doe (record 7) and Bob Roe (8) in a universe settled for today.
Universe twoCaptains(uint16_t day, uint16_t janeSector, uint16_t bobSector = 1) {
    Universe u = settledUniverse(day);
    u.players.push_back(captain("Jane Doe", "Jane", janeSector, day));
    u.players.push_back(captain("Bob Roe", "Bob", bobSector, day));
    u.players.back().fighters = 50;
    u.players.back().mines = 2;
    return u;
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"trading",
         [](Universe& u, uint16_t day) {
             u = twoCaptains(day, 1);
             u.ports[1].ore.mode = 'B';
         },
         {},
         // Ore sold, organics bought, fighters, holds and mines declined, the cloak and the
         // bribe bought.
         "PYYNNNYNY"},
        {"planet transfers",
         [](Universe& u, uint16_t day) {
             u = twoCaptains(day, 1);
             PlanetRecord& earth = u.planets[3];
             earth.owner = kJane;
             earth.ore = 100;
             earth.fighters = 200;
             earth.mines = 20;
             earth.credits = 500;
         },
         {},
         // Ore taken, cargo and fighters left, fighters taken, credits left and taken.
         "L1TF4C6L"},
        {"forces, a sector and a port",
         [](Universe& u, uint16_t day) {
             u = twoCaptains(day, 56);
             u.sectors[57].owner = kBob;
             u.ports[2].credits = 3000;
         },
         {},
         // The sector and its port bought, mines and fighters left and taken, the port's
         // credits collected.
         "$Y$YD3\rF50\rF0\r!"},
        // Away from the patrols; Bob's mines strike back.
        {"an attack",
         [](Universe& u, uint16_t day) { u = twoCaptains(day, 150, 150); },
         {},
         "AY10\r"},
        {"the day's maintenance",
         [](Universe& u, uint16_t day) {
             u = twoCaptains(day, 1);
             // Not yet today; and every sector owned, so that neither the aliens nor the
             // Federation's expansion draw a sector from the clock.
             u.players[kFederation].lastPlayed = 0;
             for (std::size_t s = 1; s < u.sectors.size(); ++s) u.sectors[s].owner = kFederation;
         },
         {"PLYR008.B", "PLYR007.C"},
         ""},
    };
    return all;
}

// The record files' bytes and the daily flag files there are.
struct State {
    GameFiles files;
    std::vector<std::string> flags;
};

bool operator==(const State& a, const State& b) {
    return a.files.players == b.files.players && a.files.sectors == b.files.sectors &&
           a.files.planets == b.files.planets && a.files.ports == b.files.ports &&
           a.flags == b.flags;
}

State stateOf(const TempDir& dir) {
    State s{GameFiles::read(dir.path()), {}};
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("PLYR"))
            s.flags.push_back(e.path().filename().string());
    std::sort(s.flags.begin(), s.flags.end());
    return s;
}

// One file-changing call of the reference run: which call of its name it is, what it works
// on, and how many keys the game had taken before it.
struct Call {
    std::string name;
    long ordinal = 0;
    std::string file;
    std::size_t keys = 0;
};

// The file-changing calls of a trace of the game's main thread, in order. Only that thread
// makes the calls traced, so each is one line: "pid name(fd<path>, ...) = result".
std::vector<Call> changingCalls(const std::string& trace) {
    std::size_t keys = 0;
    std::vector<Call> calls;
    for (const TracedCall& call : mainThreadCalls(trace)) {
        const std::string& line = call.line;
        const std::string& name = call.name;
        const std::size_t open = call.open;
        const long n = call.ordinal;
        // The first argument: a descriptor with its file in <>, or a name in quotes.
        const std::string fd =
            line.substr(open + 1, line.find_first_not_of("0123456789", open + 1) - open - 1);
        std::string file;
        if (line[open + 1 + fd.size()] == '<')
            file = line.substr(open + 2 + fd.size(),
                               line.find('>', open + 2 + fd.size()) - open - 2 - fd.size());
        const std::size_t result = line.rfind(") = ");
        if (name == "read") {
            if (fd == "0" && result != std::string::npos)
                keys +=
                    static_cast<std::size_t>(std::max(0L, std::atol(line.c_str() + result + 4)));
            continue;
        }
        const bool creates = name == "openat" && line.find("O_CREAT") != std::string::npos;
        if (!kChanging.contains(name) && !creates) continue;
        if (creates) {
            const std::size_t quote = line.find('"');
            file = line.substr(quote, line.find('"', quote + 1) - quote + 1);
        }
        // A replacement's temporary name holds the process number.
        if (const std::size_t tmp = file.find(".tmp"); tmp != std::string::npos) {
            const std::size_t digits = file.find_last_not_of("0123456789", tmp - 1) + 1;
            file.replace(digits, tmp - digits, "PID");
        }
        calls.push_back({name, n, file, keys});
    }
    return calls;
}

// Runs of calls alike (the same call on the same file within one command, as the maintenance's
// writes of every planet and port) are tried at their first two and their last.
std::vector<Call> chosen(const std::vector<Call>& calls) {
    std::vector<Call> out;
    std::size_t run = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const bool alike = i > 0 && calls[i].name == calls[i - 1].name &&
                           calls[i].file == calls[i - 1].file && calls[i].keys == calls[i - 1].keys;
        run = alike ? run + 1 : 0;
        const bool lastOfRun = i + 1 == calls.size() || calls[i + 1].name != calls[i].name ||
                               calls[i + 1].file != calls[i].file ||
                               calls[i + 1].keys != calls[i].keys;
        if (run < 2 || lastOfRun) out.push_back(calls[i]);
    }
    return out;
}

class KilledAtEveryWrite : public ::testing::TestWithParam<std::size_t> {
  protected:
    static void SetUpTestSuite() { leaks_.emplace(); }
    static void TearDownTestSuite() { leaks_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kStrace))
            << "strace is missing: scripts/install-deps test";
        day_ = today();
        const Scenario& s = scenarios()[GetParam()];
        Universe u;
        s.setUp(u, day_);
        u.save(dir);
        dir.write(kDropFile, dropFileText("Jane", "Doe", 1, 1, 30));
        for (const std::string& flag : s.flagFiles) dir.write(flag, "");
        for (const auto& [name, bytes] : dir.snapshot())
            if (!name.ends_with("/")) start_[name] = bytes;
    }

    // The game directory as the scenario begins.
    void reset() {
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove_all(e.path());
        for (const auto& [name, bytes] : start_) dir.write(name, bytes);
    }

    // Reads what the game shows for the key just typed: output comes at the next key wait, and
    // every key of these sessions shows something. False once the game has ended.
    static bool answered(ChildProcess& game) {
        const std::size_t before = game.output().size();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            game.readSome(10);
            if (game.output().size() > before) return true;
            if (game.wait(0)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "no answer to a key";
        return false;
    }

    // The session of the scenario's caller, a key at a time: the login (its Enter waits, the
    // lottery declined), the keys, and the quit. Calls `atKey` whenever the game has taken a
    // key and answered it. The game's exit code.
    std::optional<int> play(
        ChildProcess& game, const std::string& keys, const std::function<void()>& atKey = [] {}) {
        typed_ = 0;
        if (!answered(game)) return game.wait(5000);
        atKey();
        auto typeOne = [&](char k) {
            game.send(std::string(1, k));
            ++typed_;
            const bool on = answered(game);
            if (on) atKey();
            return on;
        };
        for (;;) {
            const std::string& out = game.output();
            if (out.rfind("Command? (?=Help): ") != std::string::npos &&
                out.rfind("Command? (?=Help): ") > out.rfind("Press [ENTER]"))
                break;
            const bool lottery = out.rfind("Play the lottery") != std::string::npos &&
                                 out.rfind("Play the lottery") + 40 > out.size();
            if (!typeOne(lottery ? 'N' : '\r')) return game.wait(5000);
        }
        for (char k : keys + "QY")
            if (!typeOne(k)) break;
        return game.wait(5000);
    }

    ChildProcess::Options traced(const std::string& log, const std::string& inject = "") const {
        ChildProcess::Options o{.program = kStrace, .directory = dir.path()};
        o.arguments = {"-f", "-qq", "-y", "-o", log, "-e", std::string("trace=") + kTraced};
        if (!inject.empty()) o.arguments.insert(o.arguments.end(), {"-e", inject});
        o.arguments.insert(o.arguments.end(), {"--", kZarn});
        return o;
    }

    std::string read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir dir;
    TempDir logs;
    uint16_t day_ = 0;
    std::map<std::string, std::string> start_;
    std::size_t typed_ = 0;  // keys typed in the last session played
    static inline std::optional<LeaksUncheckedUnderTracer> leaks_;
};

TEST_P(KilledAtEveryWrite, LeavesEachCommandWholeOrUndone) {
    const Scenario& scenario = scenarios()[GetParam()];
    // The reference: the whole session traced, the files as each key is taken.
    const std::string referenceLog = logs.file("reference");
    std::vector<State> afterKey;  // [k]: when the game has answered k keys (and the login)
    const State initial = stateOf(dir);
    {
        ChildProcess game(traced(referenceLog));
        ASSERT_EQ(play(game, scenario.keys, [&] { afterKey.push_back(stateOf(dir)); }), 0)
            << visible(game.output());
    }
    // The state after the last key is the one the session ends with.
    afterKey.resize(typed_);
    afterKey.push_back(stateOf(dir));
    const std::vector<Call> calls = changingCalls(read(referenceLog));
    ASSERT_FALSE(calls.empty());
    const std::vector<Call> tried = chosen(calls);

    int kills = 0;
    for (const Call& call : tried) {
        if (today() != day_) GTEST_SKIP() << "the day changed while the test ran";
        SCOPED_TRACE(scenario.name + ": killed at " + call.name + " #" +
                     std::to_string(call.ordinal) + " on " + call.file + " after " +
                     std::to_string(call.keys) + " keys");
        reset();
        const std::string log = logs.file("kill");
        {
            ChildProcess game(traced(log, "inject=" + call.name + ":signal=SIGKILL:when=" +
                                              std::to_string(call.ordinal)));
            const auto code = play(game, scenario.keys);
            ASSERT_EQ(code, 128 + SIGKILL) << visible(game.output());
        }
        // The kill came at the same call as in the reference run.
        const std::vector<Call> got = changingCalls(read(log));
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().name + " #" + std::to_string(got.back().ordinal) + " " +
                      got.back().file + " " + std::to_string(got.back().keys),
                  call.name + " #" + std::to_string(call.ordinal) + " " + call.file + " " +
                      std::to_string(call.keys));
        ++kills;

        // A start-up that finds its caller out of time: the roll-back alone.
        dir.write(kDropFile, dropFileText("Jane", "Doe", 1, 1, 2));
        {
            ChildProcess next({.program = kZarn, .directory = dir.path()});
            next.readToEnd(20000);
            ASSERT_EQ(next.wait(5000), exitcode::kOutOfTime);
        }
        // The keys read so far had been answered before the kill: the command in progress is
        // the one after them (the login's work for none).
        const State found = stateOf(dir);
        ASSERT_LT(call.keys, afterKey.size());
        const State& before = call.keys == 0 ? initial : afterKey[call.keys - 1];
        const State& after = afterKey[call.keys];
        EXPECT_TRUE(found == before || found == after)
            << "neither before nor after the command of key " << call.keys;
        EXPECT_EQ(describeBreaches(invariantBreaches(initial.files, found.files)), "");

        // The game plays on.
        dir.write(kDropFile, dropFileText("Jane", "Doe", 1, 1, 30));
        ChildProcess next({.program = kZarn, .directory = dir.path()});
        EXPECT_EQ(play(next, ""), 0) << visible(next.output());
        EXPECT_EQ(describeBreaches(invariantBreaches(found.files, GameFiles::read(dir.path()))),
                  "");
        if (HasFailure()) break;
    }
    std::printf("%s: killed at %d of %zu file-changing calls\n", scenario.name.c_str(), kills,
                calls.size());
}

INSTANTIATE_TEST_SUITE_P(Sessions, KilledAtEveryWrite,
                         ::testing::Range(std::size_t{0}, scenarios().size()));

}  // namespace
}  // namespace vex::test
