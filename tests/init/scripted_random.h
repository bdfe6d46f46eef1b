// A random source that hands out fractions from a script and counts the re-seeds asked of it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "init/random_source.h"

namespace vex::test {

class ScriptedRandom final : public RandomSource {
  public:
    // With cycle set, the script starts over when it runs out; else running out fails the test.
    explicit ScriptedRandom(std::vector<double> script, bool cycle = false)
        : script_(std::move(script)), cycle_(cycle) {}

    double fraction() override {
        if (next_ == script_.size()) {
            // Thrown, so that a retry loop that keeps drawing ends with the test.
            if (!cycle_) throw std::runtime_error("random script ran out");
            next_ = 0;
        }
        ++draws;
        return script_[next_++];
    }
    void reseed() override { ++reseeds; }

    int draws = 0;
    int reseeds = 0;

  private:
    std::vector<double> script_;
    bool cycle_;
    std::size_t next_ = 0;
};

// The fraction that randomSector turns into sector s (1 to 199).
inline double sectorDraw(int s) {
    return (s - 1 + 0.5) / 199.0;
}

}  // namespace vex::test
