// How many callers may play at once, which node each one plays on and whose ship is on it, and
// the line of callers who have logged in and wait for a node: the one place that decides it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vex::host {

class GameSlots {
  public:
    // count nodes; at most lineLimit callers wait in line.
    explicit GameSlots(int count = 1, std::size_t lineLimit = 8)
        : players_(static_cast<std::size_t>(count)), lineLimit_(lineLimit) {}
    int count() const { return static_cast<int>(players_.size()); }

    // Claims the lowest free node for caller who, numbered from 1, when one is free and nobody
    // waits in line before who; who leaves the line then, and the node plays account's ship
    // until it is released. 0 when who has to wait.
    int claim(std::uint64_t who, const std::string& account);
    void release(int node);
    // Whether a node plays account's ship (names compared as the game compares them).
    bool inPlay(std::string_view account) const;

    enum class Join { Joined, Full, AccountWaits };
    // Puts who, logged in to account, at the end of the line (if not in it yet): one place per
    // account, however many connections it has.
    Join join(std::uint64_t who, const std::string& account);
    void leave(std::uint64_t who);
    // who's place in line, counted from 1; 0 when who is not in line.
    std::size_t place(std::uint64_t who) const;
    // The callers in line, first to last.
    std::vector<std::uint64_t> line() const;

  private:
    struct Place {
        std::uint64_t who;
        std::string account;
    };
    std::vector<std::string> players_;  // the account on each node; empty: the node is free
    std::deque<Place> line_;
    std::size_t lineLimit_;
};

}  // namespace vex::host
