// Whether a game directory holds a universe that doors can play.
#pragma once

#include <optional>
#include <string>

namespace vex::host {

// What keeps the directory from being played: one of the four record files that zarninit makes
// is missing, is not a regular file, or holds no whole record ("SECTORS.DAT is missing").
// nullopt when all four are there.
std::optional<std::string> universeProblem(const std::string& gameDirectory);

}  // namespace vex::host
