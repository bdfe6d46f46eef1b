// The Linux platform: the caller's line on standard input and output, the controlling terminal
// as the local console, the system clock, a ticker thread and the files of a game directory.
#pragma once

#include <termios.h>
#include <time.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "door/platform/platform.h"

namespace vex {

class PosixFileSystem : public FileSystem {
  public:
    explicit PosixFileSystem(std::string directory = ".");
    std::optional<Handle> open(std::string_view name, bool writable) override;
    std::optional<Handle> create(std::string_view name) override;
    long read(Handle h, uint64_t offset, std::span<uint8_t> out) override;
    long write(Handle h, uint64_t offset, std::span<const uint8_t> in) override;
    std::optional<Handle> openToAppend(std::string_view name) override;
    long append(Handle h, std::span<const uint8_t> in) override;
    std::optional<uint64_t> size(Handle h) override;
    bool truncate(Handle h, uint64_t size) override;
    bool sync(Handle h) override;
    bool syncDirectory() override;
    std::optional<BootId> bootId() override;
    std::optional<Handle> createReplacement(std::string_view name) override;
    bool commitReplacement(Handle h) override;
    void close(Handle h) override;
    bool remove(std::string_view name) override;
    bool rename(std::string_view from, std::string_view to) override;
    std::vector<std::string> list() override;
    std::optional<std::vector<std::string>> listDirectory(std::string_view name) override;

    const std::string& directory() const { return directory_; }
    std::string path(std::string_view name) const;

  private:
    struct Replacement {
        std::string temporary;
        std::string target;
    };
    std::string directory_;
    std::map<Handle, Replacement> replacements_;
};

// The locks of a game directory (see common/game_lock.h for which bytes mean what). A wait for
// the files blocks in the kernel and is cut short by a timer signal to the waiting thread, so
// the session can look at its line and clock between waits; the waits come from one thread.
class PosixGameLocks : public GameLocks {
  public:
    explicit PosixGameLocks(std::string directory);
    ~PosixGameLocks() override;
    PosixGameLocks(const PosixGameLocks&) = delete;
    PosixGameLocks& operator=(const PosixGameLocks&) = delete;
    LockResult holdGame() override;
    LockResult joinShared() override;
    LockResult takeFiles(int milliseconds) override;
    void releaseFiles() override;
    LockResult holdShip(uint16_t player) override;
    bool shipInPlayElsewhere(uint16_t player) override;
    void releaseAll() override;

  private:
    LockResult waitForByte(int64_t byte, int milliseconds);
    LockResult followLockFile();
    bool armTimer(int milliseconds);
    void disarmTimer();

    std::string directory_;
    std::unique_ptr<GameLock> game_;
    // In the shared game: the lock file and the game directory, with the session's locks.
    int lockFile_ = -1;
    int directoryFd_ = -1;
    bool nextInLine_ = false;
    bool filesTaken_ = false;
    std::vector<uint16_t> ships_;
    timer_t timer_{};
    bool timerMade_ = false;
};

class SystemClock : public Clock {
  public:
    ClockReading now() override;
};

// A terminal descriptor put in raw mode for the session and restored on every exit: by the
// destructor, or on a crash by restoreSavedTerminals.
class RawMode {
  public:
    explicit RawMode(int fd);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
    // The terminal's erase character as it was before raw mode.
    uint8_t eraseChar() const { return erase_; }

  private:
    int fd_;
    bool active_ = false;
    int slot_ = -1;  // where the settings are kept for restoreSavedTerminals
    termios saved_{};
    uint8_t erase_ = 0x7F;
};

// Gives every terminal now in raw mode its settings back; safe in a signal handler.
void restoreSavedTerminals();

// Makes the program give its terminals their settings back when it dies of a fatal signal
// (SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGQUIT) or in std::terminate, and then die as it
// would have. Done once; PosixPlatform does it.
void restoreTerminalsOnCrash();

// Bytes from a descriptor, read without blocking into a buffer.
class InputBuffer {
  public:
    explicit InputBuffer(int fd) : fd_(fd) {}
    // Reads what is waiting, without blocking; marks the input ended at its end or on an error.
    void fill();
    bool empty() const { return head_ == data_.size(); }
    bool ended() const { return ended_; }
    uint8_t take();
    int fd() const { return fd_; }

