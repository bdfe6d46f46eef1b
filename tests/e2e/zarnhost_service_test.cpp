// zarnhost run as a sysop runs a service: it refuses a directory without a universe, stops
// kindly (a second signal or the grace at once), drains, lists its callers to the sysop alone,
// reopens its log file for a rotation, and lets go of root for a user of its own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/file_names.h"
#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const std::string kGoingDown =
    "\r\n\r\nVexmoor: the host is going down now. Please call again later.\r\n";

// What `zarnhost who|drain` prints for the game directory: its exit code and output (standard
// error after standard output).
std::pair<int, std::string> ask(const std::string& command, const std::string& game,
                                const std::string& as = "") {
    const std::string prefix =
        as.empty() ? "" : "setpriv --reuid=" + as + " --regid=nogroup --clear-groups ";
    return shell(prefix + kHost + " " + command + " --game " + game + " 2>&1");
}

// The text with every run of digits made one '#': times, ports and process numbers compare
// whatever they are.
std::string digitsMasked(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c < '0' || c > '9') {
            out += c;
        } else if (out.empty() || out.back() != '#') {
            out += '#';
        }
    }
    return out;
}

// A door that says which user it runs as, then waits for Q.
std::string writeUserDoor(const TempDir& bin) {
    bin.write("whoami_door",
              "#!/bin/sh\necho \"door runs as $(id -un)\"\nwhile read -r k; do :; done\n");
    ::chmod(bin.file("whoami_door").c_str(), 0755);
    ::chmod(bin.path().c_str(), 0755);
    return bin.file("whoami_door");
}

// Without its four record files the host takes no caller: it names what is missing and zarninit,
// and leaves the directory as it found it.
TEST(ZarnhostService, ADirectoryWithoutAUniverseIsRefused) {
    const struct {
        const char* what;
        std::function<void(TempDir&)> setUp;
        std::string reason;
    } cases[] = {
        {"nothing", [](TempDir&) {}, "ZARN.DAT is missing"},
        {"no planets",
         [](TempDir& d) {
             Universe::basic().save(d);
             std::filesystem::remove(d.file(kPlanetFile));
         },
         "PLANETS.DAT is missing"},
        {"empty sectors",
         [](TempDir& d) {
             Universe::basic().save(d);
             d.write(kSectorFile, "");
         },
         "SECTORS.DAT is empty"},
        {"ports cut short",
         [](TempDir& d) {
             Universe::basic().save(d);
             d.write(kPortFile, "short");
         },
         "PORTS.DAT holds no record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir game;
        c.setUp(game);
        const auto before = game.snapshot();
        LoggedProcess host(kHost, {"--port", "0", "--game", game.path()}, game.path());
        EXPECT_EQ(host.wait(), 1);
        const std::string dir = std::filesystem::canonical(game.path()).string();
        EXPECT_NE(host.log().find("no universe in the game directory " + dir + " (" + c.reason +
                                  "): make one there with zarninit first\n"),
                  std::string::npos)
            << host.log();
        EXPECT_EQ(host.log().find("listening"), std::string::npos);
        EXPECT_EQ(game.snapshot(), before);
    }
}

// Whoever is on when the host is stopped sees one last line, then the line closes; the games
// are hung up, and the host ends by itself.
TEST(ZarnhostService, AStopSaysGoodbyeToEveryCaller) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    Client playing(run.port), waiting(run.port), atLogin(run.port);
    ASSERT_TRUE(logIn(playing));
    ASSERT_TRUE(playing.readUntil("end of report\r\n"));
    ASSERT_TRUE(logIn(waiting, "Bob", "Jones"));
    ASSERT_TRUE(waiting.readUntil("press Q to leave the line.\r\n"));
    ASSERT_TRUE(atLogin.readUntil(kFirstPrompt));
    const std::string before[] = {playing.received(), waiting.received(), atLogin.received()};

    run.host->signal(SIGTERM);
    Client* clients[] = {&playing, &waiting, &atLogin};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(clients[i]->readToEnd(10s));
        EXPECT_EQ(clients[i]->received(), before[i] + kGoingDown);
    }
    EXPECT_EQ(run.host->wait(), 0) << run.host->log();
    EXPECT_EQ(run.count("closed: the host was stopped"), 3u) << run.host->log();
    EXPECT_EQ(run.count("game exit code " + std::to_string(128 + SIGHUP)), 1u) << run.host->log();
}

