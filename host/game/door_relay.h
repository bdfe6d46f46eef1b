// A caller's game: the door process on its terminal, the caller's keys on their way to it and
// its screen on its way to the caller, each side held back while the other is full.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/caller_link.h"
#include "host/game/door_process.h"

namespace vex::host {

// The caller's decoded keys as the game is to get them. A terminal client sends its erase key
// as it comes, and that is DEL (7Fh) on most terminals; the game erases on backspace (08h)
// only and would keep DEL as a character, so DEL goes on as backspace.
std::string keysForGame(std::string keys);

class DoorRelay {
  public:
    // Keys waiting for a door that does not read them, and screen output waiting for a caller
    // who does not read it, before the relay stops taking more.
    static constexpr std::size_t kToDoorLimit = 4096;
    static constexpr std::size_t kOutLimit = 64 * 1024;

    explicit DoorRelay(std::unique_ptr<DoorProcess> door) : door_(std::move(door)) {}

    DoorProcess& door() { return *door_; }
    // Keys the caller typed, in the form the game takes; what does not fit while the door is
    // slow to read them is dropped.
    void keys(std::string_view typed);
    // Watches the door's terminal in this round: its output goes to link, and is held back
    // while link has kOutLimit bytes unsent; with no link (the caller has gone) it is read and
    // dropped, so that the door is never stuck writing.
    void watch(PollSet& poll, CallerLink* link);
    // The door has ended and everything it wrote has gone to link (or been dropped).
    bool ended(CallerLink* link);

  private:
    void readDoor(CallerLink* link);
    void writeDoor();
    std::unique_ptr<DoorProcess> door_;
    std::string toDoor_;
};

}  // namespace vex::host
