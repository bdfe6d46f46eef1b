// Start-up of a whole session in-process: the drop file, the data files, the line, the tick
// hook, the banner and the time check, with every exit code they can give.
#include "door/session/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "common/date_word.h"
#include "common/file_names.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::dropFileText;

const std::string kEsc = "\x1b";
// The banner without its colour sequence, so tests can expect it alone in plain text or with the
// sequence put before it.
const std::string kBanner =
    "\r\n\r\n" + std::string(36, ' ') + "VEXMOOR\r\n" + std::string(38, ' ') + "v1.2\r\n\r\n";

// A session's game directory and line, with steps after start-up that note what they saw.
struct Rig {
    test::DoorFixture fx;
    // Names of the steps reached, in order. An empty list shows that start-up ended before handing
    // over.
    std::vector<std::string> steps;
    // What the session looked like when the steps after start-up began.
    uint16_t today = 0, comPort = 0, minutesLeft = 0;
    bool ansi = false;
    std::string callerName;

    Rig() { fx.platform.line.hangUpWhenDrained = false; }

    // Builds hooks that note the session's values as the world is prepared, so a test can check
    // them after the run. The lambdas hold a pointer to this Rig, which must outlive the hooks and
    // stay where it is. A second run on the same Rig overwrites the values and adds to the steps.
    DoorHooks recordingHooks(std::function<void(Door&)> play = nullptr) {
        DoorHooks hooks;
        hooks.prepareWorld = [this](Door& door) {
            steps.push_back("world");
            today = door.session.today;
            comPort = door.session.comPort;
            minutesLeft = door.session.minutesLeft.load();
            ansi = door.session.ansi;
            callerName = door.session.callerName;
        };
        hooks.play = [this, play](Door& door) {
            steps.push_back("play");
            // Calling an empty std::function throws, so a run without its own play step has to be
            // let through here.
            if (play) play(door);
        };
        return hooks;
    }
    int run(const std::string& drop, std::function<void(Door&)> play = nullptr) {
        return fx.runSession(drop, recordingHooks(std::move(play)));
    }
    std::string lineOutput() const { return fx.platform.line.output; }
};

// Tests that need one session use the Rig they inherit. Those that go through a table make a new
// one for each case, so files, output and counts do not carry over.
class StartupTest : public ::testing::Test, public Rig {};

TEST_F(StartupTest, NormalStartShowsTheBannerAndHandsOverToTheWorldAndThePlay) {
    EXPECT_EQ(run(dropFileText("Ann", "Lee", 2, 1, 45)), 0);
    EXPECT_EQ(lineOutput(), kEsc + "[0;1;33m" + kBanner);
    EXPECT_EQ(steps, (std::vector<std::string>{"world", "play"}));
    EXPECT_EQ(today, dateWord(3, 5));
    // The drop file names COM2, which counts as port 1 from zero.
    EXPECT_EQ(comPort, 1);
    EXPECT_TRUE(ansi);
    EXPECT_EQ(minutesLeft, 30);
    EXPECT_EQ(callerName, "Ann Lee");
    EXPECT_EQ(fx.platform.ticker.installs, 1);
    EXPECT_EQ(fx.platform.ticker.removals, 1);
    EXPECT_EQ(fx.platform.line.transmitCalls, 1);  // the banner leaves in one write
}

