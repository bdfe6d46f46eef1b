// One caller's visit, on whatever link carries it: the login, the waiting line while every
// game node is taken, the game on its node, and the end, each logged with its outcome. It moves
// on only when something has happened to it (its link, its door, its timer, a password answer,
// the waiting line), so that the host's work per round does not grow with its callers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/caller_link.h"
#include "host/caller_login.h"
#include "host/control/who_report.h"
#include "host/game/door_relay.h"
#include "host/host_context.h"

namespace vex::host {

class CallerSession {
  public:
    // A session on link, known to the waiting line as id, connected at now. A quiet session
    // logs nothing until its caller has logged in (the host is flooded with connections).
    CallerSession(HostContext& host, std::unique_ptr<CallerLink> link, std::uint64_t id, bool quiet,
                  SteadyClock::time_point now);
    ~CallerSession();
    CallerSession(const CallerSession&) = delete;
    CallerSession& operator=(const CallerSession&) = delete;

    // Moves the session on after a round in which something happened to it: takes the
    // caller's keys, notices a hang-up, the door's end, a free node and the time limits, and
    // sets its timer for the next limit.
    void step(SteadyClock::time_point now);
    // An answer of the password checks: true when it was this session's.
    bool takeAnswer(const PasswordChecks::Answer& answer, SteadyClock::time_point now);
    // The host is stopping: the caller is told goodbye and let go, and the game hung up.
    void stop(const std::string& why, std::string_view goodbye, SteadyClock::time_point now);
    // The host ends at once: a game still running is killed.
    void cutOff();
    // Who the caller is and what the caller does, for `zarnhost who`.
    CallerStatus status(SteadyClock::time_point now) const;
    // Everything is over: the door has ended and the link is closed or handed on.
    bool over() const { return stage_ == Stage::Over; }
    // Still at the login questions or in the waiting line.
    bool beforeGame() const {
        return stage_ == Stage::Opening || stage_ == Stage::Login || stage_ == Stage::Waiting;
    }
    const std::string& address() const { return address_; }
    std::uint64_t id() const { return id_; }

  private:
    enum class Stage { Opening, Login, Waiting, Playing, Ending, Over };
    void log(const std::string& text);
    void stepLogin(SteadyClock::time_point now);
    void stepWaiting(SteadyClock::time_point now);
    void stepPlaying(SteadyClock::time_point now);
    void stepEnding(SteadyClock::time_point now);
    void loggedIn(SteadyClock::time_point now);
    // Keeps the caller's place in line while Enter comes now and then.
    void keepPlace(bool enter, SteadyClock::time_point now);
    // The account the caller has logged in to, as stored.
    const std::string& account() const;
    // Starts the game on a free node when it is this caller's turn, or, in the shared game,
    // sends the caller away whose ship plays on another node: true when the session has moved
    // on, false when the caller waits.
    bool enterGame(SteadyClock::time_point now);
    void startGame(int node, SteadyClock::time_point now);
    bool stalled(SteadyClock::time_point now) const;
    // The next limit that falls due while nothing happens, for the timer.
    std::optional<SteadyClock::time_point> nextLimit() const;
    // The caller is told goodbye (what is queued still goes out), and the session ends.
    void close(const std::string& why, SteadyClock::time_point now);
    // The caller has gone: the link is dropped and the door, if any, hung up.
    void callerGone(const std::string& why, SteadyClock::time_point now);
    void finish();

    HostContext& host_;
    std::unique_ptr<CallerLink> link_;
    std::uint64_t id_;
    bool quiet_;
    std::string address_, peer_, transport_;
    Stage stage_ = Stage::Opening;
    std::optional<CallerLogin> login_;
    std::size_t place_ = 0;               // in the waiting line
    SteadyClock::time_point placeUntil_;  // the place goes then unless Enter keeps it
    bool placeNoticed_ = false;           // the caller has been told it will go
    int node_ = 0;
    std::unique_ptr<DoorRelay> relay_;
    SteadyClock::time_point connected_, deadline_, lastKey_;
    std::chrono::system_clock::time_point since_;
    std::string outcome_;
    Timer timer_;
};

}  // namespace vex::host
