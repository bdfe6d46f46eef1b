// Where a bench's ship can move back and forth without meeting forces: the neighbours of a
// sector that hold no fighters and no mines, read from the game's sector file.
#pragma once

#include <string>
#include <vector>

namespace vex::bench {

// The neighbours of the sector in the game directory's SECTORS.DAT that hold no forces; with
// `back`, only those with a warp back to it.
std::vector<int> quietNeighbours(const std::string& game, int sector, bool back);

// The number after the last "Sector: " of a screen (0 when none is shown).
int lastSectorShown(const std::string& screen);

}  // namespace vex::bench