// The last field of a case marks how far start-up gets. The graphics mode is judged after the tick
// hook is in place, so those faults must also take the hook out again; the other faults in the
// table end the session before it is installed.
TEST_F(StartupTest, StartUpFaultsEndSilentlyWithCode1) {
    struct Case {
        const char* what;
        // The function may also spoil the platform or the directory of the Rig it is given, before
        // the session runs.
        std::function<std::string(Rig&)> setUp;  // gives the drop file text
        bool hookInstalled;
    };
    const std::string good = dropFileText("Ann", "Lee");
    // Each call works on its own copy of the good text. The searched text must occur in it, since
    // replace throws when the position is npos.
    auto replace = [good](const std::string& from, const std::string& to) {
        std::string t = good;
        return t.replace(t.find(from), from.size(), to);
    };
    // The graphics cases search for the 1 together with the line ends and the 100 after it,
    // because a bare 1 would first match in COM1. Cutting at the last 60 takes away the minutes
    // and leaves eleven lines.
    const Case cases[] = {
        {"fewer than four lines", [](Rig&) { return "BBS\r\nSYSOP\r\nSYSOP\r\n"; }, false},
        {"COM5", [&](Rig&) { return replace("COM1", "COM5"); }, false},
        {"letter as the port", [&](Rig&) { return replace("COM1", "COMA"); }, false},
        {"fewer than twelve lines", [&](Rig&) { return good.substr(0, good.rfind("60")); }, false},
        {"no driver",
         [&](Rig& t) {
             t.fx.platform.line.present = false;
             return good;
         },
         false},
        {"no driver in local mode",
         [&](Rig& t) {
             t.fx.platform.line.present = false;
             // Local mode sends nothing down the line, yet the driver is still required.
             return replace("COM1", "COM0");
         },
         false},
        {"no ticks to be had",
         [&](Rig& t) {
             t.fx.platform.ticker.cannotStart = true;
             return good;
         },
         false},
        {"graphics mode 3", [&](Rig&) { return replace("\r\n1\r\n100", "\r\n3\r\n100"); }, true},
        {"graphics line empty", [&](Rig&) { return replace("\r\n1\r\n100", "\r\n\r\n100"); }, true},
        {"player file cannot be made",
         [&](Rig& t) {
             // A directory that has the file's name makes creating the file fail without any
             // change of access rights.
             std::filesystem::create_directory(t.fx.dir.file(kPlayerFile));
             return good;
         },
         false},
        {"log cannot be made",
         [&](Rig& t) {
             std::filesystem::create_directory(t.fx.dir.file(kLogFile));
             return good;
         },
         false},
    };
    for (const Case& c : cases) {
        // A new Rig keeps one case's missing driver or blocked file from deciding the next.
        Rig t;
        EXPECT_EQ(t.run(c.setUp(t)), 1) << c.what;
        EXPECT_EQ(t.lineOutput(), "") << c.what;
        EXPECT_EQ(t.fx.platform.console.output, "") << c.what;
        EXPECT_TRUE(t.steps.empty()) << c.what;
        EXPECT_EQ(t.fx.platform.ticker.installs, c.hookInstalled ? 1 : 0) << c.what;
        // As many removals as installations are expected, so no fault leaves the hook behind.
        EXPECT_EQ(t.fx.platform.ticker.removals, c.hookInstalled ? 1 : 0) << c.what;
    }
}

// Something that is not a regular file, made where a game file would be.
enum class Kind { Fifo, FifoWithReader, LinkToDevZero, Directory, Socket };

// Puts the special object in place on construction and closes its own descriptors on destruction.
// The object at the path is left for the directory's clean-up. A copy would close the same
// descriptors twice, so it is only built in place.
struct Special {
    std::string path;
    Kind kind;
    int reader = -1, socket = -1;

    Special(std::string at, Kind k) : path(std::move(at)), kind(k) {
        // A regular file may already be there from the saved universe, and mkfifo, bind and the
        // others fail on a name in use. Removing a name that does not exist is no error.
        std::filesystem::remove(path);
        switch (kind) {
            case Kind::Fifo:
            case Kind::FifoWithReader:
                EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                // With a reader present, opening the FIFO for writing succeeds, so a stray write
                // would arrive and be seen. Without one, a plain open for writing waits for a
                // reader, and a session that tried it would hang. O_NONBLOCK lets this open return
                // before there is a writer.
                if (kind == Kind::FifoWithReader)
                    reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                break;
            case Kind::LinkToDevZero:
                // The device can be opened, and reading it never reaches an end, so code that
                // follows the link and reads the whole file would not come back.
                std::filesystem::create_symlink("/dev/zero", path);
                break;
            case Kind::Directory:
                std::filesystem::create_directory(path);
                break;
            case Kind::Socket: {
                socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                // The path must be strictly shorter than the array: copy writes no terminator, and
                // the NUL comes from the zeroed address.
                EXPECT_LT(path.size(), sizeof addr.sun_path);
                path.copy(addr.sun_path, path.size());
                // It is bind that creates the socket's entry in the directory.
                EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
                break;
            }
        }
    }
    ~Special() {
        if (reader >= 0) ::close(reader);
        if (socket >= 0) ::close(socket);
    }
    // Nothing was written into it, and it is still what it was.
    void expectUntouched() const {
        if (reader >= 0) {
            char b;
            // A read gives 0 when no writer is left and -1 when one is open but has sent nothing.
            // A result of 1 means that a byte was written, since the open reader keeps the data in
            // the pipe after the writer has gone.
            EXPECT_LE(::read(reader, &b, 1), 0);
        }
        if (kind == Kind::Directory) {
            EXPECT_TRUE(std::filesystem::is_empty(path));
        }
        if (kind == Kind::LinkToDevZero) {
            EXPECT_TRUE(std::filesystem::is_symlink(path));
        }
    }
};

