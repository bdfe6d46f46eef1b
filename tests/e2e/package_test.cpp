// The Debian package as CPack makes it from this build, unpacked into a temporary root
// (dpkg-deb -x): its fields, every file where the sysop guide says, a service unit that
// systemd-analyze accepts, and programs that make a universe and play it from there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/door_fixture.h"
#include "tests/support/generator_headings.h"
#include "tests/support/host_run.h"
#include "tests/support/pty_process.h"
#include "tests/support/tool_run.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The package made from this build and unpacked: cpack runs once for all of the checks below.
struct Package {
    TempDir dir;
    std::string deb, root = dir.path() + "/root";

    // Empty when the package was made and unpacked; what went wrong otherwise.
    std::string make() {
        auto [code, out] = shell(std::string(VEX_CPACK) +
                                 " --config " VEX_BUILD_DIR "/CPackConfig.cmake -G DEB -B " +
                                 dir.path() + " 2>&1");
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() == ".deb") deb = e.path().string();
        if (code != 0 || deb.empty()) return "cpack failed:\n" + out;
        if (shell("dpkg-deb -x " + deb + " " + root).first != 0) return "dpkg-deb -x failed";
        return "";
    }
    std::string field(const std::string& name) const {
        auto [code, out] = shell("dpkg-deb -f " + deb + " " + name);
        return code == 0 ? out : "";
    }
};

