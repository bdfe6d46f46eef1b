// The BBS drop file, DORINFO1.DEF or DOOR32.SYS: the caller's line, name, terminal mode and
// remaining time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex {

inline constexpr char kDoor32File[] = "DOOR32.SYS";

enum class DropFormat { Dorinfo, Door32 };

// The format a drop file's name tells: DOOR32.SYS in any case, else DORINFO.
DropFormat dropFormatOf(std::string_view path);

class DropFile {
  public:
    // The first 1023 bytes of the file.
    explicit DropFile(std::string_view bytes, DropFormat format = DropFormat::Dorinfo);

    // Number of lines, counted by their line feeds (a last line may lack its own).
    int lineCount() const;
    // Text of line n (from 1), up to its first byte below 20h; nullopt when there is no such line.
    std::optional<std::string> line(int n) const;

    // Every line of the format is there (12 for DORINFO, 11 for DOOR32.SYS), and a DOOR32.SYS
    // names the caller.
    bool complete() const;
    // DORINFO line 4: 0-3 for COM1-COM4, 255 for COM0 (local mode). DOOR32.SYS line 1, the first
    // character of the communication type: 255 for 0 (local), 0 for 1 (serial) or 2 (telnet).
    // nullopt for anything else.
    std::optional<uint16_t> comPort() const;
    // DORINFO line 10: false for 0, true for 1 or 2. DOOR32.SYS line 10, the emulation: false for
    // 0 (ASCII), true for 1-4 (ANSI and the emulations that fall back on it). nullopt for
    // anything else.
    std::optional<bool> ansi() const;
    // The minutes left (DORINFO line 12, DOOR32.SYS line 9) read as a number, at most 30.
    uint16_t minutes() const;
    // DORINFO lines 7 and 8 joined by one blank; DOOR32.SYS line 6, the real name, or line 7,
    // the handle, when the real name is empty. Cut to 35 characters.
    std::string callerName() const;

  private:
    std::optional<char> firstCharacter(int n) const;

    std::string text_;
    DropFormat format_;
};

}  // namespace vex
