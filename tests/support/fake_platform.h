// Test stand-ins for the platform: a scripted caller line, a recording console, a settable clock,
// ticks advanced by hand, and real files in a temporary game directory.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "door/platform/platform.h"
#include "door/platform/platform_posix.h"

namespace vex::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Everything below the directory by its path there: a file with its bytes, a folder as its
    // path and a "/" with no bytes.
    std::map<std::string, std::string> snapshot() const;

  private:
    std::string path_;
};

class FakeClock : public Clock {
  public:
    ClockReading reading;
    // Readings handed out one per read before `reading`; each one becomes `reading` in turn.
    std::deque<ClockReading> upcoming;
    ClockReading now() override {
        if (!upcoming.empty()) {
            reading = upcoming.front();
            upcoming.pop_front();
        }
        return reading;
    }
};

// Keys in, bytes out. By default the carrier drops once every scripted key has been read.
class ScriptedLine : public CallerLine {
  public:
    std::deque<uint8_t> input;
    std::string output;
    bool present = true;  // the line's descriptors are open
    bool carrierOn = true;
    bool hangUpWhenDrained = true;
    // Writes are refused (as a write to a closed connection is) while the carrier still shows.
    bool refuseWrites = false;
    int transmitCalls = 0;
    // Bytes of output the line still takes before it stops taking any, as a caller's program
    // that has stopped reading; -1: no end.
    long takes = -1;
    // Drops the carrier once this many more keys have been read (-1: never).
    int keysUntilHangUp = -1;
    // The length of `output` when each key was taken: what the caller had seen before typing it.
    std::vector<std::size_t> outputAtKey;
    // Called with every key as it is read (to change the world between two keys).
    std::function<void(uint8_t)> onReceive;

    void type(std::string_view keys) {
        for (char c : keys) input.push_back(static_cast<uint8_t>(c));
    }

    bool initialise() override { return present; }
    bool carrier() override;
    bool inputAvailable() override;
    uint8_t receive() override;
    long transmit(std::span<const uint8_t> bytes) override;
};

class FakeConsole : public LocalConsole {
  public:
    std::deque<uint8_t> keys;
    std::string output;
    void display(std::span<const uint8_t> bytes) override {
        output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    bool keyWaiting() override { return !keys.empty(); }
    uint8_t readKey() override {
        uint8_t k = keys.front();
        keys.pop_front();
        return k;
    }
};

class ManualTicks : public TickSource {
  public:
    uint8_t rate = 18;
    std::function<void()> handler;
    int installs = 0;
    int removals = 0;
    bool cannotStart = false;  // as when no thread can be had
    uint8_t ticksPerSecond() const override { return rate; }
    bool install(std::function<void()> h) override {
        if (cannotStart) return false;
        handler = std::move(h);
        ++installs;
        return true;
    }
    void remove() override {
        handler = nullptr;
        ++removals;
    }
    void advance(int ticks) {
        for (int i = 0; i < ticks && handler; ++i) handler();
    }
    void advanceSeconds(int seconds) { advance(seconds * rate); }
};

// The game's locks for sessions played one after another in one process, as a test scripts
// them: free unless the test holds the files or a ship "on another node", and every lock taken
// or let go written down in order.
class ScriptedLocks : public GameLocks {
  public:
    LockResult gameResult = LockResult::Taken;  // what holdGame and joinShared give
    // takeFiles gives Held this many times (each a wait of its milliseconds) before Taken.
    int busyWaits = 0;
    std::function<void()> onBusyWait;  // called at each of those waits (to move the clock)
    std::set<uint16_t> shipsElsewhere;
    // "hold", "join", "take", "release", "ship n"; a key read shows as the key (see watchKeys).
    std::vector<std::string> events;
    bool filesTaken = false;

    // Writes each key the line hands over into the events, between the locks.
    void watchKeys(ScriptedLine& line);

    LockResult holdGame() override;
    LockResult joinShared() override;
    LockResult takeFiles(int milliseconds) override;
    void releaseFiles() override;
    LockResult holdShip(uint16_t player) override;
    bool shipInPlayElsewhere(uint16_t player) override { return shipsElsewhere.contains(player); }
    void releaseAll() override { filesTaken = false; }
};

class FakePlatform : public Platform {
  public:
    explicit FakePlatform(const std::string& dir) : files_(dir), dirLocks_(dir) {}

    FakeClock clockStub;
    ScriptedLine line;
    FakeConsole console;
    ManualTicks ticker;
    bool hasConsole = false;  // in remote mode: whether a local console is there
    // Called at every wait for input or for output; by default one second of ticks passes.
    std::function<void()> onWait;
    int waits = 0;
    int outputWaits = 0;
    // The system has asked the program to end (a hang-up or termination signal).
    bool stopping = false;

    // The game's locks: those of the game directory unless a test puts others in their place.
    GameLocks* locks = nullptr;

    Clock& clock() override { return clockStub; }
    FileSystem& files() override { return interposed_ ? *interposed_ : files_; }
    GameLocks& gameLocks() override { return locks ? *locks : dirLocks_; }
    TickSource& ticks() override { return ticker; }
    CallerLine& callerLine() override { return line; }
    LocalConsole* localConsole(bool localMode) override {
        return (localMode || hasConsole) ? &console : nullptr;
    }
    bool stopRequested() override { return stopping; }
    void waitForInput(int) override { pass(); }
    void waitForOutput(int) override {
        ++outputWaits;
        pass();
    }

    // Routes the game's file access through fs (a fault-injecting or in-memory layer); nullptr
    // goes straight to the game directory again. Set it before a Door is made on this platform.
    void interposeFiles(FileSystem* fs) { interposed_ = fs; }
    // The files of the game directory, beneath any interposed layer.
    PosixFileSystem& directoryFiles() { return files_; }

  private:
    void pass() {
        ++waits;
        if (onWait) {
            onWait();
        } else {
            ticker.advanceSeconds(1);
        }
    }
    PosixFileSystem files_;
    PosixGameLocks dirLocks_;
    FileSystem* interposed_ = nullptr;
};

// A DORINFO1.DEF with the fields the game reads.
std::string dropFileText(const std::string& first, const std::string& last, int comPort = 1,
                         int graphics = 1, int minutes = 60);
// A DOOR32.SYS with the fields the game reads: communication type, real name and handle,
// minutes left and emulation.
std::string door32Text(const std::string& realName, const std::string& handle, int commType = 2,
                       int emulation = 1, int minutes = 60);

}  // namespace vex::test
