// How the host comes to its end: what its signals mean, and what it does while it ends.
#include "host/stop_policy.h"

#include <signal.h>

namespace vex::host {

// Maps a signal to its meaning and touches no state; a signal without a case gives None, so a
// caller can pass whatever number it received.
SignalMeaning meaningOf(int signal) {
    switch (signal) {
        case SIGTERM:
        case SIGINT:
            return SignalMeaning::Stop;
        case SIGUSR1:
            return SignalMeaning::Drain;
        case SIGHUP:
            return SignalMeaning::ReopenLog;
        default:
            return SignalMeaning::None;
    }
}

// Each call moves the mode on by one step until Ended, where a further stop asks for nothing. With
// a grace of 10 s, a stop at 100 s sets the deadline to 110 s, when over() turns true even with
// callers left.
StopAction StopPolicy::stop(SteadyClock::time_point now) {
    switch (mode_) {
        case Mode::Serving:
        case Mode::Draining: {
            // mode_ is read before the next line changes it: after a drain the listeners are
            // already closed, so only the goodbye is asked for.
            StopAction action{.closeListeners = mode_ == Mode::Serving, .sayGoodbye = true};
            mode_ = Mode::Stopping;
            deadline_ = now + grace_;
            return action;
        }
        case Mode::Stopping:
            mode_ = Mode::Ended;
            return {.endNow = true};
        case Mode::Ended:
            break;
    }
    return {};
}

// Acts only while Serving, so a drain that comes after a stop cannot take the host back from
// Stopping and undo its deadline.
StopAction StopPolicy::drain() {
    if (mode_ != Mode::Serving) return {};
    mode_ = Mode::Draining;
    return {.closeListeners = true};
}

bool StopPolicy::over(SteadyClock::time_point now, bool nobodyLeft) const {
    switch (mode_) {
        case Mode::Serving:
            return false;
        case Mode::Draining:
            return nobodyLeft;
        case Mode::Stopping:
            return nobodyLeft || now >= deadline_;
        case Mode::Ended:
            return true;
    }
    return true;
}

}  // namespace vex::host
