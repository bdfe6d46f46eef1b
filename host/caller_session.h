// One caller's visit, on whatever link carries it: the login questions, the game on its node,
// and the end, each logged with its outcome.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/caller_link.h"
#include "host/door_relay.h"
#include "host/game_slots.h"
#include "host/host_log.h"
#include "host/host_options.h"
#include "host/login_dialog.h"

namespace vex::host {

// What the sessions share with the host around them.
struct HostContext {
    const HostOptions& options;
    HostLog& log;
    GameSlots& slots;
    // Takes a link that has been told its last words (finish() called): the host closes it in
    // order.
    std::function<void(std::unique_ptr<CallerLink>)> farewell;
};

class CallerSession {
  public:
    // A session on link, which is opened; node is the game node claimed for it.
    CallerSession(HostContext& host, std::unique_ptr<CallerLink> link, int node);
    ~CallerSession();
    CallerSession(const CallerSession&) = delete;
    CallerSession& operator=(const CallerSession&) = delete;

    // Adds the link's and the door's descriptors to this round of poll.
    void watch(PollSet& poll);
    // Moves the session on after a round of poll: takes the caller's keys, notices a hang-up,
    // the door's end and the time limits.
    void step(SteadyClock::time_point now);
    // The host is stopping: the caller is let go and the game hung up.
    void stop(const std::string& why);
    // Everything is over: the door has ended and the link is closed or handed on.
    bool over() const { return stage_ == Stage::Over; }

  private:
    enum class Stage { Login, Playing, Ending, Over };
    void stepLogin(SteadyClock::time_point now);
    void stepPlaying(SteadyClock::time_point now);
    void stepEnding(SteadyClock::time_point now);
    void startDoor(SteadyClock::time_point now);
    bool stalled(SteadyClock::time_point now) const;
    // The caller is told goodbye (what is queued still goes out), and the session ends.
    void close(const std::string& why);
    // The caller has gone: the link is dropped and the door, if any, hung up.
    void callerGone(const std::string& why, SteadyClock::time_point now);
    void finish();

    HostContext& host_;
    std::unique_ptr<CallerLink> link_;
    std::string peer_;
    int node_;
    Stage stage_ = Stage::Login;
    LoginDialog login_;
    std::unique_ptr<DoorRelay> relay_;
    SteadyClock::time_point connected_, lastInput_, deadline_;
    std::string outcome_;
};

}  // namespace vex::host
