// Putting the picture where the sysop asked for it, whole or not at all.
#pragma once

#include <stdexcept>
#include <string>

namespace vex {

// The picture could not be written; the message names the file and the reason.
class PictureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes bytes to a new file beside path and renames it into place when it is whole, so that a
// viewer of path finds the old picture or the new one, never a part.
void writePicture(const std::string& path, const std::string& bytes);

}  // namespace vex