  private:
    int fd_;
    std::string data_;
    std::size_t head_ = 0;
    bool ended_ = false;
};

// Output to a descriptor that never blocks the program and leaves the descriptor's own mode
// alone, since the program shares it with the BBS: a socket is sent to without waiting, a
// terminal or a pipe is written through a non-blocking description of its own, and anything else
// (or one that cannot be opened again) is written only when poll finds room, at most PIPE_BUF
// bytes at a time, which a pipe with room takes whole.
class OutputChannel {
  public:
    explicit OutputChannel(int fd);
    ~OutputChannel();
    OutputChannel(const OutputChannel&) = delete;
    OutputChannel& operator=(const OutputChannel&) = delete;
    // Writes what the descriptor takes now: the number of bytes (0 when none fit just now), or
    // -1 when its far end is gone.
    long write(std::span<const uint8_t> bytes);
    // The descriptor to poll for room.
    int pollFd() const { return own_ >= 0 ? own_ : fd_; }

  private:
    int fd_;
    int own_ = -1;
    bool socket_ = false;
};

class StdioLine : public CallerLine {
  public:
    // present: whether the descriptors were open when the program started.
    StdioLine(int in, int out, bool present = true);
    bool initialise() override;
    bool carrier() override;
    bool inputAvailable() override;
    uint8_t receive() override;
    long transmit(std::span<const uint8_t> bytes) override;
    int inputFd() const { return in_.fd(); }
    int outputFd() const { return out_.pollFd(); }

  private:
    bool usable_;  // both descriptors open, and open since the program started
    InputBuffer in_;
    OutputChannel out_;
    bool lost_ = false;
    bool lastWasCr_ = false;
    std::optional<uint8_t> pending_;
    void pull();
};

class TerminalConsole : public LocalConsole {
  public:
    TerminalConsole(int in, int out, uint8_t eraseChar);
    void display(std::span<const uint8_t> bytes) override;
    bool keyWaiting() override;
    uint8_t readKey() override;
    int inputFd() const { return in_.ended() ? -1 : in_.fd(); }

  private:
    InputBuffer in_;
    OutputChannel out_;
    uint8_t erase_;
    bool stuck_ = false;  // the last output was dropped
    bool lastWasCr_ = false;
    std::optional<uint8_t> pending_;
    void pull();
};

// Ten ticks a second: fine enough for the limits, and the key wait wakes once per tick, so an
// idle caller costs twenty wake-ups a second between the ticker and the wait.
class ThreadTicker : public TickSource {
  public:
    explicit ThreadTicker(uint8_t ticksPerSecond = 10) : rate_(ticksPerSecond) {}
    ~ThreadTicker() override { remove(); }
    uint8_t ticksPerSecond() const override { return rate_; }
    bool install(std::function<void()> handler) override;
    void remove() override;

  private:
    uint8_t rate_;
    std::jthread thread_;
};

class PosixPlatform : public Platform {
  public:
    explicit PosixPlatform(std::string gameDirectory = ".");
    ~PosixPlatform() override;
    Clock& clock() override { return clock_; }
    FileSystem& files() override { return files_; }
    GameLocks& gameLocks() override { return locks_; }
    TickSource& ticks() override { return ticks_; }
    CallerLine& callerLine() override;
    LocalConsole* localConsole(bool localMode) override;
    void waitForInput(int milliseconds) override;
    void waitForOutput(int milliseconds) override;
    bool stopRequested() override;

  private:
    SystemClock clock_;
    PosixFileSystem files_;
    PosixGameLocks locks_;
    ThreadTicker ticks_;
    std::unique_ptr<RawMode> stdinRaw_;
    std::unique_ptr<RawMode> ttyRaw_;
    std::unique_ptr<StdioLine> line_;
    std::unique_ptr<TerminalConsole> console_;
    int ttyFd_ = -1;
    bool lineMissing_ = false;  // standard input or output was closed at the start
    bool consoleChosen_ = false;
    bool localMode_ = false;
};

// Set by SIGHUP, SIGTERM and SIGINT: the caller is gone or the system ends the program.
bool hangUpSignalled();

}  // namespace vex
