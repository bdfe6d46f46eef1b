// The generator's source of uniform fractions, and the sector and spread draws made from them.
#pragma once

#include <cstdint>
#include <functional>

namespace vex {

// A uniform generator of fractions 0 <= r < 1 that can take in the clock between draws.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual double fraction() = 0;
    // Mixes the clock into the current state; never restarts from a state of the clock alone.
    virtual void reseed() = 0;
};

// A 64-bit mixing generator. The clock is read for every re-seed; the program seeds it from the
// clock as well, tests give fixed seeds and clocks.
class MixingRandom final : public RandomSource {
  public:
    using Clock = std::function<uint64_t()>;

    MixingRandom(uint64_t seed, Clock clock);
    // Seeded from the clock's current reading.
    static MixingRandom fromClock(Clock clock);

    double fraction() override;
    void reseed() override;

  private:
    uint64_t state_;
    Clock clock_;
};

// The wall clock in nanoseconds, the program's clock for seeding and re-seeding.
uint64_t wallClockNanos();

// A random sector: 1 to 199 (sector 200 is never drawn).
uint16_t randomSector(RandomSource& random);

// floor(r1 * width) - floor(r2 * width): from -(width - 1) to width - 1, most often 0.
int spread(RandomSource& random, int width);

// floor(r * n): 0 to n - 1.
int randomBelow(RandomSource& random, int n);

}  // namespace vex
