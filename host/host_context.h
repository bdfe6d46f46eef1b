// What the callers' sessions share with the host around them: the loop, the options, the log,
// the game nodes and their waiting line, the accounts, the password checks under their limits
// and the links being closed.
#pragma once

#include <cstdint>
#include <functional>

#include "host/accounts/account_store.h"
#include "host/accounts/password_checks.h"
#include "host/base/event_loop.h"
#include "host/base/host_log.h"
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
    PasswordChecks& checks;
    // Takes the links that have been told their last words (finish() called), to close them
    // in order.
    Farewells& farewells;
    // Marks the session with this id for a step after the round: something happened to it.
    std::function<void(std::uint64_t id)> wake;
    // The waiting line has moved (a node was let go, a caller left it): its callers are woken.
    std::function<void()> lineMoved;
};

}  // namespace vex::host
