// The Linux platform: signals, the ticker thread, the choice of console and the key wait.
#include "door/platform/platform_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>

#include "common/standard_descriptors.h"

namespace vex {
namespace {

std::atomic<bool> gHangUp{false};
// Written by the signal handler so that a key wait blocked in poll wakes at once.
int gWakePipe[2] = {-1, -1};

extern "C" void onHangUpSignal(int) {
    const int savedErrno = errno;
    gHangUp.store(true);
    if (gWakePipe[1] >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t n = ::write(gWakePipe[1], &b, 1);
    }
    errno = savedErrno;
}

constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct sigaction gPreviousAction[NSIG];
std::terminate_handler gPreviousTerminate = nullptr;

// Restores the terminals, puts back what handled the signal before and lets it act: a fault the
// system raised comes again when the handler returns; a signal sent is sent again.
extern "C" void onFatalSignal(int sig, siginfo_t* info, void*) {
    restoreSavedTerminals();
    sigaction(sig, &gPreviousAction[sig], nullptr);
    if (info == nullptr || info->si_code <= 0) raise(sig);
}

void onTerminate() {
    restoreSavedTerminals();
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

// The signals that end a session: the line's hang-up, and a request to terminate.
sigset_t sessionSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void installSignals() {
    if (gWakePipe[0] < 0 && ::pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        gWakePipe[0] = gWakePipe[1] = -1;
    }
    struct sigaction sa {};
    sa.sa_handler = onHangUpSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read, write or wait returns at once
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// True when fd is the terminal that controls this process's session.
bool isControllingTerminal(int fd) {
    return isatty(fd) && tcgetsid(fd) == getsid(0);
}

}  // namespace

bool hangUpSignalled() {
    return gHangUp.load();
}

// A signal the program was started to ignore stays ignored.
void restoreTerminalsOnCrash() {
    static std::once_flag done;
    std::call_once(done, [] {
        for (int sig : kFatalSignals) {
            struct sigaction sa {};
            sa.sa_sigaction = onFatalSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_SIGINFO;
            if (sigaction(sig, nullptr, &gPreviousAction[sig]) != 0) continue;
            if (gPreviousAction[sig].sa_handler == SIG_IGN) continue;
            sigaction(sig, &sa, nullptr);
        }
        gPreviousTerminate = std::set_terminate(onTerminate);
    });
}

// The ticker thread keeps the session's signals blocked, so that they interrupt the main flow
// (a key wait, a wait for the line) rather than the ticker. The main flow's own mask is back as
// it was whether the thread could be started or not.
bool ThreadTicker::install(std::function<void()> handler) {
    remove();
    auto period = std::chrono::microseconds(1000000 / rate_);
    sigset_t block = sessionSignals(), previous;
    pthread_sigmask(SIG_BLOCK, &block, &previous);
    bool started = true;
    try {
        thread_ = std::jthread([handler = std::move(handler), period](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any wake;
            std::unique_lock lock(m);
            auto next = std::chrono::steady_clock::now();
            for (;;) {
                next += period;
                wake.wait_until(lock, stop, next, [] { return false; });
                if (stop.stop_requested()) break;
                handler();
            }
        });
    } catch (const std::system_error&) {
        started = false;  // no thread to be had: too many processes or too little memory
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

void ThreadTicker::remove() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

// A standard descriptor that the program was started without is filled with /dev/null before
// any file is opened, so that no data file can take its number and receive the caller's output;
// the line then counts as absent.
PosixPlatform::PosixPlatform(std::string gameDirectory)
    : files_(gameDirectory), locks_(std::move(gameDirectory)) {
    lineMissing_ = fillStandardDescriptors();
    installSignals();
    restoreTerminalsOnCrash();
}

PosixPlatform::~PosixPlatform() {
    ticks_.remove();
    console_.reset();
    ttyRaw_.reset();
    if (ttyFd_ >= 0) ::close(ttyFd_);
}

CallerLine& PosixPlatform::callerLine() {
    if (!line_) {
        if (!stdinRaw_) stdinRaw_ = std::make_unique<RawMode>(STDIN_FILENO);
        line_ = std::make_unique<StdioLine>(STDIN_FILENO, STDOUT_FILENO, !lineMissing_);
    }
    return *line_;
}

LocalConsole* PosixPlatform::localConsole(bool localMode) {
    if (consoleChosen_) return console_.get();
    consoleChosen_ = true;
    localMode_ = localMode;
    if (localMode) {
        if (!stdinRaw_) stdinRaw_ = std::make_unique<RawMode>(STDIN_FILENO);
        console_ =
            std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO, stdinRaw_->eraseChar());
        return console_.get();
    }
    // Opening /dev/tty gives a descriptor of that name, not of the terminal behind it, so the
    // caller's line is recognised as the controlling terminal by its session instead.
    if (isControllingTerminal(STDIN_FILENO) || isControllingTerminal(STDOUT_FILENO)) return nullptr;
    ttyFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ttyFd_ < 0) return nullptr;
    // A program in the background of its terminal (a BBS started with &) would be stopped by
    // the system at the first read or change of settings there: no console then.
    if (tcgetpgrp(ttyFd_) != getpgrp()) {
        ::close(ttyFd_);
        ttyFd_ = -1;
        return nullptr;
    }
    ttyRaw_ = std::make_unique<RawMode>(ttyFd_);
    console_ = std::make_unique<TerminalConsole>(ttyFd_, ttyFd_, ttyRaw_->eraseChar());
    return console_.get();
}

void PosixPlatform::waitForOutput(int milliseconds) {
    pollfd fds[2];
    nfds_t n = 0;
    if (gWakePipe[0] >= 0) fds[n++] = {gWakePipe[0], POLLIN, 0};
    if (line_) fds[n++] = {line_->outputFd(), POLLOUT, 0};
    if (hangUpSignalled()) return;
    ::poll(fds, n, milliseconds);
}

bool PosixPlatform::stopRequested() {
    return hangUpSignalled();
}

void PosixPlatform::waitForInput(int milliseconds) {
    pollfd fds[3];
    nfds_t n = 0;
    if (gWakePipe[0] >= 0) fds[n++] = {gWakePipe[0], POLLIN, 0};
    if (line_ && !localMode_) fds[n++] = {line_->inputFd(), POLLIN, 0};
    if (console_ && console_->inputFd() >= 0) fds[n++] = {console_->inputFd(), POLLIN, 0};
    if (hangUpSignalled()) return;
    ::poll(fds, n, milliseconds);
}

}  // namespace vex
