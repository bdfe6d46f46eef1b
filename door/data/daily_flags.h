// The daily flag files PLYRnnn.X: empty files whose names say a player holds a status today.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/platform/platform.h"

namespace vex {

inline constexpr uint8_t kFlagCloak = 1;       // C
inline constexpr uint8_t kFlagBribe = 2;       // B
inline constexpr uint8_t kFlagProtection = 4;  // P
inline constexpr uint8_t kFlagTestMode = 8;    // !

// "PLYR007.P" for player 7 and flag P.
std::string flagFileName(uint16_t player, char flag);
// Whether the name is one of a daily flag file (PLYR..., in any case), as clearAllFlags takes it.
bool isFlagFileName(std::string_view name);

// The bit mask of the player's flags. File names are matched without regard to case, since the
// operator may make a flag file by hand; only regular files count, so a directory, device or FIFO
// of such a name sets no flag.
uint8_t flagsOf(FileSystem& fs, uint16_t player);

// Creates (or makes again) the player's flag file; false when it cannot be created, which is also
// when something that is not a regular file has its name (it is left as it is, never waited on).
bool createFlagFile(FileSystem& fs, uint16_t player, char flag);

// Deletes every daily flag file of every player; failures are passed over.
void clearAllFlags(FileSystem& fs);

}  // namespace vex