// Sysops link game directories and files; anything that is not a regular file is refused before
// it is opened for good, written or truncated.
TEST_F(StartupTest, ADataFileThatIsNoRegularFileEndsTheStartUpUntouched) {
    // Each data file and the log is covered by at least one kind of object, so the check cannot be
    // left out for one of them unnoticed.
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {kPlayerFile, Kind::Fifo},        {kSectorFile, Kind::LinkToDevZero},
        {kPlanetFile, Kind::Socket},      {kPortFile, Kind::FifoWithReader},
        {kLogFile, Kind::FifoWithReader}, {kLogFile, Kind::LinkToDevZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(static_cast<int>(c.kind)));
        Rig t;
        test::Universe::basic().save(t.fx.dir);
        // It has to come after the universe is saved, or the save itself would write to the
        // special object. Being declared after the Rig, it is also destroyed first, before the
        // directory goes.
        Special special(t.fx.dir.file(c.name), c.kind);
        EXPECT_EQ(t.run(dropFileText("Ann", "Lee")), exitcode::kStartup);
        EXPECT_EQ(t.lineOutput(), "");
        EXPECT_TRUE(t.steps.empty());
        special.expectUntouched();
    }
}

// A flag file is only a name: something else of that name is a flag the player does not hold,
// which cannot be set either, and the session goes on.
TEST_F(StartupTest, AFlagFileThatIsNoRegularFileIsAFlagNotSet) {
    const struct {
        const char* name;
        char flag;
        Kind kind;
    } cases[] = {
        {"PLYR004.P", 'P', Kind::Directory},     {"PLYR004.C", 'C', Kind::FifoWithReader},
        {"PLYR004.B", 'B', Kind::LinkToDevZero}, {"PLYR004.!", '!', Kind::Socket},
        {"PLYR004.C", 'C', Kind::Fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig t;
        test::Universe::basic().save(t.fx.dir);
        Special special(t.fx.dir.file(c.name), c.kind);
        // Both values start as the opposite of what is expected, so the checks fail if the play
        // step does not run.
        int flags = -1;
        bool set = true;
        // Graphics mode 0 keeps colour sequences out of the output, which can then be compared
        // with the bare banner.
        EXPECT_EQ(t.run(dropFileText("Ann", "Lee", 2, 0),
                        [&](Door& door) {
                            // Reading the flags comes first: the object must not pass for a flag
                            // held, and the attempt to set it must then fail as well.
                            flags = door.flagsOf(4);
                            set = door.setFlag(4, c.flag);
                        }),
                  exitcode::kNormal);
        EXPECT_EQ(t.steps, (std::vector<std::string>{"world", "play"}));
        EXPECT_EQ(flags, 0);
        EXPECT_FALSE(set);
        EXPECT_EQ(t.lineOutput(), kBanner);  // no DONE after the banner
        special.expectUntouched();
    }
}

TEST_F(StartupTest, LinksToRegularFilesAreUsedAsTheFilesTheyLeadTo) {
    test::TempDir elsewhere;
    // The text is as long as one sector record, 20 bytes. It must come through unchanged, which
    // shows that an existing file is opened without being cut.
    elsewhere.write("sectors", "twenty bytes exactly");
    elsewhere.write("log", "\r\n03-04 10:00 earlier");
    std::filesystem::create_symlink(elsewhere.file("sectors"), fx.dir.file(kSectorFile));
    std::filesystem::create_symlink(elsewhere.file("log"), fx.dir.file(kLogFile));
    EXPECT_EQ(run(dropFileText("Ann", "Lee"),
                  [](Door& door) { door.appendLog("Ann", " logged in for play"); }),
              0);
    EXPECT_EQ(elsewhere.read("sectors"), "twenty bytes exactly");
    EXPECT_EQ(elsewhere.read("log"),
              "\r\n03-04 10:00 earlier\r\n03-05 09:07 Ann logged in for play");
    // The line was added through the link. Writing a new file and renaming it over the old one
    // would have replaced the link and left the real log behind.
    EXPECT_TRUE(std::filesystem::is_symlink(fx.dir.file(kLogFile)));
}

TEST_F(StartupTest, MissingDropFileEndsBeforeAnyDataFileIsMade) {
    // The door is run directly, with no drop file written first.
    EXPECT_EQ(runDoor(fx.platform, DoorOptions{}, recordingHooks()), 1);
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile, kLogFile})
        EXPECT_FALSE(fx.dir.exists(name)) << name;
    EXPECT_EQ(lineOutput(), "");
}

