// The signals that end a program from outside, held back while it does what must not be cut short.
#include "init/held_signals.h"

#include <signal.h>

#include <array>

namespace vex {
namespace {

constexpr std::array<int, 5> kHeld = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

sigset_t heldSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kHeld) sigaddset(&set, s);
    return set;
}

}  // namespace

HeldSignals::HeldSignals() {
    const sigset_t set = heldSet();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

HeldSignals::~HeldSignals() {
    const sigset_t set = heldSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool HeldSignals::pending() const {
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return false;
    for (int s : kHeld)
        if (sigismember(&waiting, s) == 1) return true;
    return false;
}

}  // namespace vex
