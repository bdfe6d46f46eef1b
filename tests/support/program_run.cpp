// Runs one of the built programs as the BBS would: in a game directory, keys on a pipe.
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace vex::test {

// Forks the program with a pipe on each side, writes the whole input before reading, then collects
// output until the pipe ends or the deadline passes. The child's exit status is fetched last, and
// its input pipe stays open until then. A failed pipe or fork gives back the default result, with
// exitCode -1.
ProgramRun runProgram(const std::string& program, const std::string& dir, const std::string& input,
                      int timeoutSeconds) {
    ProgramRun run;
    int in[2], out[2];
    if (pipe(in) != 0) return run;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: the program finds no local console
        if (chdir(dir.c_str()) != 0) _exit(127);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    // With this copy left open, read() below would never give 0, and each run would last until the
    // timeout.
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return run;
    }
    // A program that ends before taking its input makes write() fail and the loop stop, instead of
    // SIGPIPE ending the tests.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buf[4096];
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        run.output.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(in[1]);
    close(out[0]);
    // A program killed by a signal keeps -1; 127 can also mean that chdir or execl failed.
    if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace vex::test
