// The built universe generator killed at each of its file-changing system calls in turn
// (strace's fault injection) over a game that was played on: the next session finds the old
// universe whole or the new one whole, byte for byte (the new one exactly when the kill came
// after the replacement's marker was made), and the next zarninit, run in its place, keeps that
// same universe as the one it replaced.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/file_names.h"
#include "common/universe_replacement.h"
#include "door/session/door.h"
#include "init/new_universe.h"
#include "tests/support/child_process.h"
#include "tests/support/door_fixture.h"
#include "tests/support/tool_run.h"
#include "tests/support/traced_programs.h"

namespace vex::test {
namespace {

const std::string kZarn = std::string(VEX_BIN_DIR) + "/zarn";
const std::string kZarninit = std::string(VEX_BIN_DIR) + "/zarninit";
constexpr char kTraced[] =
    "openat,write,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,link,linkat,mkdir,"
    "mkdirat";
const std::set<std::string> kChanging = {"fsync",     "fdatasync", "rename",   "renameat",
                                         "renameat2", "unlink",    "unlinkat", "link",
                                         "linkat",    "mkdir",     "mkdirat"};
constexpr const char* kRecordFiles[] = {kPlayerFile, kSectorFile, kPlanetFile, kPortFile};
// A new universe's files: the four reserved players, sectors 0-200, 14 planets, 51 ports.
constexpr std::size_t kNewSizes[] = {4 * 92, 201 * 20, 14 * 62, 51 * 63};

using Files = std::map<std::string, std::string>;
using Records = std::array<std::string, 4>;

// One file-changing call: which call of its name it is, and what it works on (its descriptor's
// file, or the first name it is given).
struct Call {
    std::string name;
    long ordinal = 0;
    std::string file;
    bool operator==(const Call&) const = default;
};

// The file-changing calls of a trace of the program's main thread, in order ("pid name(args)").
std::vector<Call> changingCalls(const std::string& trace) {
    std::vector<Call> calls;
    for (const TracedCall& call : mainThreadCalls(trace)) {
        const std::string& line = call.line;
        const std::string& name = call.name;
        const std::size_t open = call.open;
        const long n = call.ordinal;
        // A descriptor's file in <> (strace -y), or the first name in quotes.
        std::string file;
        if (name == "write" || name == "fsync" || name == "fdatasync") {
            const std::size_t fd = line.find('<', open);
            if (fd != std::string::npos) file = line.substr(fd + 1, line.find('>', fd) - fd - 1);
        } else if (const std::size_t quote = line.find('"', open); quote != std::string::npos) {
            file = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
        }
        const bool changes = kChanging.contains(name) ||
                             (name == "openat" && line.find("O_CREAT") != std::string::npos) ||
                             (name == "write" && file.starts_with("/"));
        if (!changes) continue;
        file = file.substr(file.rfind('/') + 1);
        calls.push_back({name, n, file});
    }
    return calls;
}

// Runs of one call on one file (a file's records written one by one) are tried at their first
// two and their last.
std::vector<Call> chosen(const std::vector<Call>& calls) {
    std::vector<Call> out;
    std::size_t run = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        auto alike = [&](std::size_t a, std::size_t b) {
            return calls[a].name == calls[b].name && calls[a].file == calls[b].file;
        };
        run = i > 0 && alike(i, i - 1) ? run + 1 : 0;
        if (run < 2 || i + 1 == calls.size() || !alike(i, i + 1)) out.push_back(calls[i]);
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ZarninitKilledAtEveryWrite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { leaks_.emplace(); }
    static void TearDownTestSuite() { leaks_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kStrace))
            << "strace is missing: scripts/install-deps test";
        Universe u = Universe::basic();
        u.players.push_back(makePlayer("Jane Doe", "Jane", 5));
        u.sectors[5].owner = 4;
        u.planets[1].fighters = 300;
        u.ports[1].credits = 7000;
        u.save(dir);
        dir.write(kLogFile, "a day of play\r\n");
        old_ = records("");
    }

    // The directory as it was (files and folders by their paths, as TempDir::snapshot gives).
    void restore(const Files& files) {
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove_all(e.path());
        for (const auto& [name, bytes] : files) {
            if (name.ends_with("/")) {
                std::filesystem::create_directories(dir.file(name));
            } else {
                dir.write(name, bytes);
            }
        }
    }

    Records records(const std::string& folder) const {
        Records r;
        for (std::size_t f = 0; f < r.size(); ++f) r[f] = dir.read(folder + kRecordFiles[f]);
        return r;
    }

