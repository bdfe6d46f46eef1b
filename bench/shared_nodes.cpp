// The nodes of the shared game as the benchmarks play them: a universe of its own, and on each
// node a drop file, the timed game (shared_probe) and its report.
#include "bench/shared_nodes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vex::bench {
namespace {

const std::string kBin = VEX_BIN_DIR;

}  // namespace

BenchGame::BenchGame(const std::string& parent) {
    const std::filesystem::path in =
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string tmpl = (in / "vexshared-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in tmpl itself. On failure the current directory
    // stands in, and the destructor knows it by "." and leaves it alone.
    dir_ = mkdtemp(tmpl.data()) ? tmpl : ".";
    test::ChildProcess init({.program = kBin + "/zarninit", .directory = dir_});
    init.readToEnd(30000);
    made_ = init.wait(30000) == 0;
}

BenchGame::~BenchGame() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (dir_ != ".") std::filesystem::remove_all(dir_, ec);
}

BenchNode::BenchNode(const std::string& game, int number, bool journal) {
    dir = game + "/node" + std::to_string(number);
    std::filesystem::create_directory(dir);
    // The stream is a temporary, closed at the end of this statement, so the drop file is complete
    // before the door starts.
    std::ofstream(dir + "/DORINFO1.DEF", std::ios::binary)
        << "BENCH BBS\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nNode\r\nCaller"
        << number << "\r\nTOWN\r\n1\r\n100\r\n30\r\n";
    std::vector<std::string> arguments = {dir + "/report", "--shared", dir};
    // Goes in after --shared, which keeps the directory as the last argument.
    if (!journal) arguments.insert(arguments.begin() + 2, "--no-journal");
    door = std::make_unique<test::ChildProcess>(test::ChildProcess::Options{
        .program = kBin + "/shared_probe", .directory = game, .arguments = arguments});
}

bool BenchNode::logIn(int number) {
    const struct {
        const char* ask;
        std::string answer;
    } steps[] = {{"use in the game? ", "Node" + std::to_string(number) + "\r"},
                 {"<-- Use this? ", "Y"},
                 {"continue: ", "\r"},
                 {"10 credits? ", "N"}};
    // Output before this point is already answered. After a reply at 500 bytes nothing more is
    // sent until byte 501 arrives, so one question never gets two answers.
    std::size_t from = 0;
    for (;;) {
        door->readSome(100);
        const std::string& out = door->output();
        if (out.find(kPrompt, from) != std::string::npos) return true;
        if (door->wait(0)) return false;
        for (const auto& s : steps) {
            // A question counts only once its text ends the output; the steps may come in whatever
            // order the door asks them.
            if (out.size() > from && out.ends_with(s.ask)) {
                from = out.size();
                door->send(s.answer);
            }
        }
    }
}

void BenchNode::leave() {
    door->send("QY");
    door->hangUp();
    door->readToEnd(10000);
    door->wait(5000);
}

// Call after leave(), since the door reports at the end of its session. A missing report leaves
// the figures at zero.
ProbeReport BenchNode::report() const {
    std::ifstream in(dir + "/report");
    ProbeReport r;
    in >> r.longestWait >> r.longestHold >> r.releases;
    return r;
}

// Take `from` before sending the key, so that an earlier prompt still in the output is not
// mistaken for the answer.
bool readPast(test::ChildProcess& p, std::size_t from, const std::string& marker, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (p.output().find(marker, from) == std::string::npos) {
        if (Clock::now() > deadline || p.wait(0)) return false;
        p.readSome(50);
    }
    return true;
}

double syncMilliseconds(const std::string& dir) {
    const std::string name = dir + "/sync-probe";
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return 0;
    std::vector<double> ms;
    const char record[92] = {};
    // Each record goes behind the last (offsets 0, 92, 184 and so on), and the clock starts after
    // the write, so only the sync is timed. With all 21 samples the median is index 21 * 50 / 100
    // = 10, the middle one.
    for (int i = 0; i < 21; ++i) {
        if (::pwrite(fd, record, sizeof record, i * static_cast<off_t>(sizeof record)) < 0) break;
        const auto at = Clock::now();
        ::fsync(fd);
        ms.push_back(Ms(Clock::now() - at).count());
    }
    ::close(fd);
    ::unlink(name.c_str());
    std::sort(ms.begin(), ms.end());
    return percentile(ms, 50);
}

double percentile(const std::vector<double>& sorted, int percent) {
    if (sorted.empty()) return 0;
    // Needs ascending order. For 300 samples the 99th percentile is index 297; for 100 it is index
    // 99, the maximum. The min keeps 100 percent inside the vector.
    return sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)];
}

}  // namespace vex::bench
