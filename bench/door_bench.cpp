// door_bench: runs the built door programs as a BBS would and measures what an idle or departing
// caller costs: the CPU of a session waiting at a key prompt, the writes a screen leaves in, and
// how soon a hang-up during a key wait ends the program.
//
//   door_bench [seconds]   (the idle wait, 10 s unless given)
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using vex::test::ChildProcess;
using Ms = std::chrono::duration<double, std::milli>;

// Set at build time; start() joins it to a program's name with a slash, so it has to be a
// directory without the program.
const std::string kBin = VEX_BIN_DIR;
// Only the tail of the pause prompt, matched with ends_with, so text or colour codes in front of
// it don't matter, but a single byte sent after it does.
const char kPrompt[] = "continue: ";
// Goes from true to false and never back; main turns it into the exit status.
bool allPassed = true;

// A temporary game directory with a drop file.
class GameDir {
  public:
    explicit GameDir(int comPort = 1) {
        // mkdtemp replaces the X's in place, so it needs a writable string rather than a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexbench-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : ".";
        // The stream is a temporary, closed at the end of the statement, so the drop file is
        // complete on disk before a door is started on it.
        std::ofstream(path_ + "/DORINFO1.DEF", std::ios::binary)
            << "BENCH BBS\r\nSYSOP\r\nSYSOP\r\nCOM" << comPort
            << "\r\n38400 BAUD,N,8,1\r\n0\r\nBench\r\nCaller\r\nTOWN\r\n1\r\n100\r\n30\r\n";
    }
    ~GameDir() {
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, which matters
        // inside a destructor; the result is ignored.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Callers declare the GameDir before the process, so the process object is destroyed first and the
// directory outlasts it.
std::unique_ptr<ChildProcess> start(const std::string& program, const GameDir& dir,
                                    ChildProcess::Line line = ChildProcess::Line::Pipes) {
    return std::make_unique<ChildProcess>(
        ChildProcess::Options{kBin + "/" + program, dir.path(), line});
}

// CPU time of all the process's threads in seconds: from the scheduler's nanosecond counts
// where they can be read, otherwise from the clock ticks of /proc/<pid>/stat.
double cpuSeconds(pid_t pid) {
    // The total counts from the start of the process, so callers take it twice and use the
    // difference.
    double total = 0;
    bool any = false;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(tasks.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
            unsigned long long ns = 0;
            // The first number in schedstat is the thread's time on the CPU in nanoseconds; the
            // rest of the line is not needed.
            if (in >> ns) {
                total += static_cast<double>(ns) / 1e9;
                // Tells a process that has used no time from one whose counts can't be read; only
                // the latter falls through to the clock ticks.
                any = true;
            }
        }
        closedir(d);
    }
    if (any) return total;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself hold spaces or a ')', so splitting
    // starts after the last one. Skipping ") " makes the next word field 3.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    // i is the field's number in stat: 14 is user time and 15 system time, both in ticks. With 100
    // ticks a second, 20 + 5 ticks give 0.25 s.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The number of write calls the process has made, when the system tells.
long writeCalls(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long value = 0;
    // Each line is a name with its colon and a number, so reading in pairs walks the file; -1
    // means the count was not to be had.
    while (in >> key >> value)
        if (key == "syscw:") return value;
    return -1;
}

void verdict(const char* what, bool pass, const std::string& figure) {
    std::printf("  %-58s %-22s %s\n", what, figure.c_str(), pass ? "ok" : "OVER");
    allPassed = allPassed && pass;
}

// Both numbers are always passed; a format with one conversion ignores the second. They are
// doubles, so counts must be cast and printed with %.0f.
std::string fmt(const char* f, double a, double b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

void idleWait(const std::string& program, int seconds) {
    GameDir dir;
    auto p = start(program, dir);
    p->readUntil(kPrompt);
    if (!p->output().ends_with(kPrompt)) {
        std::printf("  %s did not reach its key prompt\n", program.c_str());
        allPassed = false;
        return;
    }
    // Sampled once the prompt is out, so start-up and drawing the screen are not charged to the
    // wait.
    double before = cpuSeconds(p->pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double used = cpuSeconds(p->pid()) - before;
    p->hangUp();
    p->wait();
    // The limit grows with the wait: 0.05 s for 10 s, 0.3 s for 60 s.
    verdict(("key wait of " + std::to_string(seconds) + " s, CPU used (limit 0.05 s)").c_str(),
            used < 0.05 * seconds / 10.0, fmt("%.4f s", used));
}

void screenWrites() {
    {
        GameDir dir;
        auto zarn = start("zarn", dir);
        zarn->readToEnd();
        int code = zarn->wait().value_or(-1);
        std::size_t bytes = zarn->output().size();
        // The whole output must arrive in one read and not be empty. The exit code is only shown
        // when it isn't 0; it doesn't decide the verdict.
        verdict("zarn banner (bare directory): reads at the caller's end",
                zarn->chunks().size() == 1 && bytes > 0,
                fmt("%.0f read(s), %.0f bytes", static_cast<double>(zarn->chunks().size()),
                    static_cast<double>(bytes)) +
                    (code == 0 ? "" : " (exit " + std::to_string(code) + ")"));
    }
    GameDir dir;
    auto p = start("door_probe", dir);
    p->readUntil(kPrompt);
    // Size, reads and writes up to here are the baseline that is subtracted to get the long
    // screen's own figures.
    const std::size_t first = p->output().size();
    const std::size_t firstReads = p->chunks().size();
    const long writesAtFirst = writeCalls(p->pid());
    verdict("door_probe banner and first screen: reads", firstReads == 1,
            fmt("%.0f read(s), %.0f bytes", static_cast<double>(firstReads),
                static_cast<double>(first)));
    p->send("\r");
    p->readUntil("Name? ");
    const std::size_t second = p->output().size() - first;
    const std::size_t reads = p->chunks().size() - firstReads;
    const long writes = writeCalls(p->pid()) - writesAtFirst;
    // One read per full 4096 bytes plus one for the remainder: 51200 bytes allow 13.
    const std::size_t allowed = second / 4096 + 1;
    verdict(
        "door_probe long screen: reads (one per 4 KiB allowed)", reads <= allowed,
        fmt("%.0f read(s), %.0f bytes", static_cast<double>(reads), static_cast<double>(second)));
    if (writesAtFirst >= 0) {
        // If the second count can't be read, the difference is negative and the cast makes it
        // huge, so the check fails rather than passes.
        verdict("door_probe long screen: write calls made by the program",
                static_cast<std::size_t>(writes) <= allowed,
                fmt("%.0f write(s), %.0f allowed", static_cast<double>(writes),
                    static_cast<double>(allowed)));
    }
    p->hangUp();
    p->wait();
}

void hangUps(const std::string& program, int rounds) {
    struct Way {
        const char* name;
        ChildProcess::Line line;
        int sig;  // 0: close the line
    };
    const Way ways[] = {{"SIGHUP", ChildProcess::Line::Pipes, SIGHUP},
                        {"SIGTERM", ChildProcess::Line::Pipes, SIGTERM},
                        {"pipe closed", ChildProcess::Line::Pipes, 0},
                        {"pseudo-terminal closed", ChildProcess::Line::Terminal, 0}};
    for (const Way& w : ways) {
        std::vector<double> ms;
        for (int i = 0; i < rounds; ++i) {
            GameDir dir;
            auto p = start(program, dir, w.line);
            p->readUntil(kPrompt);
            if (!p->output().ends_with(kPrompt)) break;
            // Pauses run from 5 to 47 ms in steps of 7, so the hang-ups fall at different moments
            // of the key wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * (i % 7)));
            // Taken before the signal or close, so the figure includes the call itself.
            auto at = std::chrono::steady_clock::now();
            w.sig ? p->signal(w.sig) : p->hangUp();
            if (!p->wait(5000)) break;
            ms.push_back(Ms(p->endedAt() - at).count());
        }
        // Every early break leaves the list short, so one failed round fails this way of hanging
        // up, and no median is made from part of the rounds.
        if (ms.size() != static_cast<std::size_t>(rounds)) {
            verdict((program + ", hang-up by " + w.name).c_str(), false, "did not end");
            continue;
        }
        std::sort(ms.begin(), ms.end());
        // The limit applies to the slowest round, not the median. With 20 sorted rounds the median
        // shown is element 10, the upper of the middle two.
        verdict((program + ", " + w.name + " at a key wait: median / max (limit 100 ms)").c_str(),
                ms.back() < 100, fmt("%.1f / %.1f ms", ms[ms.size() / 2], ms.back()));
    }
}

// zarn itself on a universe made by zarninit, for a caller who has not played yet: it waits at
// the alias prompt.
void zarnAtItsFirstPrompt(int seconds, int rounds) {
    const char alias[] = "What alias do you want to use in the game? ";
    // One universe serves all the sessions below; each round must meet the alias prompt again, so
    // a caller who hangs up there must still count as new.
    GameDir dir;
    ChildProcess init({kBin + "/zarninit", dir.path()});
    init.readToEnd(30000);
    // wait gives an empty optional when there is no exit code, which also compares unequal to 0,
    // so a timeout counts as failure.
    if (init.wait(30000) != 0) {
        verdict("zarninit makes a universe", false, "failed");
        return;
    }
    auto zarn = start("zarn", dir);
    zarn->readUntil(alias, 10000);
    if (!zarn->output().ends_with(alias)) {
        verdict("zarn reaches the alias prompt", false, "it did not");
        return;
    }
    verdict("zarn start-up to the alias prompt: reads", zarn->chunks().size() == 1,
            fmt("%.0f read(s), %.0f bytes", static_cast<double>(zarn->chunks().size()),
                static_cast<double>(zarn->output().size())));
    double before = cpuSeconds(zarn->pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double used = cpuSeconds(zarn->pid()) - before;
    verdict(("zarn at the alias prompt for " + std::to_string(seconds) + " s, CPU used").c_str(),
            used < 0.05 * seconds / 10.0, fmt("%.4f s", used));
    // The measured session is ended before the rounds start zarn again in the same directory.
    zarn->hangUp();
    zarn->wait();
    for (int sig : {SIGHUP, 0}) {
        std::vector<double> ms;
        for (int i = 0; i < rounds; ++i) {
            auto p = start("zarn", dir);
            p->readUntil(alias, 10000);
            if (!p->output().ends_with(alias)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * (i % 7)));
            auto at = std::chrono::steady_clock::now();
            sig ? p->signal(sig) : p->hangUp();
            // Stricter than hangUps: the program must end within 5 s and with code 9; any other
            // code stops the rounds and fails the verdict.
            if (p->wait(5000) != 9) break;
            ms.push_back(Ms(p->endedAt() - at).count());
        }
        const char* what = sig ? "zarn, SIGHUP at the alias prompt: median / max"
                               : "zarn, pipe closed at the alias prompt: median / max";
        if (ms.size() != static_cast<std::size_t>(rounds)) {
            verdict(what, false, "did not end with code 9");
            continue;
        }
        std::sort(ms.begin(), ms.end());
        verdict(what, ms.back() < 100, fmt("%.1f / %.1f ms", ms[ms.size() / 2], ms.back()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    // atoi gives 0 for text that is no number, so "abc" as well as "-5" falls back to 10 seconds.
    if (seconds <= 0) seconds = 10;
    std::printf("Door benchmark (%s)\n\n", kBin.c_str());
    std::printf("Idle caller\n");
    idleWait("door_probe", seconds);
    std::printf("\nScreens\n");
    screenWrites();
    std::printf("\nHang-up during a key wait (20 rounds each)\n");
    hangUps("door_probe", 20);
    std::printf("\nzarn (20 rounds of each hang-up)\n");
    zarnAtItsFirstPrompt(seconds, 20);
    std::printf("\n%s\n", allPassed ? "All figures within their limits." : "Some figures OVER.");
    return allPassed ? 0 : 1;
}
