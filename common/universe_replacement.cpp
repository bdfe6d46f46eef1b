// How a new universe takes the place of the game's four record files all at once.
#include "common/universe_replacement.h"

#include <sys/stat.h>

#include <array>

#include "common/file_names.h"

namespace vex {
namespace {

constexpr std::array<const char*, 4> kRecordFiles = {kPlayerFile, kSectorFile, kPlanetFile,
                                                     kPortFile};

std::string inDir(const std::string& dir, std::string_view name) {
    return dir.empty() ? std::string(name) : dir + "/" + std::string(name);
}

bool regularFileAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string newFileName(std::string_view name) {
    return std::string(name) + ".NEW";
}

bool replaceRecordFiles(ReplacementChanges& changes) {
    // The new files' names before the marker that tells of them.
    if (!changes.syncDirectory() || !changes.makeMarker() || !changes.syncDirectory()) return false;
    return finishReplacement(changes);
}

bool finishReplacement(NameChanges& changes) {
    if (!changes.exists(kReplacementMarker)) return true;
    // The old universe's journal goes before any file of the new one comes: it is never to be
    // rolled back onto another universe.
    if (!changes.remove(kJournalFile)) return false;
    for (const char* name : kRecordFiles) {
        const std::string fresh = newFileName(name);
        if (changes.exists(fresh) && !changes.rename(fresh, name)) return false;
    }
    // The marker goes only once all the rest is on the disk.
    return changes.remove(kLogFile) && changes.syncDirectory() &&
           changes.remove(kReplacementMarker) && changes.syncDirectory();
}

bool replacementUnderWay(const std::string& dir) {
    return regularFileAt(inDir(dir, kReplacementMarker));
}

std::string settledFile(const std::string& dir, std::string_view name) {
    if (replacementUnderWay(dir)) {
        std::string fresh = inDir(dir, newFileName(name));
        if (regularFileAt(fresh)) return fresh;
    }
    return inDir(dir, name);
}

}  // namespace vex