void checkFieldsAndScripts(const Package& pkg) {
    EXPECT_EQ(fs::path(pkg.deb).filename().string().rfind("vexmoor_1.2_", 0), 0u) << pkg.deb;
    EXPECT_EQ(pkg.field("Package"), "vexmoor\n");
    EXPECT_EQ(pkg.field("Version"), "1.2\n");
    EXPECT_EQ(pkg.field("Section"), "games\n");
    // The libraries the programs link, found by dpkg-shlibdeps, and what the scripts run.
    const std::string depends = pkg.field("Depends");
    for (const char* p :
         {"passwd", "util-linux", "libsodium23", "libssh-4", "libtelnet2", "libwebsockets17"})
        EXPECT_NE(depends.find(p), std::string::npos) << p << " in " << depends;
    // The scripts that make the user and the game on install are sound shell.
    const std::string control = pkg.dir.path() + "/control";
    ASSERT_EQ(shell("dpkg-deb -e " + pkg.deb + " " + control).first, 0);
    for (const char* script : {"postinst", "prerm", "postrm"}) {
        SCOPED_TRACE(script);
        EXPECT_EQ(shell("sh -n " + control + "/" + script).first, 0);
        struct stat st {};
        ASSERT_EQ(::stat((control + "/" + script).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }
}

// Every file lands where the sysop guide says, and nothing else comes with them.
void checkFiles(const Package& pkg) {
    const std::string& root = pkg.root;
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) files.insert(fs::relative(e.path(), root).string());
    std::set<std::string> expected = {
        "usr/bin/zarn",
        "usr/bin/zarninit",
        "usr/bin/zarnchek",
        "usr/bin/zarnhost",
        "usr/lib/systemd/system/zarnhost.service",
        "usr/share/doc/vexmoor/README.md",
        "usr/share/doc/vexmoor/xterm.js-LICENSE",
        "usr/share/vexmoor/game/README.txt",
        "usr/share/vexmoor/game/door.sh",
    };
    for (const auto& e : fs::directory_iterator(VEX_BUILD_DIR "/share/vexmoor/web"))
        expected.insert("usr/share/vexmoor/web/" + e.path().filename().string());
    EXPECT_EQ(files, expected);
    for (const char* program : {"zarn", "zarninit", "zarnchek", "zarnhost"})
        EXPECT_EQ(::access((root + "/usr/bin/" + program).c_str(), X_OK), 0) << program;
    EXPECT_EQ(readFile(root + "/usr/share/doc/vexmoor/README.md"),
              readFile(VEX_SOURCE_DIR "/README.md"));
}

// The unit names the packaged zarnhost; with that path taken into the temporary root it passes
// systemd's own check, and its hardening keeps the exposure systemd reckons low.
void checkServiceUnit(const Package& pkg) {
    const std::string& root = pkg.root;
    const std::string unit = readFile(root + "/usr/lib/systemd/system/zarnhost.service");
    EXPECT_NE(unit.find("ExecStart=/usr/bin/zarnhost --game /var/lib/vexmoor/game "),
              std::string::npos);
    for (const char* line : {"User=vexmoor", "NoNewPrivileges=yes", "ProtectSystem=strict",
                             "ReadWritePaths=/var/lib/vexmoor",
                             "AmbientCapabilities=CAP_NET_BIND_SERVICE", "KillMode=mixed"})
        EXPECT_NE(unit.find(std::string("\n") + line + "\n"), std::string::npos) << line;
    std::string here = unit;
    const std::string from = "/usr/bin/zarnhost";
    here.replace(here.find(from), from.size(), root + from);
    const std::string checked = pkg.dir.path() + "/zarnhost.service";
    writeFile(checked, here);
    EXPECT_EQ(shell("systemd-analyze verify " + checked + " 2>&1"), std::pair(0, std::string()));
    EXPECT_EQ(
        shell("systemd-analyze security --offline=yes --threshold=20 " + checked + " >/dev/null")
            .first,
        0);
}

// The unpacked programs make a universe and play it: zarninit, zarnchek, and a caller over
// telnet through the unpacked zarnhost, which finds its door and its web page beside it.
void playUnpacked(const Package& pkg) {
    const std::string& root = pkg.root;
    TempDir game;
    for (const char* f : {"README.txt", "door.sh"})
        fs::copy_file(root + "/usr/share/vexmoor/game/" + f, game.file(f));
    ToolRun init = runTool(root + "/usr/bin/zarninit", game.path());
    EXPECT_EQ(init.exitCode, 0);
    EXPECT_EQ(init.out, kHeadings);
    ToolRun check = runTool(root + "/usr/bin/zarnchek", game.path());
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_NE(check.out.find("sectors linked"), std::string::npos) << check.out;

    LoggedProcess host(root + "/usr/bin/zarnhost",
                       {"--port", "0", "--web", "0", "--game", game.path()}, game.path());
    const std::string mark = "listening on 127.0.0.1:";
    ASSERT_TRUE(host.waitFor("web page on http://127.0.0.1:")) << host.log();
    const int port = numberAfter(host.log(), mark, 0);
    const int webPort = numberAfter(host.log(), "web page on http://127.0.0.1:", 0);
    {
        Client page(webPort);
        page.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(page.readToEnd());
        EXPECT_EQ(page.received().rfind("HTTP/1.1 200", 0), 0u) << page.received();
        const std::string index = readFile(root + "/usr/share/vexmoor/web/index.html");
        EXPECT_TRUE(page.received().ends_with(index)) << page.received();
    }
    PtyProcess telnet("/usr/bin/telnet", {"127.0.0.1", std::to_string(port)}, game.path());
    ASSERT_TRUE(telnet.waitFor(kFirstPrompt)) << telnet.output();
    telnet.type("Ann\r");
    ASSERT_TRUE(telnet.waitFor("What is your last name? ")) << telnet.output();
    telnet.type("Smith\r");
    ASSERT_TRUE(telnet.waitFor("New password: ")) << telnet.output();
    telnet.type(kPassword + "\r");
    ASSERT_TRUE(telnet.waitFor("Type it again: ")) << telnet.output();
    telnet.type(kPassword + "\r");
    ASSERT_TRUE(telnet.waitFor("Do you want colour (Y/N)? ")) << telnet.output();
    telnet.type("n");
    ASSERT_TRUE(telnet.waitFor("VEXMOOR")) << telnet.output();
    ASSERT_TRUE(playAsNewPlayerAndQuit(telnet, telnet.output().find("VEXMOOR")));
    EXPECT_TRUE(host.waitFor("closed: the game ended, game exit code 0")) << host.log();
    EXPECT_TRUE(host.waitFor("game " + fs::canonical(game.path()).string()));
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0);
    // The game was played by the unpacked door: the caller is a player now.
    bool found = false;
    for (const PlayerRecord& p : loadPlayers(game))
        found = found || p.realName.text() == "Ann Smith";
    EXPECT_TRUE(found);
}

TEST(Package, MadeByCPackUnpacksAsTheGuideSaysAndPlays) {
    Package pkg;
    ASSERT_EQ(pkg.make(), "");
    {
        SCOPED_TRACE("fields and scripts");
        checkFieldsAndScripts(pkg);
    }
    {
        SCOPED_TRACE("files");
        checkFiles(pkg);
    }
    {
        SCOPED_TRACE("service unit");
        checkServiceUnit(pkg);
    }
    SCOPED_TRACE("play");
    playUnpacked(pkg);
}

}  // namespace
}  // namespace vex::test
