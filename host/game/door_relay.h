// A caller's game: the door process on its terminal, the caller's keys on their way to it and
// its screen on its way to the caller, each side held back while the other is full, watched on
// the host's loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/base/event_loop.h"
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

    // Relays door's terminal on loop; onChange runs when the door has written, taken keys or
    // ended.
    DoorRelay(EventLoop& loop, std::unique_ptr<DoorProcess> door, std::function<void()> onChange);

    DoorProcess& door() { return *door_; }
    // Keys the caller typed, in the form the game takes; what does not fit while the door is
    // slow to read them is dropped.
    void keys(std::string_view typed);
    // Where the door's screen goes from now on: to link, held back while link has kOutLimit
    // bytes unsent; with no link (the caller has gone) it is read and dropped, so that the door
    // is never stuck writing. Called again whenever the link has taken some of what waited.
    void sendTo(CallerLink* link);
    // The door has ended and everything it wrote has gone to the link (or been dropped).
    bool ended();

  private:
    void rewatch();
    void readDoor();
    void writeDoor();
    std::unique_ptr<DoorProcess> door_;
    std::function<void()> onChange_;
    IoWatch watch_;
    CallerLink* link_ = nullptr;
    std::string toDoor_;
};

}  // namespace vex::host
