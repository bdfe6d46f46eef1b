// The steps of putting a new universe in place (common/universe_replacement.h) done on the game
// directory through the platform's file system.
#pragma once

#include "common/universe_replacement.h"
#include "door/platform/platform.h"

namespace vex {

class DirectoryChanges : public ReplacementChanges {
  public:
    explicit DirectoryChanges(FileSystem& files) : files_(files) {}

    bool exists(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool remove(const std::string& name) override;
    bool syncDirectory() override { return files_.syncDirectory(); }
    bool makeMarker() override;

  private:
    FileSystem& files_;
};

// Finishes the replacement that an interrupted zarninit left under way in the game directory,
// if there is one: a session does so, with the game to itself, before it opens a record file.
// False when a step fails; the record files are then not to be read.
bool finishReplacement(FileSystem& files);

}  // namespace vex
