// zarnchek: lists the sectors that cannot be reached from Earth's sector.
#include <unistd.h>

#include <iostream>

#include "check/sector_file.h"
#include "check/warp_check.h"
#include "common/file_names.h"

int main() {
    vex::LoadedSectors loaded;
    try {
        loaded = vex::loadSectors(vex::kSectorFile, vex::kSectorFile);
    } catch (const vex::SectorFileError& e) {
        std::cerr << "zarnchek: " << e.what() << "\n";
        return 1;
    }
    if (isatty(STDOUT_FILENO)) std::cout << "\x1b[H\x1b[2J" << std::flush;
    if (loaded.missing > 0)
        std::cerr << "zarnchek: " << vex::shortFileWarning(vex::kSectorFile, loaded.missing)
                  << "\n";
    std::cout << vex::warpReport(loaded.sectors) << std::flush;
    return std::cout ? 0 : 1;
}
