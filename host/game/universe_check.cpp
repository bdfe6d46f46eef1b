// Whether a game directory holds a universe that doors can play.
#include "host/game/universe_check.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/file_names.h"
#include "common/records.h"
#include "common/universe_replacement.h"

namespace vex::host {

std::optional<std::string> universeProblem(const std::string& gameDirectory) {
    const std::array<std::pair<const char*, std::size_t>, 4> files = {{
        {kPlayerFile, PlayerRecord::kSize},
        {kSectorFile, SectorRecord::kSize},
        {kPlanetFile, PlanetRecord::kSize},
        {kPortFile, PortRecord::kSize},
    }};
    for (const auto& [name, recordSize] : files) {
        struct stat st {};
        const std::string file = name;
        // A new universe that zarninit was stopped while putting in place is the one the first
        // door finishes and plays.
        if (::stat(settledFile(gameDirectory, file).c_str(), &st) != 0)
            return file +
                   (errno == ENOENT ? " is missing" : ": " + std::string(std::strerror(errno)));
        if (!S_ISREG(st.st_mode)) return file + " is not a regular file";
        if (st.st_size == 0) return file + " is empty";
        if (static_cast<std::size_t>(st.st_size) < recordSize) return file + " holds no record";
    }
    return std::nullopt;
}

}  // namespace vex::host
