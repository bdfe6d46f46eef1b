// What the callers' sessions share with the host around them: the options, the log, the game
// nodes and their waiting line, the accounts, the password checks under their limits and the
// links being closed.
#pragma once

#include "host/accounts/account_store.h"
#include "host/accounts/password_checks.h"
#include "host/base/host_log.h"
#include "host/caller_link.h"
#include "host/farewells.h"
#include "host/game/game_slots.h"
#include "host/game/node_directories.h"
#include "host/host_options.h"

namespace vex::host {

struct HostContext {
    const HostOptions& options;  // door and game directory absolute
    HostLog& log;
    GameSlots& slots;
    NodeDirectories& nodes;
    AccountStore& accounts;
    PasswordChecks& checks;
    // Takes the links that have been told their last words (finish() called), to close them
    // in order.
    Farewells& farewells;
};

}  // namespace vex::host
