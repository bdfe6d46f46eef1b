// The daily flag files PLYRnnn.X: empty files whose names say a player holds a status today.
#include "door/data/daily_flags.h"

#include <cctype>

namespace vex {
namespace {

std::string upperCase(std::string s) {
    // toupper is undefined for negative values, so a char above 127 has to pass through unsigned
    // char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Player 7 gives PLYR007. and player 1234 gives PLYR1234. with the digits padded, never cut. The
// closing dot keeps player 100 from matching the files of player 1000.
std::string playerPrefix(uint16_t player) {
    std::string digits = std::to_string(player);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "PLYR" + digits + ".";
}

uint8_t flagBit(char c) {
    switch (c) {
        case 'C':
            return kFlagCloak;
        case 'B':
            return kFlagBribe;
        case 'P':
            return kFlagProtection;
        case '!':
            return kFlagTestMode;
        default:
            return 0;
    }
}

}  // namespace

std::string flagFileName(uint16_t player, char flag) {
    return playerPrefix(player) + flag;
}

uint8_t flagsOf(FileSystem& fs, uint16_t player) {
    const std::string prefix = playerPrefix(player);
    uint8_t mask = 0;
    for (const std::string& name : fs.list()) {
        std::string upper = upperCase(name);
        // A name must be longer than the prefix, or there would be no letter to read after it.
        // Only the first letter of the extension counts, and one that flagBit does not know adds
        // nothing.
        if (upper.size() <= prefix.size() || upper.compare(0, prefix.size(), prefix) != 0) continue;
        mask |= flagBit(upper[prefix.size()]);
    }
    return mask;
}

bool createFlagFile(FileSystem& fs, uint16_t player, char flag) {
    auto h = fs.create(flagFileName(player, flag));
    if (!h) return false;
    fs.close(*h);
    return true;
}

// Only the first four letters are compared, in either case. clearAllFlags removes whatever passes,
// so no other file may have a name that begins with PLYR.
bool isFlagFileName(std::string_view name) {
    return upperCase(std::string(name)).rfind("PLYR", 0) == 0;
}

void clearAllFlags(FileSystem& fs) {
    for (const std::string& name : fs.list()) {
        if (isFlagFileName(name)) fs.remove(name);
    }
}

}  // namespace vex
