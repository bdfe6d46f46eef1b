// The generator's source of uniform fractions, and the sector and spread draws made from them.
#include "init/random_source.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace vex {
namespace {

// The finaliser of SplitMix64: a bijection on 64-bit words that spreads every input bit.
uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;

}  // namespace

MixingRandom::MixingRandom(uint64_t seed, Clock clock)
    : state_(mix(seed)), clock_(std::move(clock)) {}

MixingRandom MixingRandom::fromClock(Clock clock) {
    uint64_t seed = clock();
    return MixingRandom(seed, std::move(clock));
}

double MixingRandom::fraction() {
    state_ += kGoldenGamma;
    // 32 bits of fraction: r * n is exact for every n the generator uses, so floor(r * n) < n.
    return static_cast<double>(mix(state_) >> 32) * 0x1.0p-32;
}

void MixingRandom::reseed() {
    state_ = mix(state_ ^ mix(clock_() + kGoldenGamma));
}

uint64_t wallClockNanos() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
}

int randomBelow(RandomSource& random, int n) {
    return static_cast<int>(std::floor(random.fraction() * n));
}

uint16_t randomSector(RandomSource& random) {
    return static_cast<uint16_t>(randomBelow(random, 199) + 1);
}

int spread(RandomSource& random, int width) {
    int first = randomBelow(random, width);
    return first - randomBelow(random, width);
}

}  // namespace vex
