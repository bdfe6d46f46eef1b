// Which start of the system this is: the kernel's boot id, new at every boot. What was written to
// a file and not synced can only have been lost when the boot id has changed since.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vex {

// 16 bytes; all zero is no boot (not known).
using BootId = std::array<uint8_t, 16>;

// The bytes of a boot id as the kernel writes it: 32 hexadecimal digits in groups parted by
// dashes, a line break after. nullopt for anything else, and for all zero.
std::optional<BootId> parseBootId(std::string_view text);

// The running system's (/proc/sys/kernel/random/boot_id); nullopt when it cannot be read.
std::optional<BootId> systemBootId();

}  // namespace vex
