// A new universe written beside the game it replaces and put in its place only once it is whole,
// the replaced game kept in a folder of the game directory.
#include "init/new_universe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_names.h"
#include "common/universe_replacement.h"
#include "door/data/directory_changes.h"
#include "door/platform/platform_posix.h"

namespace vex {
namespace {

constexpr std::array<const char*, 4> kRecordFiles = {kPlayerFile, kSectorFile, kPlanetFile,
                                                     kPortFile};
// The game's journal is kept with it: the old game and what a roll-back would give it back.
constexpr std::array<const char*, 6> kGameFiles = {kPlayerFile, kSectorFile, kPlanetFile,
                                                   kPortFile,   kLogFile,    kJournalFile};

[[noreturn]] void fail(const std::string& what, int error) {
    throw FileError("cannot " + what + ": " + std::strerror(error));
}

std::string join(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

// What lies at path without following a link; false when nothing does.
bool entryAt(const std::string& path, struct stat& st) {
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno != ENOENT) fail("look at " + path.substr(path.rfind('/') + 1), errno);
    return false;
}

void syncDirectory(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

NewUniverse::NewUniverse(std::string dir) : dir_(std::move(dir)) {
    // A universe that an earlier run left being put in place is the game: it is finished before
    // anything of this run is written, and this run replaces it.
    PosixFileSystem files(dir_);
    if (!finishReplacement(files))
        fail("finish putting in place the new universe of an earlier zarninit", errno);
    struct stat st {};
    for (const char* name : kGameFiles) {
        if (entryAt(join(dir_, name), st) && S_ISDIR(st.st_mode))
            fail(std::string("replace ") + name, EISDIR);
    }
    if (entryAt(join(dir_, kKeptGameFolder), st) && !S_ISDIR(st.st_mode))
        fail(std::string("keep the old game in ") + kKeptGameFolder, ENOTDIR);
    try {
        for (std::size_t i = 0; i < kRecordFiles.size(); ++i)
            files_[i] = std::make_unique<RecordOutput>(dir_, newFileName(kRecordFiles[i]));
    } catch (const FileError&) {
        for (std::size_t i = 0; i < kRecordFiles.size() && files_[i]; ++i)
            ::unlink(join(dir_, newFileName(kRecordFiles[i])).c_str());
        throw;
    }
}

NewUniverse::~NewUniverse() {
    if (placed_) return;
    for (const char* name : kRecordFiles) ::unlink(join(dir_, newFileName(name)).c_str());
}

void NewUniverse::finish() {
    for (auto& file : files_) file->close();
}

// Hard links: the kept files are the old ones themselves, with their owners and modes, and
// keeping them costs no room. A game file that is a symbolic link is kept as that link.
void NewUniverse::keepOldGame() {
    struct stat st {};
    bool any = false;
    for (const char* name : kGameFiles) any = any || entryAt(join(dir_, name), st);
    if (!any) return;
    const std::string folder = join(dir_, kKeptGameFolder);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        fail(std::string("make ") + kKeptGameFolder, errno);
    for (const char* name : kGameFiles) deleteFile(folder, name);
    for (const char* name : kGameFiles) {
        if (!entryAt(join(dir_, name), st) || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            continue;
        if (::link(join(dir_, name).c_str(), join(folder, name).c_str()) != 0)
            fail(std::string("keep ") + name + " in " + kKeptGameFolder, errno);
    }
    syncDirectory(folder);
}

void NewUniverse::replaceGame() {
    keepOldGame();
    PosixFileSystem files(dir_);
    DirectoryChanges changes(files);
    if (replaceRecordFiles(changes)) {
        placed_ = true;
        return;
    }
    const int error = errno;
    // Once the marker is there the new universe is the game's, and its files stay for whoever
    // finishes the job.
    placed_ = changes.exists(kReplacementMarker);
    if (placed_)
        fail("finish putting the new universe in place (the next session or zarninit will)", error);
    fail("put the new universe in place", error);
}

}  // namespace vex
