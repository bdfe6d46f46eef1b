// A caller's game: the door process on its terminal, the caller's keys on their way to it and
// its screen on its way to the caller, each side held back while the other is full, watched on
// the host's loop.
#include "host/game/door_relay.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vex::host {

std::string keysForGame(std::string keys) {
    for (char& c : keys)
        if (c == '\x7f') c = '\b';
    return keys;
}

DoorRelay::DoorRelay(EventLoop& loop, std::unique_ptr<DoorProcess> door,
                     std::function<void()> onChange)
    : door_(std::move(door)),
      onChange_(std::move(onChange)),
      watch_(loop, [this](short revents) {
          if (revents & POLLIN) readDoor();
          if (door_->terminal() >= 0 && (revents & POLLOUT)) writeDoor();
          rewatch();
          onChange_();
      }) {
    door_->watchEnd(loop, [this] { onChange_(); });
    rewatch();
}

void DoorRelay::keys(std::string_view typed) {
    std::size_t room = kToDoorLimit - std::min(kToDoorLimit, toDoor_.size());
    toDoor_ += keysForGame(std::string(typed.substr(0, room)));
    writeDoor();
    rewatch();
}

void DoorRelay::sendTo(CallerLink* link) {
    link_ = link;
    rewatch();
}

void DoorRelay::rewatch() {
    short events = 0;
    if (!link_ || link_->unsent() < kOutLimit) events |= POLLIN;
    if (!toDoor_.empty()) events |= POLLOUT;
    watch_.watch(door_->terminal(), events);
}

bool DoorRelay::ended() {
    if (!door_->ended()) return false;
    if (door_->terminal() >= 0) {
        readDoor();
        watch_.stop();
        door_->closeTerminal();
    }
    return true;
}

void DoorRelay::readDoor() {
    char buf[16384];
    // Everything the door has written goes out together, so that a screen leaves in one send.
    std::string chunk;
    while (chunk.size() < kOutLimit && door_->terminal() >= 0) {
        ssize_t n = ::read(door_->terminal(), buf, sizeof buf);
        if (n > 0) {
            if (link_) chunk.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // EIO: the door has let go of its terminal
        watch_.stop();
        door_->closeTerminal();
    }
    if (link_ && !chunk.empty()) link_->send(chunk);
}

void DoorRelay::writeDoor() {
    while (!toDoor_.empty() && door_->terminal() >= 0) {
        ssize_t n = ::write(door_->terminal(), toDoor_.data(), toDoor_.size());
        if (n > 0) {
            toDoor_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        toDoor_.clear();  // the terminal is gone; its reader notices
    }
}

}  // namespace vex::host
