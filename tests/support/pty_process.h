// Real programs started by the end-to-end tests: on a pseudo-terminal as a BBS starts a door,
// or with their standard error read through a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vex::test {

// A program on a new pseudo-terminal that is its controlling terminal, in the terminal's
// default cooked mode (echo, line editing, CR and LF translation), as BBS software leaves it.
// Its standard error stays the test's own.
class PtyProcess {
  public:
    // With outputStopped the terminal starts with its output suspended (as by XOFF, though
    // raw mode does not lift it): the program's first write blocks until resumeOutput().
    PtyProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& directory, bool outputStopped = false);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    pid_t pid() const { return pid_; }
    int terminal() const { return master_; }
    // Types keys at the terminal.
    void type(std::string_view keys);
    // Reads until the output holds text (after position from); false after the time limit.
    bool waitFor(std::string_view text, std::size_t from = 0,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Reads until nothing more arrives for the quiet time.
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
    // A prompt the program may show, and the keys typed when it does.
    using Answer = std::pair<std::string, std::string>;
    // Answers the prompts as they appear after position from, the earliest first, until the
    // program ends or the time is up; false when it has not ended.
    bool answerUntilEnd(const std::vector<Answer>& answers, std::size_t from = 0,
                        std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Everything the program wrote so far.
    const std::string& output() const { return output_; }
    // Closes the terminal, as a hang-up does.
    void hangUp();
    void resumeOutput();
    // Whether the program's main thread is waiting: with the output stopped, for room to write
    // its first output in.
    bool waitingToWrite() const;
    // Waits for the end and gives the exit code (128 + signal), with everything the program
    // wrote read; -1 after the time limit.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

  private:
    void readSome(int timeoutMs);
    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;  // kept only while the output is stopped
    bool reaped_ = false;
    int code_ = -1;
    std::string output_;
};

// A program whose standard error is read by the test; standard input and output are
// /dev/null.
class LoggedProcess {
  public:
    LoggedProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory);
    ~LoggedProcess();
    LoggedProcess(const LoggedProcess&) = delete;
    LoggedProcess& operator=(const LoggedProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Reads the standard error until it holds text (after position from).
    bool waitFor(std::string_view text, std::size_t from = 0,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
    const std::string& log() const { return log_; }
    void signal(int sig);
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

  private:
    void readSome(int timeoutMs);
    pid_t pid_ = -1;
    int err_ = -1;
    bool reaped_ = false;
    int code_ = -1;
    std::string log_;
};

// The processes whose parent is pid.
std::vector<pid_t> childrenOf(pid_t pid);
// Whether a process with this pid is still there (and not a zombie).
bool running(pid_t pid);

}  // namespace vex::test
