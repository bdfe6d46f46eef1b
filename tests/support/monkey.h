// A random caller for random play: one of a handful of names, and bursts of random keys.
#pragma once

#include <random>
#include <string>
#include <string_view>

namespace vex::test {

class Monkey {
  public:
    explicit Monkey(unsigned seed) : random_(seed) {}

    // A burst of keys: mostly commands and answers, with numbers, letters, Enter, backspace,
    // control bytes and long lines among them.
    std::string keys();
    // "First Last", one of six.
    std::string caller();
    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  private:
    char pick(std::string_view from) { return from[below(static_cast<int>(from.size()))]; }
    std::mt19937 random_;
};

}  // namespace vex::test