// A game that ignores the hang-up holds a stopped host only for the grace, or until a second
// signal; either way it is killed.
TEST(ZarnhostService, ASecondSignalOrTheGraceEndsTheHostAtOnce) {
    TempDir bin;
    bin.write("stubborn", "#!/bin/sh\ntrap '' HUP TERM\necho ready\nwhile :; do sleep 1; done\n");
    ::chmod(bin.file("stubborn").c_str(), 0755);
    for (bool secondSignal : {true, false}) {
        SCOPED_TRACE(secondSignal ? "second signal" : "grace");
        HostRun run(bin.file("stubborn"), {"--stop-grace", secondSignal ? "600" : "1"});
        ASSERT_NE(run.port, 0) << run.host->log();
        Client c(run.port);
        ASSERT_TRUE(logIn(c));
        ASSERT_TRUE(c.readUntil("ready"));
        const pid_t door = run.lastDoor();
        run.host->signal(SIGTERM);
        ASSERT_TRUE(run.logged("stopping on signal 15"));
        if (secondSignal) run.host->signal(SIGINT);
        const auto asked = SteadyClock::now();
        EXPECT_EQ(run.host->wait(), 0) << run.host->log();
        // Well before the session's own hang-up grace (5 seconds) would have killed the game.
        EXPECT_LT(SteadyClock::now() - asked, 4s);
        if (secondSignal) {
            EXPECT_TRUE(run.logged("stopping at once on a second signal 2"));
        }
        auto end = SteadyClock::now() + 5s;
        while (running(door) && SteadyClock::now() < end) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(running(door));
    }
}

// Draining, by signal or by the sysop's command: nobody new gets in, the caller on plays on to
// the end, and the host ends when that caller has gone.
TEST(ZarnhostService, ADrainedHostEndsWhenTheLastCallerLeaves) {
    for (bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGUSR1" : "zarnhost drain");
        HostRun run(kReportDoor);
        ASSERT_NE(run.port, 0) << run.host->log();
        Client playing(run.port);
        ASSERT_TRUE(logIn(playing));
        ASSERT_TRUE(playing.readUntil("end of report\r\n"));
        if (bySignal) {
            run.host->signal(SIGUSR1);
        } else {
            EXPECT_EQ(ask("drain", run.gamePath()),
                      std::pair(0, std::string("Draining: no new callers; the host ends when the "
                                               "caller on it has left.\n")));
        }
        ASSERT_TRUE(run.logged("no new callers, ending when the last has left"));
        // The listener closes after the loop's round.
        bool refused = false;
        for (auto end = SteadyClock::now() + 5s; !refused && SteadyClock::now() < end;
             std::this_thread::sleep_for(20ms))
            refused = !Client(run.port).connected();
        EXPECT_TRUE(refused);
        EXPECT_TRUE(running(run.host->pid()));
        std::size_t seen = playing.received().size();
        playing.send("x");
        playing.send("Q");
        EXPECT_TRUE(playing.readToEnd());
        EXPECT_EQ(playing.received().substr(seen), "");  // the game ended as it does, no goodbye
        playing.close();
        EXPECT_EQ(run.host->wait(), 0) << run.host->log();
        EXPECT_TRUE(run.logged("closed: the game ended, game exit code 0"));
    }
}

