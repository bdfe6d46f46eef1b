// How the host comes to its end: what its signals mean, and what it does while it ends.
#pragma once

#include <chrono>

namespace vex::host {

using SteadyClock = std::chrono::steady_clock;

// SIGTERM and SIGINT stop the host, SIGUSR1 drains it, SIGHUP has its log file opened again
// (after a rotation); anything else (SIGCHLD: a door ended) means nothing here.
enum class SignalMeaning { Stop, Drain, ReopenLog, None };
SignalMeaning meaningOf(int signal);

// What the host is to do, now, about a stop or a drain.
struct StopAction {
    bool closeListeners = false;  // take no new callers from here on
    bool sayGoodbye = false;      // tell every caller the host is going down, end their games
    bool endNow = false;          // end at once, cutting off whoever is still there
    bool operator==(const StopAction&) const = default;
};

// Both actions: what is still to be done of one, and what the next asks.
inline StopAction operator|(const StopAction& a, const StopAction& b) {
    return {a.closeListeners || b.closeListeners, a.sayGoodbye || b.sayGoodbye,
            a.endNow || b.endNow};
}

// Serving, the host takes callers. A drain (SIGUSR1, `zarnhost drain`) makes it take no new
// ones and end when the last caller has left; the callers there play on. A stop (SIGTERM,
// SIGINT) tells every caller goodbye and ends the games, and the host ends when they have all
// gone or the grace is over, whichever comes first; a second stop ends it at once.
class StopPolicy {
  public:
    enum class Mode { Serving, Draining, Stopping, Ended };

    explicit StopPolicy(std::chrono::seconds grace) : grace_(grace) {}

    StopAction stop(SteadyClock::time_point now);
    StopAction drain();
    Mode mode() const { return mode_; }
    // Whether the host's loop is over: it was ended at once, or it is draining or stopping and
    // nobody is left, or it is stopping and the grace is over.
    bool over(SteadyClock::time_point now, bool nobodyLeft) const;

  private:
    std::chrono::seconds grace_;
    Mode mode_ = Mode::Serving;
    SteadyClock::time_point deadline_{};
};

}  // namespace vex::host
