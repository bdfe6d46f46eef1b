// The nodes of the shared game as the benchmarks play them: a universe of its own, and on each
// node a drop file, the timed game (shared_probe) and its report.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace vex::bench {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

inline const std::string kPrompt = "Command? (?=Help): ";

// A new universe from zarninit in a temporary directory (in `parent`, the system's temporary
// directory unless named), removed again with the object.
class BenchGame {
  public:
    explicit BenchGame(const std::string& parent = "");
    ~BenchGame();
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;
    bool made() const { return made_; }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    bool made_ = false;
};

// What shared_probe reports at the end of a session: the longest wait for the files and the
// longest time they were held for one command or answer (microseconds), and how many times
// they were let go.
struct ProbeReport {
    long long longestWait = 0;
    long long longestHold = 0;
    long long releases = 0;
};

struct BenchNode {
    std::string dir;
    std::unique_ptr<test::ChildProcess> door;

    // `journal`: whether the door writes through its journal (the game's way) or straight to the
    // files (a measure of what the journal costs).
    BenchNode(const std::string& game, int number, bool journal = true);
    // Answers the new player's questions until the command prompt.
    bool logIn(int number);
    // Quits, hangs up and waits for the end.
    void leave();
    ProbeReport report() const;
};

// Reads until the output after `from` holds the marker; false when the door ended or stalled.
bool readPast(test::ChildProcess& p, std::size_t from, const std::string& marker,
              int timeoutMs = 10000);

// The median time, in milliseconds, that a file in the directory takes to sync a record just
// written: about what a command that writes waits for the journal before its screen follows.
double syncMilliseconds(const std::string& dir);

// The figures of a sorted set of samples.
double percentile(const std::vector<double>& sorted, int percent);

}  // namespace vex::bench
