// Real programs started by the end-to-end tests: on a pseudo-terminal as a BBS starts a door,
// or with their standard error read through a pipe.
#include "tests/support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace vex::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Runs in the forked child and does not come back. The directory is changed first, so a relative
// program path is looked up from there. Exit code 126 means the directory could not be entered,
// 127 that the program could not be started; _exit leaves the buffers and exit handlers copied
// from the test alone.
[[noreturn]] void execIn(const std::string& directory, const std::string& program,
                         const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// A program that exits with 3 gives 3; one killed by SIGKILL (9) gives 128 + 9 = 137.
int decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Waits for pid up to the limit; kills it when the limit passes.
int reap(pid_t pid, std::chrono::milliseconds limit, bool& reaped, int& code,
         const std::function<void()>& drain) {
    // A process can be waited for only once, so later calls answer from the stored code.
    if (reaped) return code;
    auto end = SteadyClock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            code = decode(status);
            return code;
        }
        // The check comes after waitpid, so a limit of 0 still looks once. The process is left
        // running here; the destructors do the killing.
        if (SteadyClock::now() >= end) return -1;
        // A program blocked on a full terminal or pipe would never end, so its output is taken
        // while waiting.
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A pid of -1 given to kill() would signal every process the test may signal, and a reaped pid may
// belong to another process by now; both are turned away first.
void killAndReap(pid_t pid, bool& reaped) {
    if (pid <= 0 || reaped) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    reaped = true;
}

}  // namespace

PtyProcess::PtyProcess(const std::string& program, const std::vector<std::string>& args,
                       const std::string& directory, bool outputStopped) {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
    // Done before the fork, so that the program cannot write anything before the output is
    // stopped.
    if (outputStopped) tcflow(slave, TCOOFF);
    pid_ = fork();
    if (pid_ == 0) {
        close(master_);
        // Only a session leader without a controlling terminal can take one, so setsid must come
        // before TIOCSCTTY.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        if (slave > STDERR_FILENO) close(slave);
        execIn(directory, program, args);
    }
    if (outputStopped) {
        slave_ = slave;
    } else {
        close(slave);
    }
    // readSome and type both count on EAGAIN to tell them that there is nothing to read or no room
    // to write.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
    killAndReap(pid_, reaped_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

// Does nothing when the output was never stopped or has been resumed already, since slave_ is -1
// then.
void PtyProcess::resumeOutput() {
    if (slave_ < 0) return;
    tcflow(slave_, TCOON);
    close(slave_);
    slave_ = -1;
}

// The program waits for room in poll(), not in a write that would block.
bool PtyProcess::waitingToWrite() const {
    // The file begins with the number of the system call the process is blocked in. For a process
    // on the CPU it holds a word instead, which does not parse as a number, so the answer is
    // false.
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long number = -1;
    in >> number;
    return number == SYS_poll || number == SYS_ppoll;
}

void PtyProcess::type(std::string_view keys) {
    std::size_t done = 0;
    while (done < keys.size() && master_ >= 0) {
        ssize_t n = write(master_, keys.data() + done, keys.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            // When the terminal takes no more keys, the output is read, so that a program stuck
            // writing can go on and take its input.
            readSome(5);
        }
    }
}

void PtyProcess::readSome(int timeoutMs) {
    if (master_ < 0) return;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            output_.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // EIO: the program has closed its terminal; wait a little so callers don't spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return;
    }
}

bool PtyProcess::waitFor(std::string_view text, std::size_t from, std::chrono::milliseconds limit) {
    auto end = SteadyClock::now() + limit;
    // The search starts again at from on each pass, so a text split between two reads is still
    // found.
    while (output_.find(text, std::min(from, output_.size())) == std::string::npos) {
        if (SteadyClock::now() >= end) return false;
        readSome(20);
    }
    return true;
}

// Each arrival starts the quiet time anew, and there is no overall limit: a program that keeps
// writing keeps the caller here.
void PtyProcess::settle(std::chrono::milliseconds quiet) {
    std::size_t seen = output_.size();
    auto until = SteadyClock::now() + quiet;
    while (SteadyClock::now() < until) {
        readSome(10);
        if (output_.size() != seen) {
            seen = output_.size();
            until = SteadyClock::now() + quiet;
        }
    }
}

bool PtyProcess::answerUntilEnd(const std::vector<Answer>& answers, std::size_t from,
                                std::chrono::milliseconds limit) {
    auto end = SteadyClock::now() + limit;
    // A limit of 0 makes wait() a mere look at whether the program has ended.
    while (wait(std::chrono::milliseconds(0)) == -1) {
        if (SteadyClock::now() >= end) return false;
        settle(std::chrono::milliseconds(50));
        std::size_t first = std::string::npos;
        const Answer* answer = nullptr;
        for (const Answer& a : answers) {
            std::size_t at = output_.find(a.first, std::min(from, output_.size()));
            // Prompts found at the same place go to the one listed first, and a prompt not found
            // (npos) is never smaller than first.
            if (at < first) first = at, answer = &a;
        }
        if (!answer) continue;
        type(answer->second);
        // Moves past the answered prompt, so it is answered again only when the program shows it
        // again.
        from = first + answer->first.size();
    }
    return true;
}

void PtyProcess::hangUp() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    // With -1 here, type and readSome return at once and the destructor does not close the
    // descriptors twice.
    master_ = slave_ = -1;
}

int PtyProcess::wait(std::chrono::milliseconds limit) {
    int code = reap(pid_, limit, reaped_, code_, [this] { readSome(0); });
    // What the program wrote last is still in the terminal.
    if (code != -1) readSome(0);
    return code;
}

LoggedProcess::LoggedProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::string& directory) {
    int fds[2];
    // dup2 clears the close-on-exec flag on its copy, so of this pipe the program keeps only its
    // standard error.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        execIn(directory, program, args);
    }
    close(fds[1]);
    err_ = fds[0];
    fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
}

LoggedProcess::~LoggedProcess() {
    killAndReap(pid_, reaped_);
    if (err_ >= 0) close(err_);
}

void LoggedProcess::readSome(int timeoutMs) {
    if (err_ < 0) return;
    pollfd p{err_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = read(err_, buf, sizeof buf)) > 0) log_.append(buf, static_cast<std::size_t>(n));
    // End of file: no process holds the writing end any more. waitFor sees the -1 and gives up
    // without waiting for its limit, but only after searching the log once more.
    if (n == 0) {
        close(err_);
        err_ = -1;
    }
}

bool LoggedProcess::waitFor(std::string_view text, std::size_t from,
                            std::chrono::milliseconds limit) {
    auto end = SteadyClock::now() + limit;
    while (log_.find(text, std::min(from, log_.size())) == std::string::npos) {
        if (SteadyClock::now() >= end || err_ < 0) return false;
        readSome(20);
    }
    return true;
}

void LoggedProcess::signal(int sig) {
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

int LoggedProcess::wait(std::chrono::milliseconds limit) {
    return reap(pid_, limit, reaped_, code_, [this] { readSome(0); });
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> kids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The name in brackets may itself hold spaces and brackets, so fields are counted from the
        // last one: in "12 (a) b) S 1" the state S stands two characters after it, then the parent
        // 1.
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid && state != 'Z') kids.push_back(std::stoi(name));
    }
    return kids;
}

// A zombie still has its stat file, so the state is checked too; a missing file means the process
// is gone.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace vex::test
