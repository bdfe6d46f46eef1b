// The captains of the shared game to one another: who is playing now (W), a line of talk to one
// of them or to all (T), and the notices that come for the caller while he waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/commands/commands.h"

namespace vex {

inline constexpr char kWhoHelp[] = "W - Who is playing now";
inline constexpr char kTalkHelp[] = "T - Talk to another captain";

After whoCommand(Door& door);   // W
After talkCommand(Door& door);  // T

struct Captain {
    uint16_t player = 0;
    std::string alias;
};
// The captains playing now, the caller among them, in the order of their ships.
std::vector<Captain> captainsPlaying(Door& door);

// The notices that have come for the caller, shown as they come while he waits (in the shared
// game; nothing outside it): each on a line of its own in the colour of its kind, then the
// prompt or question he was at again. A ship destroyed meanwhile (`inPlay`: it was in play when
// the wait began) ends the session at once, as at the answer; `lostCode` is the wait's.
void showNotices(Door& door, bool inPlay, int lostCode);

// For as long as it lives (the wait for one answer), the notices are shown as they come.
class NoticesWhileWaiting {
  public:
    NoticesWhileWaiting(Door& door, bool inPlay, int lostCode);
    ~NoticesWhileWaiting();
    NoticesWhileWaiting(const NoticesWhileWaiting&) = delete;
    NoticesWhileWaiting& operator=(const NoticesWhileWaiting&) = delete;

  private:
    Door& door_;
};

}  // namespace vex
