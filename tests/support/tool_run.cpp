// Runs a built program in a directory and collects its exit status and output.
#include "tests/support/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vex::test {
namespace {

// Reads both descriptors until each reports its end (end of file, or EIO for a terminal);
// false when nothing came for ten seconds.
bool drain(int outFd, std::string& out, int errFd, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = errFd >= 0 ? 2 : 1;
    while (open > 0) {
        if (::poll(fds, 2, 10000) <= 0) return false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

}  // namespace

std::string builtProgram(const std::string& name) {
    return std::string(VEX_BIN_DIR) + "/" + name;
}

ToolRun runTool(const std::string& program, const std::string& dir, bool onTerminal) {
    return runTool(program, dir, {}, onTerminal);
}

ToolRun runTool(const std::string& program, const std::string& dir,
                const std::vector<std::string>& args, bool onTerminal) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    int terminal = -1, slave = -1;
    if (onTerminal) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return {};
        // Opened here, so that the terminal does not report its end before the child has it.
        slave = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) return {};
    } else if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        return {};
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        if (onTerminal) {
            ::dup2(slave, 1);
            ::dup2(slave, 2);
        } else {
            ::dup2(outPipe[1], 1);
            ::dup2(errPipe[1], 2);
        }
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ToolRun run;
    bool ended = false;
    if (onTerminal) {
        ::close(slave);
        if (pid > 0) ended = drain(terminal, run.out, -1, run.err);
        ::close(terminal);
    } else {
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        if (pid > 0) ended = drain(outPipe[0], run.out, errPipe[0], run.err);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
    }
    if (pid < 0) return run;
    if (!ended) ::kill(pid, SIGKILL);  // a program that hangs fails its test
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vex::test
