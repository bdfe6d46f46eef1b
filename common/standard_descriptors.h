// Standard input, output and error that a program was started without.
#pragma once

namespace vex {

// Opens /dev/null in place of each of descriptors 0-2 that is not open, before anything else is
// opened, so that no file or socket can take one of their numbers and receive what is meant for
// the console. Whether standard input or output was missing.
bool fillStandardDescriptors();

}  // namespace vex
