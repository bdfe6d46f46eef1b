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

// Clamped at 0, since poll takes a negative timeout as no limit. Part milliseconds are cut off, so
// 0.9 ms left already counts as expired.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// The -1 makes a second call harmless, where closing the old number again could hit a descriptor
// opened since.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A pseudo-terminal: the master side and the slave's name; the parent keeps a slave descriptor
// so that the settings can be read after the program has ended.
struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    std::string slaveName;

    // On failure, descriptors already opened stay in the fields for the caller to close. O_NOCTTY
    // keeps the terminal from becoming the test program's own controlling terminal.
    bool open() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
        slaveName = ::ptsname(master);
        slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return slave >= 0;
    }
};

// In the child: a new session whose controlling terminal is the named terminal; its descriptor.
int takeControllingTerminal(const std::string& name) {
    int fd = ::open(name.c_str(), O_RDWR);
    // _exit skips the exit handlers and buffered output copied from the parent. The codes 125, 126
    // and 127 tell a failed terminal, chdir and execv apart.
    if (fd < 0) _exit(125);
    ::ioctl(fd, TIOCSCTTY, 0);
    return fd;
}

// The program's argument vector, made before the fork (the child may not allocate).
std::vector<char*> argumentVector(const ChildProcess::Options& o) {
    // The pointers lead into the strings of `o`, which must therefore outlive the vector.
    std::vector<char*> argv{const_cast<char*>(o.program.c_str())};
    for (const std::string& a : o.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

[[noreturn]] void startProgram(const ChildProcess::Options& o, char* const* argv) {
    if (::chdir(o.directory.c_str()) != 0) _exit(126);
    if (o.closeInput) ::close(STDIN_FILENO);
    if (o.closeOutput) ::close(STDOUT_FILENO);
    ::execv(o.program.c_str(), argv);
    _exit(127);
}

}  // namespace

bool ChildProcess::pseudoTerminalsAvailable() {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    ::close(master);
    return true;
}

// With SIGPIPE ignored, writing to a program that has ended fails with an error instead of killing
// the test; the setting also passes through execv. When a terminal or pipe cannot be made, the
// constructor returns without starting anything.
ChildProcess::ChildProcess(const Options& o) {
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<char*> argv = argumentVector(o);
    PseudoTerminal pty;
    if (o.line != Line::Pipes) {
        if (!pty.open()) {
            closeFd(pty.master);
            closeFd(pty.slave);
            return;
        }
        terminal_ = pty.slave;
        termios t{};
        // Read before the fork, so the program cannot have changed them yet.
        if (::tcgetattr(terminal_, &t) == 0) initialSettings_ = t;
    }
    if (o.line == Line::Terminal) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            int fd = takeControllingTerminal(pty.slaveName);
            ::dup2(fd, STDIN_FILENO);
            ::dup2(fd, STDOUT_FILENO);
            if (fd > STDERR_FILENO) ::close(fd);
            startProgram(o, argv.data());
        }
        // One master descriptor serves both directions here, which is why hangUp and the
        // destructor compare the two before closing.
        toChild_ = pty.master;
        out_.fd = pty.master;
        return;
    }
    // Close-on-exec keeps these ends out of other children: a later one holding in[1] would stop
    // this program from seeing the end of its input. The copies dup2 makes do not carry the flag.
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
        // The session keeps its controlling terminal after this descriptor is closed, while input
        // and output stay on the pipes.
        if (o.line == Line::PipesAndConsole) ::close(takeControllingTerminal(pty.slaveName));
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        startProgram(o, argv.data());
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent has closed its copy of out[1]; otherwise reading out[0] would not report the end
    // when the program exits.
    toChild_ = in[1];
    out_.fd = out[0];
    console_.fd = pty.master;
}

ChildProcess::~ChildProcess() {
    // The blocking reap after SIGKILL leaves no zombie behind.
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    if (out_.fd == toChild_) out_.fd = -1;
    closeFd(toChild_);
    closeFd(out_.fd);
    closeFd(console_.fd);
    closeFd(terminal_);
}

