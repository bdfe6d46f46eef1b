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

// The name a new record file has until it takes its place.
std::string newFileName(const std::string& name);

class NewUniverse {
  public:
    // Creates the four record files empty under their new names in dir. Throws FileError, with
    // nothing of the game touched, when a file of the game (or the folder that keeps the old
    // one) is something that cannot be replaced, or a new file cannot be made.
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
    // before (when there is a game to keep), then renames the new files over the old ones and
    // removes the log. Throws FileError; until the first rename nothing of the game has changed.
    void replaceGame();

  private:
    void keepOldGame();

    std::string dir_;
    std::array<std::unique_ptr<RecordOutput>, 4> files_;
    bool placed_ = false;
};

}  // namespace vex