    ChildProcess::Options traced(const std::string& log, const std::string& inject = "") const {
        ChildProcess::Options o{.program = kStrace, .directory = dir.path()};
        o.arguments = {"-f", "-qq", "-y", "-o", log, "-e", std::string("trace=") + kTraced};
        if (!inject.empty()) o.arguments.insert(o.arguments.end(), {"-e", inject});
        o.arguments.insert(o.arguments.end(), {"--", kZarninit});
        return o;
    }

    TempDir dir;
    TempDir logs;
    Records old_;
    static inline std::optional<LeaksUncheckedUnderTracer> leaks_;
};

TEST_F(ZarninitKilledAtEveryWrite, LeavesTheOldUniverseOrTheNewWhole) {
    const Files start = dir.snapshot();
    const std::string referenceLog = logs.file("reference");
    {
        ChildProcess init(traced(referenceLog));
        init.readToEnd(20000);
        ASSERT_EQ(init.wait(5000), 0) << init.output();
    }
    const std::vector<Call> calls = changingCalls(readFile(referenceLog));
    const auto marker = std::find_if(calls.begin(), calls.end(), [](const Call& c) {
        return c.name == "openat" && c.file == kReplacementMarker;
    });
    ASSERT_NE(marker, calls.end()) << "the replacement's marker was never made";
    const std::size_t markerAt = static_cast<std::size_t>(marker - calls.begin());

    int kills = 0;
    int newOnes = 0;
    for (const Call& call : chosen(calls)) {
        SCOPED_TRACE("killed at " + call.name + " #" + std::to_string(call.ordinal) + " on " +
                     call.file);
        restore(start);
        const std::string log = logs.file("kill");
        {
            ChildProcess init(traced(log, "inject=" + call.name + ":signal=SIGKILL:when=" +
                                              std::to_string(call.ordinal)));
            init.readToEnd(20000);
            ASSERT_EQ(init.wait(5000), 128 + SIGKILL) << init.output();
        }
        const std::vector<Call> got = changingCalls(readFile(log));
        ASSERT_FALSE(got.empty());
        ASSERT_EQ(got.back(), call) << "the kill came at another call";
        ++kills;
        // Past the marker the new universe is the game's: its files as this run wrote them, each
        // under its new name or already in place.
        const std::size_t at =
            static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
        const bool isNew = at > markerAt;
        newOnes += isNew;
        Records fresh;
        for (std::size_t f = 0; f < fresh.size(); ++f) {
            const std::string name = newFileName(kRecordFiles[f]);
            fresh[f] = dir.read(dir.exists(name) ? name : kRecordFiles[f]);
            if (isNew) {
                EXPECT_EQ(fresh[f].size(), kNewSizes[f]) << kRecordFiles[f];
            }
        }
        const Files killed = dir.snapshot();

        // A session that finds its caller out of time: the start-up alone.
        dir.write(kDropFile, dropFileText("Jane", "Doe", 1, 1, 2));
        {
            ChildProcess next({.program = kZarn, .directory = dir.path()});
            next.readToEnd(20000);
            ASSERT_EQ(next.wait(5000), exitcode::kOutOfTime);
        }
        const Records found = records("");
        EXPECT_TRUE(found == (isNew ? fresh : old_))
            << "not the " << (isNew ? "new" : "old") << " universe whole";
        EXPECT_FALSE(dir.exists(kReplacementMarker));
        if (isNew) {
            for (const char* name : kRecordFiles) EXPECT_FALSE(dir.exists(newFileName(name)));
            EXPECT_FALSE(dir.exists(kJournalFile));
            EXPECT_EQ(records(std::string(kKeptGameFolder) + "/"), old_);
        }

        // Or zarninit again: it finishes first, so the universe it keeps is that one.
        restore(killed);
        const ToolRun again = runTool(kZarninit, dir.path());
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_TRUE(records(std::string(kKeptGameFolder) + "/") == found);
        EXPECT_FALSE(dir.exists(kReplacementMarker));
        for (const char* name : kRecordFiles) EXPECT_FALSE(dir.exists(newFileName(name)));
        if (HasFailure()) break;
    }
    EXPECT_GT(newOnes, 0);
    EXPECT_LT(newOnes, kills);
    std::printf("killed at %d of %zu file-changing calls\n", kills, calls.size());
}

}  // namespace
}  // namespace vex::test
