// Callers on the nodes of a BBS playing one game at once, as a BBS whose door command carries
// --shared runs them: each node has a directory of its own for its drop file, and its door is the
// built zarn, started in the game directory with that directory as its argument.
#pragma once

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/fake_platform.h"

namespace vex::test {

// What one node's caller types, piece by piece.
using Script = std::vector<std::string>;

class BbsNodes {
  public:
    explicit BbsNodes(std::string gameDirectory) : game_(std::move(gameDirectory)) {}

    // Starts the door for the caller "first last" on a node of its own, with `more` options.
    ChildProcess& call(const std::string& first, const std::string& last, bool shared = true,
                       const std::vector<std::string>& more = {});
    ChildProcess& node(std::size_t i) { return *nodes_.at(i); }
    std::size_t size() const { return nodes_.size(); }

    // Types the scripts, the i-th on node i: one piece at a time, on a node chosen at random among
    // those with pieces left, with random pauses of up to maxPauseMs between pieces; each line is
    // hung up after its last piece. Then waits as waitAll does.
    std::vector<std::optional<int>> play(const std::vector<Script>& scripts, std::mt19937& random,
                                         int maxPauseMs = 2, int timeoutMs = 60000);
    // Waits up to timeoutMs for every door to end, reading their output meanwhile; their exit
    // codes, nullopt for one still running.
    std::vector<std::optional<int>> waitAll(int timeoutMs = 60000);
    // Reads the output of every node for the time (so that no door waits on a full pipe).
    void pause(std::chrono::microseconds time);
    // Kills the node's door (SIGKILL) once the moment has come, while playing or waiting.
    void killAt(std::size_t node, std::chrono::steady_clock::time_point when) {
        kill_ = {node, when};
    }

  private:
    std::string game_;
    std::vector<std::unique_ptr<TempDir>> dirs_;
    std::vector<std::unique_ptr<ChildProcess>> nodes_;
    std::optional<std::pair<std::size_t, std::chrono::steady_clock::time_point>> kill_;
};

}  // namespace vex::test
