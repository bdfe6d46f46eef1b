// How many callers may play at once and which node each one plays on: the one place that
// decides it (one game at a time today).
#pragma once

#include <vector>

namespace vex::host {

class GameSlots {
  public:
    explicit GameSlots(int count = 1) : taken_(static_cast<std::size_t>(count), false) {}
    int count() const { return static_cast<int>(taken_.size()); }
    bool available() const;
    // Claims the lowest free node, numbered from 1; 0 when every node is taken.
    int claim();
    void release(int node);

  private:
    std::vector<bool> taken_;
};

}  // namespace vex::host
