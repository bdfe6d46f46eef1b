// The platform layer: the few services of the operating system that the game uses, as small
// interfaces, so that a whole session can run in-process against scripted stand-ins.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/boot_id.h"
#include "common/game_lock.h"

namespace vex {

// Date with the day of the week (0 = Sunday) and time with hundredths of a second.
struct ClockReading {
    uint16_t year = 2000;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t weekday = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual ClockReading now() = 0;
};

// The caller's line, in place of the serial driver.
class CallerLine {
  public:
    virtual ~CallerLine() = default;
    // The driver's initialise: true (the signature) when the line can be used.
    virtual bool initialise() = 0;
    // Carrier detect: false once the caller is gone (hang-up, end of input fully read).
    virtual bool carrier() = 0;
    virtual bool inputAvailable() = 0;
    // The next received byte; only after inputAvailable() said so.
    virtual uint8_t receive() = 0;
    // Sends as much of the bytes as the line takes without waiting: the number sent (0 when it
    // takes none just now), or -1 once the line is found lost.
    virtual long transmit(std::span<const uint8_t> bytes) = 0;
};

// The local console: the operator's screen and keyboard.
class LocalConsole {
  public:
    virtual ~LocalConsole() = default;
    // Shows the bytes. What a console that has stopped taking output cannot take is dropped
    // after a short wait: it never holds the game.
    virtual void display(std::span<const uint8_t> bytes) = 0;
    virtual bool keyWaiting() = 0;
    // The key's character code: 08h for the erase key, 0Dh for Enter, 0 for keys without one.
    virtual uint8_t readKey() = 0;
};

// The periodic timer tick.
class TickSource {
  public:
    virtual ~TickSource() = default;
    virtual uint8_t ticksPerSecond() const = 0;
    // Starts calling the handler once per tick; false when the ticks cannot be started.
    virtual bool install(std::function<void()> handler) = 0;
    virtual void remove() = 0;
};

// Files of the game directory. Names without a directory are taken in the game directory.
class FileSystem {
  public:
    using Handle = int;
    virtual ~FileSystem() = default;
    // Every way of opening a file refuses one that is not a regular file (a device, FIFO, socket
    // or directory, also behind a symbolic link), without waiting on it or changing it.
    virtual std::optional<Handle> open(std::string_view name, bool writable) = 0;
    // Creates the file empty (an existing one is truncated), open for reading and writing.
    virtual std::optional<Handle> create(std::string_view name) = 0;
    // Bytes transferred, or -1 when the system refuses.
    virtual long read(Handle h, uint64_t offset, std::span<uint8_t> out) = 0;
    virtual long write(Handle h, uint64_t offset, std::span<const uint8_t> in) = 0;
    // Opens the named file to append to, creating it empty when it is missing. Each append goes
    // at the end the file has at that moment: a file cut back by another program goes on from
    // its new end, and two writers add to it without writing over each other.
    virtual std::optional<Handle> openToAppend(std::string_view name) = 0;
    // Writes the bytes in one write at the end of a file opened to append: the number stored
    // (fewer when the disk fills up), or -1 when the system refuses.
    virtual long append(Handle h, std::span<const uint8_t> in) = 0;
    virtual std::optional<uint64_t> size(Handle h) = 0;
    // Cuts the file back to `size` bytes; false when the system refuses.
    virtual bool truncate(Handle h, uint64_t size) = 0;
    // Waits until what was written to the file (and its length) would outlast a power cut;
    // false when the system could not store it.
    virtual bool sync(Handle h) = 0;
    // The same for the names in the game directory: a file made there lasts once this is done.
    virtual bool syncDirectory() = 0;
    // The system's start that the files' unsynced writes belong to: they can have been lost only
    // when it is another one now. nullopt when it cannot be told.
    virtual std::optional<BootId> bootId() = 0;
    // Begins the named file anew under a temporary name beside it, open for writing; the file
    // itself stays as it is until commitReplacement. nullopt when the new file cannot be made, or
    // the named one is there and is not a regular file or cannot be written. Closing the handle
    // instead throws the new file away.
    virtual std::optional<Handle> createReplacement(std::string_view name) = 0;
    // Puts the replacement in its file's place in one step, so that a reader sees the old file
    // or the new one whole, and closes it; false, the old file kept, when that fails.
    virtual bool commitReplacement(Handle h) = 0;
    virtual void close(Handle h) = 0;
    virtual bool remove(std::string_view name) = 0;
    // Gives the file `from` the name `to` in one step, in place of the file that had it (a
    // reader sees the one or the other); the name lasts once the directory is synced. False when
    // the system refuses.
    virtual bool rename(std::string_view from, std::string_view to) = 0;
    // Names of the regular files in the game directory (a symbolic link counts as what it leads
    // to).
    virtual std::vector<std::string> list() = 0;
    // Names of the regular files in the named directory; nullopt when it is not a directory.
    virtual std::optional<std::vector<std::string>> listDirectory(std::string_view name) = 0;
};

// The locks that keep the sessions of one game apart. Each lasts until it is let go, and at the
// latest until the process ends.
class GameLocks {
  public:
    virtual ~GameLocks() = default;
    // The whole game, for this session alone: Held while another session, of the shared game or
    // not, is in it.
    virtual LockResult holdGame() = 0;
    // A place among the sessions of the shared game: Held while a session holds the whole game.
    virtual LockResult joinShared() = 0;
    // The game's files, for this session of the shared game alone until releaseFiles. Waits at
    // most about `milliseconds` (less when a signal comes) and gives Held when another session
    // still has them then; Failed when the session cannot go on safely.
    virtual LockResult takeFiles(int milliseconds) = 0;
    virtual void releaseFiles() = 0;
    // The ship of the player, for this session of the shared game: Held while another session
    // has it in play.
    virtual LockResult holdShip(uint16_t player) = 0;
    virtual bool shipInPlayElsewhere(uint16_t player) = 0;
    // Lets go of every lock, as the end of the process does.
    virtual void releaseAll() = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;
    virtual Clock& clock() = 0;
    virtual FileSystem& files() = 0;
    virtual GameLocks& gameLocks() = 0;
    virtual TickSource& ticks() = 0;
    virtual CallerLine& callerLine() = 0;
    // The local console for the mode: in local mode the process's own terminal, in remote mode
    // the controlling terminal when it is not the caller's line; nullptr when there is none.
    virtual LocalConsole* localConsole(bool localMode) = 0;
    // Blocks until the line or the console has input, the system asks the program to end, or
    // the time has passed.
    virtual void waitForInput(int milliseconds) = 0;
    // Blocks until the caller's line can take more output, the system asks the program to end,
    // or the time has passed.
    virtual void waitForOutput(int milliseconds) = 0;
    // True once the system has asked the program to end (a hang-up or termination signal): the
    // session ends at its next key wait, in local mode too.
    virtual bool stopRequested() { return false; }
};

}  // namespace vex