TEST_F(StartupTest, LowerCaseDropFileIsTakenWhenTheCapitalOneIsMissing) {
    fx.dir.write("dorinfo1.def", dropFileText("Low", "Case"));
    EXPECT_EQ(runDoor(fx.platform, DoorOptions{}, recordingHooks()), 0);
    EXPECT_EQ(callerName, "Low Case");

    // Both spellings now lie in the directory, and the second run must change over to the capital
    // one.
    fx.dir.write(kDropFile, dropFileText("Up", "Per"));
    EXPECT_EQ(runDoor(fx.platform, DoorOptions{}, recordingHooks()), 0);
    EXPECT_EQ(callerName, "Up Per");
}

TEST_F(StartupTest, Door32SysIsReadWhenThereIsNoDorinfoFile) {
    fx.dir.write("door32.sys", test::door32Text("Ann Lee", "annie", 2, 0, 12));
    EXPECT_EQ(runDoor(fx.platform, DoorOptions{}, recordingHooks()), 0);
    EXPECT_EQ(lineOutput(), kBanner);
    // The communication type 2 is not a port number: DOOR32.SYS gives port 0 for it, where COM2 in
    // the other format gives 1.
    EXPECT_EQ(comPort, 0);
    EXPECT_FALSE(ansi);
    EXPECT_EQ(minutesLeft, 12);
    EXPECT_EQ(callerName, "Ann Lee");
}

TEST_F(StartupTest, MalformedDoor32SysEndsSilentlyWithCode1) {
    struct Case {
        const char* what;
        std::string text;
        bool hookInstalled;
    };
    const std::string good = test::door32Text("Ann Lee", "annie");
    const Case cases[] = {
        {"ten lines", good.substr(0, good.rfind("3\r\n")), false},
        {"no name", test::door32Text("", ""), false},
        {"communication type 5", test::door32Text("Ann Lee", "annie", 5), false},
        {"emulation 7", test::door32Text("Ann Lee", "annie", 2, 7), true},
    };
    for (const Case& c : cases) {
        Rig t;
        t.fx.dir.write("DOOR32.SYS", c.text);
        EXPECT_EQ(runDoor(t.fx.platform, DoorOptions{}, t.recordingHooks()), 1) << c.what;
        EXPECT_EQ(t.lineOutput(), "") << c.what;
        EXPECT_TRUE(t.steps.empty()) << c.what;
        EXPECT_EQ(t.fx.platform.ticker.installs, c.hookInstalled ? 1 : 0) << c.what;
    }
}

TEST_F(StartupTest, FewerThanThreeMinutesShowsTheBannerAndEndsWithCode2) {
    // The time check follows the banner, so a caller with 2 minutes sees both texts but neither
    // the world nor the play step is reached. The hook is in place by then and has to be removed
    // on this way out too.
    EXPECT_EQ(run(dropFileText("Ann", "Lee", 1, 1, 2)), 2);
    EXPECT_EQ(lineOutput(), kEsc + "[0;1;33m" + kBanner + kEsc +
                                "[0;1;5;33mYou are out of time and cannot play now!");
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(fx.platform.ticker.removals, 1);
}

TEST_F(StartupTest, MinutesAreTakenFromLine12UpTo30) {
    // Three is the smallest number that gets in, and 120 is cut to 30. Naming std::pair in the
    // first entry settles the type of the others.
    for (auto [dropMinutes, expected] : {std::pair{3, 3}, {30, 30}, {120, 30}}) {
        Rig t;
        EXPECT_EQ(t.run(dropFileText("Ann", "Lee", 1, 1, dropMinutes)), 0);
        EXPECT_EQ(t.minutesLeft, expected);
    }
}

