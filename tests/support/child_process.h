// A program run as a BBS runs a door: in its game directory, with its standard input and output
// on pipes or on a pseudo-terminal, and no other controlling terminal.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::test {

class ChildProcess {
  public:
    enum class Line {
        Pipes,            // standard input and output are two pipes; no controlling terminal
        Terminal,         // both are one pseudo-terminal, which is also the controlling terminal
        PipesAndConsole,  // pipes, and a pseudo-terminal as the controlling terminal beside them
    };
    struct Options {
        std::string program{};
        std::string directory{};
        Line line = Line::Pipes;
        bool closeInput = false;   // start without standard input
        bool closeOutput = false;  // start without standard output
        std::vector<std::string> arguments{};
    };

    explicit ChildProcess(const Options& options);
    // Whether this system can make pseudo-terminals at all.
    static bool pseudoTerminalsAvailable();
    ~ChildProcess();  // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // Bytes the caller types.
    void send(std::string_view bytes);
    // Hangs up the line: closes the pipe into the program, or the terminal's master side.
    void hangUp();
    void signal(int sig);

    // Keys typed on the controlling terminal (Line::PipesAndConsole only).
    void sendConsole(std::string_view bytes);
    // Reads until the output so far contains marker, the output ends or the time is up; returns
    // everything received since the start.
    const std::string& readUntil(std::string_view marker, int timeoutMs = 5000);
    // The same for what the program shows on the controlling terminal.
    const std::string& readConsoleUntil(std::string_view marker, int timeoutMs = 5000);
    const std::string& readToEnd(int timeoutMs = 5000);
    // Reads once what arrives within the timeout: keeps the output of several programs flowing.
    void readSome(int timeoutMs = 0) { readOnce(timeoutMs); }
    const std::string& output() const { return out_.bytes; }
    // The size of each read that returned bytes: one per write of the program while the reader
    // keeps up with it.
    const std::vector<std::size_t>& chunks() const { return out_.chunks; }

    // Waits for the end; the exit code, 128 + the signal for a killed program, or nullopt when
    // it is still running after the timeout.
    std::optional<int> wait(int timeoutMs = 5000);
    // The moment the end was seen, and the program's resource use (after wait).
    std::chrono::steady_clock::time_point endedAt() const { return endedAt_; }
    const rusage& usage() const { return usage_; }

    // The pseudo-terminal's settings now, and as they were before the program started
    // (Line::Terminal and Line::PipesAndConsole).
    std::optional<termios> terminalSettings() const;
    const std::optional<termios>& initialTerminalSettings() const { return initialSettings_; }

  private:
    struct Stream {
        int fd = -1;
        bool ended = false;
        std::string bytes;
        std::vector<std::size_t> chunks;
    };
    // Reads what arrives on either stream within the timeout: the console is read all along,
    // as the operator's terminal would, so that the program never waits for it.
    void readOnce(int timeoutMs);
    const std::string& readUntil(Stream& s, std::string_view marker, int timeoutMs);
    bool reap(int options);

    pid_t pid_ = -1;
    int toChild_ = -1;
    Stream out_;         // from the program's standard output (the terminal's master side)
    Stream console_;     // from the master side of the controlling terminal beside the pipes
    int terminal_ = -1;  // the parent's descriptor of the pseudo-terminal's slave side
    std::optional<termios> initialSettings_;
    std::optional<int> exitCode_;
    std::chrono::steady_clock::time_point endedAt_{};
    rusage usage_{};
};

}  // namespace vex::test
