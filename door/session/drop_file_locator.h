// Finding the drop file: the path the BBS names, or the drop file in a directory it names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/platform/platform.h"

namespace vex {

// The drop file among the names of a directory's files: DORINFO1.DEF in any case, else the one
// DORINFO<node>.DEF (node one letter or a number, any case); with no DORINFO file at all,
// DOOR32.SYS in any case. Empty when there is none, or several DORINFO<node>.DEF and no
// DORINFO1.DEF.
std::string pickDropFile(std::vector<std::string> names);

// The path to read the drop file from. An empty argument means the game directory; a directory
// means its drop file; anything else is the drop file's own path. nullopt when a directory
// holds no drop file.
std::optional<std::string> locateDropFile(FileSystem& fs, const std::string& argument);

}  // namespace vex
