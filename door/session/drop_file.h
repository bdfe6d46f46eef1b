// The BBS drop file DORINFO1.DEF: the caller's line, name, terminal mode and remaining time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex {

class DropFile {
  public:
    // The first 1023 bytes of the file.
    explicit DropFile(std::string_view bytes);

    // Number of lines, counted by their line feeds (a last line may lack its own).
    int lineCount() const;
    // Text of line n (from 1), up to its first byte below 20h; nullopt when there is no such line.
    std::optional<std::string> line(int n) const;

    // Line 4: 0-3 for COM1-COM4, 255 for COM0 (local mode); nullopt for anything else.
    std::optional<uint16_t> comPort() const;
    // Line 10: false for 0, true for 1 or 2; nullopt for anything else.
    std::optional<bool> ansi() const;
    // Line 12 read as a number, at most 30.
    uint16_t minutes() const;
    // Lines 7 and 8 joined by one blank, cut to 35 characters.
    std::string callerName() const;

  private:
    std::string text_;
};

}  // namespace vex
