// zarninit: makes a new universe in the current directory.
#include <iostream>

#include "common/game_lock.h"
#include "init/generator.h"
#include "init/random_source.h"
#include "init/record_output.h"

int main() {
    if (!vex::claimGameDirectory(std::cerr)) return 1;
    vex::MixingRandom random = vex::MixingRandom::fromClock(vex::wallClockNanos);
    try {
        vex::generateUniverse(".", random, std::cout);
    } catch (const vex::FileError& e) {
        std::cerr << "zarninit: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
