// A built program run as a child process in a game directory, its standard input, output and
// error on pipes, with no controlling terminal: as a BBS starts a door.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace vex::test {
namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::string& directory) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // The environment, made before the fork: the sanitizers give their own exit code.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("ASAN_OPTIONS=") || v.starts_with("UBSAN_OPTIONS=")) continue;
        env.emplace_back(v);
    }
    env.push_back("ASAN_OPTIONS=exitcode=" + std::to_string(kSanitizerExitCode));
    env.push_back("UBSAN_OPTIONS=print_stacktrace=1:exitcode=" +
                  std::to_string(kSanitizerExitCode));
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::setsid();
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(path.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    ::fcntl(err_, F_SETFL, O_NONBLOCK);
    ::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
    if (!ended_) kill(SIGKILL);
    closeFd(in_);
    closeFd(out_);
    closeFd(err_);
}

void ChildProcess::send(std::string_view bytes) {
    while (!bytes.empty() && in_ >= 0) {
        ssize_t n = ::write(in_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the child has gone
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ChildProcess::closeInput() {
    closeFd(in_);
}

void ChildProcess::collect(int timeoutMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    char buf[8192];
    for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0) continue;
        ssize_t n;
        while ((n = ::read(fds[i].fd, buf, sizeof buf)) > 0)
            (i == 0 ? output_ : errors_).append(buf, static_cast<std::size_t>(n));
    }
}

void ChildProcess::reap(bool block) {
    if (ended_) return;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return;
    ended_ = true;
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
}

bool ChildProcess::waitFor(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        reap(false);
        if (ended_) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        collect(static_cast<int>(std::min<long>(left.count(), 5)));
    }
    collect(0);  // what was written just before the end
    return true;
}

void ChildProcess::kill(int sig) {
    if (ended_) return;
    ::kill(pid_, sig);
    reap(true);
    collect(0);
}

}  // namespace vex::test
