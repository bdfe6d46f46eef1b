// What the universe generator prints on its console, heading by heading, on a run that succeeds.
#pragma once

namespace vex::test {

inline constexpr char kHeadings[] =
    "*** Placing the planets\n\n"
    "*** Creating player data file\n\n"
    "*** Generating warp paths\n\n"
    "*** Adding worm holes\n\n"
    "*** Writing sector file\n\n"
    "*** Creating planet file\n\n"
    "*** Creating port file\n\n"
    "*** Game initialized\n\n";

}  // namespace vex::test
