// A program run as a BBS runs a door: in its game directory, with its standard input and output
// on pipes or on a pseudo-terminal, and no other controlling terminal.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace vex::test {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

[[noreturn]] void startProgram(const ChildProcess::Options& o) {
    if (::chdir(o.directory.c_str()) != 0) _exit(126);
    if (o.closeInput) ::close(STDIN_FILENO);
    if (o.closeOutput) ::close(STDOUT_FILENO);
    ::execl(o.program.c_str(), o.program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

}  // namespace

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

ChildProcess::ChildProcess(const Options& o) {
    ::signal(SIGPIPE, SIG_IGN);
    if (o.line == Line::Pipes) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();  // no controlling terminal, as under a BBS serving a socket
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            startProgram(o);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        return;
    }
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0) ::close(master);
        return;
    }
    std::string slaveName = ::ptsname(master);
    terminal_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (terminal_ >= 0 && ::tcgetattr(terminal_, &t) == 0) initialSettings_ = t;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setsid();
        int slave = ::open(slaveName.c_str(), O_RDWR);
        if (slave < 0) _exit(125);
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        if (slave > STDERR_FILENO) ::close(slave);
        startProgram(o);
    }
    toChild_ = master;
    fromChild_ = master;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    if (fromChild_ == toChild_) fromChild_ = -1;
    closeFd(toChild_);
    closeFd(fromChild_);
    closeFd(terminal_);
}

void ChildProcess::send(std::string_view bytes) {
    while (!bytes.empty() && toChild_ >= 0) {
        ssize_t n = ::write(toChild_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ChildProcess::hangUp() {
    if (fromChild_ == toChild_) fromChild_ = -1;
    closeFd(toChild_);
}

void ChildProcess::signal(int sig) {
    if (pid_ > 0 && !exitCode_) ::kill(pid_, sig);
}

void ChildProcess::readOnce(int timeoutMs) {
    if (fromChild_ < 0 || outputEnded_) return;
    pollfd p{fromChild_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    char buf[65536];
    ssize_t n = ::read(fromChild_, buf, sizeof buf);
    if (n > 0) {
        output_.append(buf, static_cast<std::size_t>(n));
        chunks_.push_back(static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        outputEnded_ = true;  // end of the pipe, or EIO from a terminal nobody holds
    }
}

const std::string& ChildProcess::readUntil(std::string_view marker, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(marker) == std::string::npos && !outputEnded_ && fromChild_ >= 0) {
        int left = remainingMs(deadline);
        if (left == 0) break;
        readOnce(left);
    }
    return output_;
}

const std::string& ChildProcess::readToEnd(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!outputEnded_ && fromChild_ >= 0) {
        if (exitCode_ || reap(WNOHANG)) {
            // The program is gone: take what is still buffered (a terminal never reports its end
            // while the test holds its slave side).
            std::size_t before;
            do {
                before = output_.size();
                readOnce(0);
            } while (output_.size() != before && !outputEnded_);
            break;
        }
        int left = remainingMs(deadline);
        if (left == 0) break;
        readOnce(left < 20 ? left : 20);
    }
    return output_;
}

bool ChildProcess::reap(int options) {
    if (exitCode_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::wait4(pid_, &status, options, &usage_);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    endedAt_ = Clock::now();
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::optional<int> ChildProcess::wait(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reap(WNOHANG)) {
        if (remainingMs(deadline) == 0) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return exitCode_;
}

std::optional<termios> ChildProcess::terminalSettings() const {
    termios t{};
    if (terminal_ < 0 || ::tcgetattr(terminal_, &t) != 0) return std::nullopt;
    return t;
}

}  // namespace vex::test
