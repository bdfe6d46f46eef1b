// The session's side of the notice board in the shared game: what its work tells the captains on
// other nodes, sent once that work is done, and what has come for its own captain.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "door/data/notice_board.h"

namespace vex {

// A sender's pace: at most `lines` lines in any stretch of `window` (seconds, say).
class Pace {
  public:
    Pace(std::size_t lines, uint32_t window) : lines_(lines), window_(window) {}
    bool allows(uint32_t now) const;
    void note(uint32_t now);

  private:
    std::size_t lines_;
    uint32_t window_;
    std::vector<uint32_t> sent_;  // the ticks of the last lines, at most `lines_`
};

class Notices {
  public:
    explicit Notices(FileSystem& fs) : board_(fs) {}

    // In the shared game, with the files held at start-up: notices are told and looked for from
    // here on; those posted before are not for this session. Without it (outside the shared
    // game, or when the board can be neither opened nor made) nothing is told or looked for.
    void start();
    bool started() const { return board_.isOpen(); }

    // A notice from `from`: kept until the work is done (publish). Its text is cut to what a
    // notice carries.
    void tell(Addressee to, uint16_t number, NoticeKind kind, uint16_t from, std::string_view text);
    // With the files still held, once the work is done and written: posts what was told. A
    // notice to a player goes only while his ship is in play on another node; the rest is
    // dropped, and so is what more was told than the board holds.
    void publish(GameLocks& locks, uint16_t self);
    // What has come since the last look for the captain of ship `self` in `sector` (notices from
    // that same ship left out); nothing while the board's header is being written.
    std::vector<Notice> arrived(uint16_t self, uint16_t sector);

  private:
    NoticeBoard board_;
    std::vector<Notice> outbox_;
    uint32_t seen_ = 0;
    std::vector<uint32_t> posted_;  // since the last look
};

}  // namespace vex
