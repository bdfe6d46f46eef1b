// The invariants of a game directory that no run of the game may break, whatever befalls it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/platform/platform.h"

namespace vex::test {

// The bytes of the four record files and the log; nullopt for a file that is not there.
struct GameFiles {
    std::optional<std::string> players, sectors, planets, ports, log;

    static GameFiles read(FileSystem& fs);
    static GameFiles read(const std::string& directory);
};

// What a run broke, comparing the files after it with those before it; empty when nothing was:
// - each record file is a whole number of records (unless it was cut short before the run) and
//   did not shrink (records are never removed) nor vanish;
// - sectors 1-200 keep their warps;
// - every planet and port named by a sector lies in that sector, every owner field of a
//   sector, planet or port holds 0-200, and every ship is in a sector 0-200 or where the
//   new-player template puts new ships (breaches that the files already had before are not
//   counted again);
// - no player record is duplicated or lost: the real names before are all there after, as often
//   as before, and a name new after the run is there once. A name may go only where the game
//   was full and a new player took over its destroyed ship's record;
// - the log only grew: the log before is the start of the log after.
std::vector<std::string> invariantBreaches(const GameFiles& before, const GameFiles& after);

// The breaches, one per line (empty when there are none), for a test's failure message.
std::string describeBreaches(const std::vector<std::string>& breaches);

}  // namespace vex::test
