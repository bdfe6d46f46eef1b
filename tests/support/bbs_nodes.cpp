// Callers on the nodes of a BBS playing one game at once.
#include "tests/support/bbs_nodes.h"

#include <signal.h>

#include <thread>

#include "common/file_names.h"

namespace vex::test {

// The drop file is written before the program starts, and its directory is passed as the last
// argument, after any options. The returned reference stays good across later calls, because
// growing nodes_ moves the pointers and not the processes.
ChildProcess& BbsNodes::call(const std::string& first, const std::string& last, bool shared,
                             const std::vector<std::string>& more) {
    dirs_.push_back(std::make_unique<TempDir>());
    dirs_.back()->write(kDropFile, dropFileText(first, last, 1, 1, 30));
    ChildProcess::Options o{.program = std::string(VEX_BIN_DIR) + "/zarn", .directory = game_};
    if (shared) o.arguments.push_back("--shared");
    o.arguments.insert(o.arguments.end(), more.begin(), more.end());
    o.arguments.push_back(dirs_.back()->path());
    nodes_.push_back(std::make_unique<ChildProcess>(o));
    return *nodes_.back();
}

// Reads at least once, even for a time of zero. A planned kill is looked at only in this loop, so
// it comes at the first round after its moment.
void BbsNodes::pause(std::chrono::microseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    do {
        if (kill_ && std::chrono::steady_clock::now() >= kill_->second) {
            node(kill_->first).signal(SIGKILL);
            kill_.reset();
        }
        for (auto& n : nodes_) n->readSome();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (std::chrono::steady_clock::now() < until);
}

// Needs a node for each script, as node(i) throws past the end. `next` holds each script's next
// piece, `left` the nodes still typing.
std::vector<std::optional<int>> BbsNodes::play(const std::vector<Script>& scripts,
                                               std::mt19937& random, int maxPauseMs,
                                               int timeoutMs) {
    std::vector<std::size_t> next(scripts.size(), 0);
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].empty()) {
            node(i).hangUp();
        } else {
            left.push_back(i);
        }
    }
    std::uniform_int_distribution<int> pauseUs(0, maxPauseMs * 1000);
    while (!left.empty()) {
        const std::size_t pick =
            std::uniform_int_distribution<std::size_t>(0, left.size() - 1)(random);
        const std::size_t i = left[pick];
        node(i).send(scripts[i][next[i]++]);
        if (next[i] == scripts[i].size()) {
            node(i).hangUp();
            // Erases by position in `left`, not by node number: with {0, 2, 3} and pick 1, node 2
            // goes and {0, 3} stay.
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        pause(std::chrono::microseconds(pauseUs(random)));
    }
    return waitAll(timeoutMs);
}

std::vector<std::optional<int>> BbsNodes::waitAll(int timeoutMs) {
    std::vector<std::optional<int>> codes(nodes_.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool all = true;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            if (!codes[i]) codes[i] = nodes_[i]->wait(0);
            all = all && codes[i].has_value();
        }
        if (all || std::chrono::steady_clock::now() >= deadline) break;
        // Pausing here rather than sleeping keeps the pipes drained and lets a planned kill
        // happen.
        pause(std::chrono::milliseconds(1));
    }
    // Takes what ended doors left in their pipes; with no time given, a door still running is not
    // waited for.
    for (auto& n : nodes_) n->readToEnd(0);
    return codes;
}

}  // namespace vex::test
