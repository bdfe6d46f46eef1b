// The Linux platform: signals, the ticker thread, the choice of console and the key wait.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "door/session/platform_posix.h"

namespace vex {
namespace {

std::atomic<bool> gHangUp{false};

extern "C" void onHangUpSignal(int) { gHangUp.store(true); }

void installSignals() {
    struct sigaction sa {};
    sa.sa_handler = onHangUpSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns at once
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Whether fd is this process's controlling terminal, the one /dev/tty opens. (A descriptor
// opened through /dev/tty reports /dev/tty's own device number, so comparing the two with
// fstat cannot tell.)
bool isControllingTerminal(int fd) {
    pid_t sid = tcgetsid(fd);
    return sid != -1 && sid == getsid(0);
}

}  // namespace

bool hangUpSignalled() { return gHangUp.load(); }

void ThreadTicker::install(std::function<void()> handler) {
    remove();
    auto period = std::chrono::microseconds(1000000 / rate_);
    thread_ = std::jthread([handler = std::move(handler), period](std::stop_token stop) {
        auto next = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            next += period;
            std::this_thread::sleep_until(next);
            if (stop.stop_requested()) break;
            handler();
        }
    });
}

void ThreadTicker::remove() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

PosixPlatform::PosixPlatform(std::string gameDirectory) : files_(std::move(gameDirectory)) {
    installSignals();
}

PosixPlatform::~PosixPlatform() {
    ticks_.remove();
    if (ttyFd_ >= 0) ::close(ttyFd_);
}

CallerLine& PosixPlatform::callerLine() {
    if (!line_) {
        if (!stdinRaw_) stdinRaw_ = std::make_unique<RawMode>(STDIN_FILENO);
        line_ = std::make_unique<StdioLine>(STDIN_FILENO, STDOUT_FILENO);
    }
    return *line_;
}

LocalConsole* PosixPlatform::localConsole(bool localMode) {
    if (consoleChosen_) return console_.get();
    consoleChosen_ = true;
    localMode_ = localMode;
    if (localMode) {
        if (!stdinRaw_) stdinRaw_ = std::make_unique<RawMode>(STDIN_FILENO);
        console_ = std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO,
                                                     stdinRaw_->eraseChar());
        return console_.get();
    }
    // Under a BBS the caller's line is often the controlling terminal itself.
    if (isControllingTerminal(STDIN_FILENO) || isControllingTerminal(STDOUT_FILENO))
        return nullptr;
    ttyFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ttyFd_ < 0) return nullptr;
    ttyRaw_ = std::make_unique<RawMode>(ttyFd_);
    console_ = std::make_unique<TerminalConsole>(ttyFd_, ttyFd_, ttyRaw_->eraseChar());
    return console_.get();
}

void PosixPlatform::waitForInput(int milliseconds) {
    pollfd fds[2];
    int n = 0;
    if (line_ && !localMode_) fds[n++] = {line_->inputFd(), POLLIN, 0};
    if (console_ && console_->inputFd() >= 0) fds[n++] = {console_->inputFd(), POLLIN, 0};
    if (hangUpSignalled()) return;
    ::poll(fds, static_cast<nfds_t>(n), milliseconds);
}

}  // namespace vex