// zarnhost who: every caller on, by transport, node and stage; to the host's own user and root.
TEST(ZarnhostService, WhoListsTheCallersToTheSysopAlone) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    const std::string game = std::filesystem::canonical(run.gamePath()).string();
    Client playing(run.port), waiting(run.port), atLogin(run.port);
    ASSERT_TRUE(logIn(playing));
    ASSERT_TRUE(playing.readUntil("end of report\r\n"));
    ASSERT_TRUE(logIn(waiting, "Bob", "Jones"));
    ASSERT_TRUE(waiting.readUntil("press Q to leave the line.\r\n"));
    ASSERT_TRUE(atLogin.readUntil(kFirstPrompt));
    auto [code, text] = ask("who", run.gamePath());
    EXPECT_EQ(code, 0) << text;
    const std::string since = "2026-03-05 20:14:07  0:03     ";
    EXPECT_EQ(digitsMasked(text),
              digitsMasked(
                  "zarnhost on " + game + ", serving: 3 callers\n" +
                  "Node  Transport  Since                Idle     Caller\n" + "1     telnet     " +
                  since + "Ann Smith (127.0.0.1:4000)\n" + "-     telnet     " + since +
                  "Bob Jones, waiting in line, place 1 (127.0.0.1:4001)\n" + "-     telnet     " +
                  since + "(not logged in), at the login (127.0.0.1:4002)\n"))
        << text;
    EXPECT_NE(text.find("waiting in line, place 1 ("), std::string::npos) << text;

    // The socket is the host's user's alone: nobody else reaches it, and one let through the
    // file's mode is turned away by the host.
    struct stat st {};
    ASSERT_EQ(::stat((run.gamePath() + "/ZARNHOST.CTL").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (::geteuid() == 0) {
        auto denied = ask("who", run.gamePath(), "nobody");
        EXPECT_EQ(denied.first, 1);
        EXPECT_NE(denied.second.find("Permission denied"), std::string::npos) << denied.second;
        ::chmod(run.gamePath().c_str(), 0755);
        ::chmod((run.gamePath() + "/ZARNHOST.CTL").c_str(), 0666);
        EXPECT_EQ(
            ask("who", run.gamePath(), "nobody"),
            std::pair(1, std::string("zarnhost: only the host's own user and root may ask\n")));
        EXPECT_TRUE(run.logged("refused a control connection from another user"));
    }

    // Once the host has ended, there is nobody to ask.
    run.host->signal(SIGTERM);
    EXPECT_EQ(run.host->wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(run.gamePath() + "/ZARNHOST.CTL"));
    EXPECT_EQ(ask("who", run.gamePath()),
              std::pair(1, "zarnhost: no zarnhost is running on " + run.gamePath() + "\n"));
    EXPECT_EQ(ask("status", run.gamePath()).first, 2);
}

// logrotate moves the log away and sends SIGHUP: the host writes on in a new file of the name.
TEST(ZarnhostService, TheLogFileIsOpenedAgainOnSighup) {
    TempDir logs, game;
    Universe::basic().save(game);
    const std::string log = logs.file("zarnhost.log");
    LoggedProcess host(kHost, {"--port", "0", "--game", game.path(), "--log", log}, game.path());
    // Nothing on standard error; the listening line in the file.
    auto end = SteadyClock::now() + 10s;
    while (logs.read("zarnhost.log").find("listening on") == std::string::npos &&
           SteadyClock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(host.log(), "");
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::filesystem::rename(log, log + ".1");
    host.signal(SIGHUP);
    while (!logs.exists("zarnhost.log") && SteadyClock::now() < end)
        std::this_thread::sleep_for(20ms);
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0);
    EXPECT_EQ(digitsMasked(logs.read("zarnhost.log")),
              digitsMasked("zarnhost: 2026-03-05 20:14:07 log file " + log +
                           " opened again\nzarnhost: 2026-03-05 20:14:07 stopping on signal 15\n"));
    const std::string rotated = logs.read("zarnhost.log.1");
    EXPECT_NE(rotated.find("listening on 127.0.0.1:"), std::string::npos) << rotated;
    EXPECT_EQ(rotated.find("stopping"), std::string::npos) << rotated;
}

// Started as root with --user, the host binds its port and then is that user, and so are the
// doors it starts; without --user it says that the doors run as root.
TEST(ZarnhostService, WithUserTheHostAndItsDoorsLetGoOfRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir bin, game;
    const std::string door = writeUserDoor(bin);
    Universe::basic().save(game);
    for (const auto& e : std::filesystem::recursive_directory_iterator(game.path()))
        ::chown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    ::chown(game.path().c_str(), nobody->pw_uid, nobody->pw_gid);

    HostRun run(door, {"--user", "nobody"}, &game);
    ASSERT_NE(run.port, 0) << run.host->log();
    EXPECT_EQ(run.count("running as root"), 0u) << run.host->log();
    std::ifstream status("/proc/" + std::to_string(run.host->pid()) + "/status");
    std::string uids;
    for (std::string l; std::getline(status, l);)
        if (l.rfind("Uid:", 0) == 0) uids = l;
    const std::string id = std::to_string(nobody->pw_uid);
    EXPECT_EQ(uids, "Uid:\t" + id + "\t" + id + "\t" + id + "\t" + id) << uids;
    Client c(run.port);
    ASSERT_TRUE(logIn(c));
    EXPECT_TRUE(c.readUntil("door runs as nobody\n")) << visible(c.received());
    c.close();
    run.host->signal(SIGTERM);
    EXPECT_EQ(run.host->wait(), 0);

    HostRun asRoot(kReportDoor);
    EXPECT_TRUE(
        asRoot.logged("warning: running as root without --user, so the doors run as root too"));
    HostRun noSuchUser(kReportDoor, {"--user", "no-such-user"});
    EXPECT_EQ(noSuchUser.host->wait(), 1);
    EXPECT_TRUE(noSuchUser.logged("--user: no user no-such-user"));
}

}  // namespace
}  // namespace vex::test
