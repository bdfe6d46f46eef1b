// A new universe written beside the game it replaces and put in its place only once it is whole,
// the replaced game kept in a folder of the game directory.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "init/record_output.h"

namespace vex {

// The folder of the game directory that holds the game the generator last replaced.
inline constexpr char kKeptGameFolder[] = "ZARNINIT.OLD";

class NewUniverse {
  public:
    // Finishes a replacement that an earlier run left under way in dir, then creates the four
    // record files empty under their new names (common/universe_replacement.h). Throws
    // FileError, with nothing of the game touched, when that replacement cannot be finished, a
    // file of the game (or the folder that keeps the old one) is something that cannot be
    // replaced, or a new file cannot be made.
    explicit NewUniverse(std::string dir);
    // Removes the new files unless they have taken their places.
    ~NewUniverse();
    NewUniverse(const NewUniverse&) = delete;
    NewUniverse& operator=(const NewUniverse&) = delete;

    RecordOutput& players() { return *files_[0]; }
    RecordOutput& sectors() { return *files_[1]; }
    RecordOutput& planets() { return *files_[2]; }
    RecordOutput& ports() { return *files_[3]; }

    // Closes the new files, on the disk. Throws FileError.
    void finish();
    // Keeps the game's files as they are in kKeptGameFolder, in place of the game kept there
    // before (when there is a game to keep), then puts the new files in place of the old ones
    // (replaceRecordFiles: the old journal and the log go too). Throws FileError; until the
    // replacement's marker is made nothing of the game has changed, after it the new files are
    // left for the next session or zarninit to finish with.
    void replaceGame();

  private:
    void keepOldGame();

    std::string dir_;
    std::array<std::unique_ptr<RecordOutput>, 4> files_;
    bool placed_ = false;
};

}  // namespace vex