// Goes on after partial or interrupted writes; any other failure drops the rest without notice.
// Output is not read meanwhile.
void ChildProcess::send(std::string_view bytes) {
    while (!bytes.empty() && toChild_ >= 0) {
        ssize_t n = ::write(toChild_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ChildProcess::sendConsole(std::string_view bytes) {
    if (console_.fd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(console_.fd, bytes.data(), bytes.size());
    }
}

// On pipes this ends only the input, and output can still be read. On a terminal the shared master
// closes, so reading stops too.
void ChildProcess::hangUp() {
    if (out_.fd == toChild_) out_.fd = -1;
    closeFd(toChild_);
}

void ChildProcess::signal(int sig) {
    // Once reaped, the process number may belong to another process, so no signal is sent then.
    if (pid_ > 0 && !exitCode_) ::kill(pid_, sig);
}

// Waits once for either stream, then does one read on each that is ready; `chunks` keeps the size
// of every read.
void ChildProcess::readOnce(int timeoutMs) {
    Stream* streams[2] = {&out_, &console_};
    pollfd fds[2];
    Stream* polled[2];
    nfds_t n = 0;
    for (Stream* s : streams) {
        if (s->fd < 0 || s->ended) continue;
        fds[n] = {s->fd, POLLIN, 0};
        polled[n++] = s;
    }
    if (n == 0 || ::poll(fds, n, timeoutMs) <= 0) return;
    for (nfds_t i = 0; i < n; ++i) {
        // A hang-up also sets revents, so the read below runs and finds the end.
        if (fds[i].revents == 0) continue;
        Stream& s = *polled[i];
        char buf[65536];
        ssize_t got = ::read(s.fd, buf, sizeof buf);
        if (got > 0) {
            s.bytes.append(buf, static_cast<std::size_t>(got));
            s.chunks.push_back(static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            s.ended = true;  // end of the pipe, or EIO from a terminal nobody holds
        }
    }
}

// Searches everything received so far, so a marker that came earlier matches at once. The result
// is the same on timeout or end, and the caller must look for the marker itself.
const std::string& ChildProcess::readUntil(Stream& s, std::string_view marker, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (s.bytes.find(marker) == std::string::npos && !s.ended && s.fd >= 0) {
        int left = remainingMs(deadline);
        if (left == 0) break;
        readOnce(left);
    }
    return s.bytes;
}

const std::string& ChildProcess::readUntil(std::string_view marker, int timeoutMs) {
    return readUntil(out_, marker, timeoutMs);
}

const std::string& ChildProcess::readConsoleUntil(std::string_view marker, int timeoutMs) {
    return readUntil(console_, marker, timeoutMs);
}

const std::string& ChildProcess::readToEnd(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!out_.ended && out_.fd >= 0) {
        // The end is checked before the last reads, so what the program wrote before exiting is
        // already buffered for them.
        if (exitCode_ || reap(WNOHANG)) {
            // The program is gone: take what is still buffered (a terminal never reports its end
            // while the test holds its slave side).
            std::size_t before;
            do {
                before = out_.bytes.size();
                readOnce(0);
            } while (out_.bytes.size() != before && !out_.ended);
            break;
        }
        int left = remainingMs(deadline);
        if (left == 0) break;
        // Short waits let the program's end be noticed: with 50 ms left and no output, about 20,
        // 20 and 10.
        readOnce(left < 20 ? left : 20);
    }
    return out_.bytes;
}

// With WNOHANG a running program gives false; with 0 the call blocks until it ends. The first
// success stores the code, which later calls reuse.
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
    // Death by signal is reported as a shell does: SIGKILL, 9, gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// A timeout of 0 checks just once. No output is read here, so a program stuck on a full pipe will
// not end during the wait.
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
    // Asks through the slave descriptor the parent kept, so it also works after the program has
    // ended.
    if (terminal_ < 0 || ::tcgetattr(terminal_, &t) != 0) return std::nullopt;
    return t;
}

}  // namespace vex::test