TEST_F(StartupTest, MinutesCountFromTheHookInstallation) {
    uint16_t afterOneMinute = 0;
    run(dropFileText("Ann", "Lee", 1, 1, 10), [&](Door& door) {
        // After 59 seconds the count is still 10, and the sixtieth brings it to 9. The fake ticker
        // moves time on only when told to, so the test does not wait.
        fx.platform.ticker.advanceSeconds(59);
        EXPECT_EQ(door.session.minutesLeft.load(), 10);
        fx.platform.ticker.advanceSeconds(1);
        afterOneMinute = door.session.minutesLeft.load();
    });
    EXPECT_EQ(afterOneMinute, 9);
}

TEST_F(StartupTest, LocalModeShowsEverythingOnTheConsoleOnly) {
    // Port 0 in the drop file is local mode.
    EXPECT_EQ(run(dropFileText("Sys", "Op", 0, 1, 30)), 0);
    EXPECT_EQ(comPort, kLocalPort);
    EXPECT_EQ(fx.platform.console.output, kEsc + "[0;1;33m" + kBanner);
    EXPECT_EQ(lineOutput(), "");
    // Counting the calls also rules out an empty write, which the output alone would not show.
    EXPECT_EQ(fx.platform.line.transmitCalls, 0);
}

TEST_F(StartupTest, PlainTextModeSendsNoColourSequences) {
    EXPECT_EQ(run(dropFileText("Ann", "Lee", 1, 0, 30)), 0);
    EXPECT_FALSE(ansi);
    EXPECT_EQ(lineOutput(), kBanner);
}

TEST_F(StartupTest, MissingDataFilesAreCreatedEmptyAndTheLogIsAppendedTo) {
    // Two files exist beforehand and three do not, so one run shows both that missing files are
    // made and that existing ones keep their bytes.
    fx.dir.write(kSectorFile, "twenty bytes exactly");
    fx.dir.write(kLogFile, "\r\n03-04 10:00 earlier");
    run(dropFileText("Ann", "Lee"),
        [](Door& door) { door.appendLog("Ann", " logged in for play"); });
    EXPECT_EQ(fx.dir.read(kPlayerFile), "");
    EXPECT_EQ(fx.dir.read(kPlanetFile), "");
    EXPECT_EQ(fx.dir.read(kPortFile), "");
    EXPECT_EQ(fx.dir.read(kSectorFile), "twenty bytes exactly");
    // An entry begins with its line end instead of closing with one, so the file has none after
    // the last entry.
    EXPECT_EQ(fx.dir.read(kLogFile),
              "\r\n03-04 10:00 earlier\r\n03-05 09:07 Ann logged in for play");
}

TEST_F(StartupTest, TheStartDateIsKeptPastMidnight) {
    // The session starts half a minute before midnight, and the clock is moved to 1 January while
    // it plays.
    fx.platform.clockStub.reading = ClockReading{2026, 12, 31, 4, 23, 59, 30, 0};
    run(dropFileText("Ann", "Lee"), [this](Door& door) {
        fx.platform.clockStub.reading = ClockReading{2027, 1, 1, 5, 0, 3, 0, 0};
        door.appendLog("Ann", " was attacked!");
    });
    EXPECT_EQ(today, dateWord(12, 31));
    // The entry joins the date kept from the start with the current time of day, giving 12-31 with
    // 00:03.
    EXPECT_EQ(fx.dir.read(kLogFile), "\r\n12-31 00:03 Ann was attacked!");
}

TEST_F(StartupTest, LongCallerNameIsCutTo35Characters) {
    run(dropFileText("Maximiliana-Theodora", "Vandersloot-Oosterhuis"));
    // The first name has 20 characters and the space is the 21st, so 14 of the last name remain.
    EXPECT_EQ(callerName, "Maximiliana-Theodora Vandersloot-Oo");
}

TEST_F(StartupTest, EndSessionFromAStepGivesItsCodeAndSendsWhatWasPrinted) {
    EXPECT_EQ(run(dropFileText("Ann", "Lee", 1, 0),
                  [](Door& door) {
                      door.print("last words");
                      // The exception passes out through the play step, and runDoor turns it into
                      // the exit code. The text printed just before is still in the buffer and
                      // must be sent first.
                      door.endSession(exitcode::kMove);
                  }),
              exitcode::kMove);
    EXPECT_EQ(lineOutput(), kBanner + "last words");
    EXPECT_EQ(fx.platform.ticker.removals, 1);
}

}  // namespace
}  // namespace vex
