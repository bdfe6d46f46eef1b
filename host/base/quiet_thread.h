// The host's helper threads take no signals: the host's loop reads them all from its signalfd.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace vex::host {

// Starts a thread with every signal blocked (a new thread inherits the mask of its starter) and
// gives the starting thread its own mask back, also when the thread cannot be started.
template <class F, class... Args>
std::thread quietThread(F&& f, Args&&... args) {
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    struct Restore {
        sigset_t& saved;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
    } restore{saved};
    return std::thread(std::forward<F>(f), std::forward<Args>(args)...);
}

}  // namespace vex::host
