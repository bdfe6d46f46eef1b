// The names of the trading ports, by port number.
#pragma once

#include <array>
#include <string_view>

namespace vex {

// Index 0 is the placeholder record that lies in no sector; 1 is the Federation's own port.
extern const std::array<std::string_view, 51> kPortNames;

}  // namespace vex
