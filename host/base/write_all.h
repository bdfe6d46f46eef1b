// Writing a whole buffer to a descriptor, through short writes and interruptions.
#pragma once

#include <string_view>

namespace vex::host {

// False when a write fails (errno tells why) or writes nothing.
bool writeAll(int fd, std::string_view bytes);

}  // namespace vex::host
