// zarninit: makes a new universe in the current directory.
#include <iostream>
#include <string_view>
#include <vector>

#include "common/game_lock.h"
#include "common/standard_descriptors.h"
#include "init/command_line.h"
#include "init/generator.h"
#include "init/held_signals.h"
#include "init/random_source.h"
#include "init/record_output.h"

int main(int argc, char** argv) {
    vex::fillStandardDescriptors();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    switch (vex::initCommand(arguments)) {
        case vex::InitCommand::Help:
            std::cout << vex::kInitUsage;
            return std::cout.flush() ? 0 : 1;
        case vex::InitCommand::Wrong:
            std::cerr << vex::kInitUsage;
            return 2;
        case vex::InitCommand::Generate:
            break;
    }
    // A signal, or a console that did not take every heading (closed by its reader), before
    // the new universe is in place leaves the old game; once the files are being put in place,
    // a signal waits until they all are.
    vex::HeldSignals held;
    if (!vex::claimGameDirectory(std::cerr)) return 1;
    vex::MixingRandom random = vex::MixingRandom::fromClock(vex::wallClockNanos);
    try {
        auto mayReplace = [&held] { return !held.pending() && std::cout.good(); };
        if (!vex::generateUniverse(".", random, std::cout, mayReplace)) {
            std::cerr << "zarninit: stopped before the new universe was in place; the game is as "
                         "it was\n";
            return 1;
        }
    } catch (const vex::FileError& e) {
        std::cerr << "zarninit: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
