// A built program run as a child process in a game directory, its standard input, output and
// error on pipes, with no controlling terminal: as a BBS starts a door.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vex::test {

// The exit code the sanitizers give a child that they stopped, set for every child.
inline constexpr int kSanitizerExitCode = 86;

class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::string& directory);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes to the child's standard input; the input stays open until closeInput.
    void send(std::string_view bytes);
    void closeInput();
    // Collects the child's output until it ends or the time has passed; true when it ended.
    bool waitFor(std::chrono::milliseconds limit);
    // Sends the signal (SIGKILL: the child dies at once) and waits for the end.
    void kill(int signal);

    bool ended() const { return ended_; }
    // The exit code of a child that ended by itself; nullopt when a signal ended it.
    std::optional<int> exitCode() const { return exitCode_; }
    int signal() const { return signal_; }
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }

  private:
    void collect(int timeoutMs);
    void reap(bool block);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool ended_ = false;
    std::optional<int> exitCode_;
    int signal_ = 0;
    std::string output_;
    std::string errors_;
};

}  // namespace vex::test
