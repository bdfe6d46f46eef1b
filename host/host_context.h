// What the callers' sessions share with the host around them: the loop, the options, the log,
// the game nodes and their waiting line, the accounts, the password worker, the limits kept per
// address and the links being closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "host/accounts/account_store.h"
#include "host/accounts/login_limits.h"
#include "host/accounts/password_worker.h"
#include "host/base/event_loop.h"
#include "host/base/host_log.h"
#include "host/base/log_summary.h"
#include "host/caller_link.h"
#include "host/farewells.h"
#include "host/game/game_slots.h"
#include "host/game/node_directories.h"
#include "host/host_options.h"

namespace vex::host {

struct HostContext {
    EventLoop& loop;
    const HostOptions& options;  // door and game directory absolute
    HostLog& log;
    GameSlots& slots;
    NodeDirectories& nodes;
    AccountStore& accounts;
    PasswordWorker& passwords;
    GuessLimiter& guesses;
    // Wrong passwords, one line per address and period.
    LogSummary& wrongPasswords;
    // Takes the links that have been told their last words (finish() called), to close them
    // in order.
    Farewells& farewells;
    // Marks the session with this id for a step after the round: something happened to it.
    std::function<void(std::uint64_t id)> wake;
    // The waiting line has moved (a node was let go, a caller left it): its callers are woken.
    std::function<void()> lineMoved;

    // A wrong password from link's caller: why is logged once per address and period, and the
    // address waits longer; the wait before the caller is answered.
    std::chrono::seconds wrongPassword(const CallerLink& link, const std::string& why,
                                       SteadyClock::time_point now) {
        if (wrongPasswords.note(link.address(), now)) log.line(link.peer(), why);
        return guesses.failed(link.address(), now);
    }
};

}  // namespace vex::host
