// One run of the game program for a caller: its drop file in the node's directory, and the
// process, started clean, on a pseudo-terminal whose master side the host relays. The kernel
// tells the host's loop when the door has ended (a pidfd), so that no door is ever asked.
#include "host/game/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/base/write_all.h"

namespace vex::host {
namespace {

constexpr char kDropName[] = "DORINFO1.DEF";

// In the child, between fork and exec: only async-signal-safe calls. The door gets every
// signal at its default and none blocked, whatever the host inherited, the terminal as its
// standard input and output, /dev/null as its standard error (the host's log is not the
// door's), and no other descriptor.
[[noreturn]] void runChild(int slave, pid_t parent, const char* dir, char* const argv[]) {
    // Through the system call itself, since the C library keeps two signals of its own from
    // signal(): a zeroed kernel sigaction is the default action, no flags, an empty mask.
    for (int sig = 1; sig < NSIG; ++sig) {
        unsigned long zero[8] = {};
        syscall(SYS_rt_sigaction, sig, zero, nullptr, (NSIG - 1) / 8);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The door must not outlive the host.
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) _exit(126);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(slave, STDIN_FILENO) < 0 || dup2(slave, STDOUT_FILENO) < 0 ||
        dup2(null, STDERR_FILENO) < 0)
        _exit(126);
    close_range(STDERR_FILENO + 1, ~0U, 0);
    if (chdir(dir) != 0) _exit(126);
    execv(argv[0], argv);
    _exit(127);
}

// To the door's process group, and to the door itself in case it has not made its group yet.
void signalDoor(pid_t pid, int sig) {
    ::kill(-pid, sig);
    ::kill(pid, sig);
}

}  // namespace

DoorProcess::DoorProcess(const std::string& program, const std::string& gameDirectory,
                         const std::string& nodeDirectory, const std::string& dropFile,
                         const std::vector<std::string>& options) {
    dropPath_ = nodeDirectory + "/" + kDropName;
    ::unlink(dropPath_.c_str());
    int fd = ::open(dropPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || !writeAll(fd, dropFile)) {
        error_ = std::string("cannot write the drop file: ") + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return;
    }
    ::close(fd);

    // The door's terminal starts raw, so nothing the caller types early is echoed or changed by
    // the terminal before the door takes it over.
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    cfsetispeed(&raw, B38400);
    cfsetospeed(&raw, B38400);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, &raw, &size) != 0) {
        error_ = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        master_ = -1;
        return;
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    // Made before the fork: the child may not allocate.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
    argv.push_back(dropPath_.data());
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("cannot start the door: ") + std::strerror(errno);
        ::close(slave);
        return;
    }
    if (pid == 0) runChild(slave, parent, gameDirectory.c_str(), argv.data());
    ::close(slave);
    // The child cannot be reaped before this (nothing else waits for it), so its pid names it;
    // the kernel makes the pidfd close-on-exec.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd_ < 0) {
        error_ = std::string("cannot watch the door: ") + std::strerror(errno);
        signalDoor(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);  // killed at once: it ends without anyone's help
        closeTerminal();
        return;
    }
    pid_ = pid;
}

DoorProcess::~DoorProcess() {
    endWatch_.reset();
    kill();
    if (pidfd_ >= 0) ::close(pidfd_);
    closeTerminal();
    removeDropFile();
}

void DoorProcess::watchEnd(EventLoop& loop, std::function<void()> onEnd) {
    endWatch_ = std::make_unique<IoWatch>(loop, [this, onEnd = std::move(onEnd)](short) {
        if (!reap()) return;
        endWatch_->stop();
        onEnd();
    });
    endWatch_->watch(pidfd_, POLLIN);
}

void DoorProcess::removeDropFile() {
    if (!dropPath_.empty()) ::unlink(dropPath_.c_str());
    dropPath_.clear();
}

void DoorProcess::closeTerminal() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void DoorProcess::hangUp() {
    if (started() && !ended()) signalDoor(pid_, SIGHUP);
}

void DoorProcess::kill() {
    if (started() && !ended()) signalDoor(pid_, SIGKILL);
}

bool DoorProcess::reap() {
    if (!started() || ended()) return ended();
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = status;
        removeDropFile();
    }
    return ended();
}

int DoorProcess::exitCode() const {
    if (!status_) return -1;
    if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
    if (WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
    return -1;
}

}  // namespace vex::host
