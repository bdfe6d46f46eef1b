// The steps of putting a new universe in place done on the game directory through the platform's
// file system.
#include "door/data/directory_changes.h"

#include <span>

#include "common/file_names.h"

namespace vex {

bool DirectoryChanges::exists(const std::string& name) {
    auto h = files_.open(name, false);
    if (!h) return false;
    files_.close(*h);
    return true;
}

bool DirectoryChanges::rename(const std::string& from, const std::string& to) {
    return files_.rename(from, to);
}

bool DirectoryChanges::remove(const std::string& name) {
    return files_.remove(name) || !exists(name);
}

// Its name is what counts: the text is for a sysop's eyes, and is not synced.
bool DirectoryChanges::makeMarker() {
    auto h = files_.create(kReplacementMarker);
    if (!h) return false;
    const std::string_view text = kReplacementMarkerText;
    files_.write(*h, 0, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    files_.close(*h);
    return true;
}

bool finishReplacement(FileSystem& files) {
    DirectoryChanges changes(files);
    return finishReplacement(changes);
}

}  // namespace vex
