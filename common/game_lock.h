// The game directory's locks: which sessions and programs may use the game's files at one time.
//
// All of them are the kernel's record locks, so each goes with its descriptor, at the latest when
// the process ends, and none outlives a crash. They lie on two things:
//
// - the lock file ZARN.LCK, where they queue and wait: a program that has the game to itself (a
//   session in the one-caller-at-a-time way, or the generator) write-locks all of it; a session
//   of the shared game read-locks byte 0 for its whole run, write-locks byte 1 while it is next in
//   line for the files, byte 2 while it works on them, and byte n while it plays player n's ship;
// - the game directory itself, which no sysop can delete from under a session as he can the lock
//   file: it carries read locks only, which others can see. Byte 0 is held by a program that has
//   the game to itself, byte 1 by a session of the shared game, byte 2 by the session at work on
//   the files. Each looks there for the others once its lock on the lock file is taken, so two
//   sessions on two lock files (one deleted and made again meanwhile) still keep apart.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace vex {

enum class LockResult { Taken, Held, Failed };

// The lock file of the game directory dir ("" or "." for the current directory).
std::string lockFilePath(const std::string& dir);

// Bytes of the lock file (ships are numbered from 4, so they never meet the others).
inline constexpr int64_t kSharedByte = 0;
inline constexpr int64_t kTurnByte = 1;
inline constexpr int64_t kFilesByte = 2;
inline int64_t shipByte(uint16_t player) {
    return player;
}
// Bytes of the game directory.
inline constexpr int64_t kAloneMark = 0;
inline constexpr int64_t kSharedMark = 1;
inline constexpr int64_t kWorkingMark = 2;
inline constexpr int64_t kMarkCount = 3;

// Locks the bytes from start (length 0: to the end, however long the file grows) of an open file
// for reading or for writing, without waiting.
LockResult lockRange(int fd, int64_t start, int64_t length, bool write);
// Locks the bytes for writing (or for reading), waiting as long as another holder keeps that
// from happening: 0 once they are locked, -1 with errno EINTR when a signal cut the wait short.
int waitForRange(int fd, int64_t start, int64_t length, bool write = true);
void unlockRange(int fd, int64_t start, int64_t length);
// Whether a lock of another holder keeps this one from locking the bytes for writing.
bool rangeHeldElsewhere(int fd, int64_t start, int64_t length);
// Whether fd is still the file that path names (the same device and inode).
bool isFileAt(int fd, const std::string& path);
// Opens the lock file at path (created when missing) and locks its bytes as lockRange does. Once
// the lock is taken the name must still point to the file held; when it was deleted or replaced
// meanwhile, the lock is let go and taken again on the file the name now points to. fd is -1
// unless the result is Taken.
LockResult lockFileRange(const std::string& path, int64_t start, int64_t length, bool write,
                         int& fd);
// Opens the game directory and read-locks its byte `mark`; Held when another holder has any of
// the bytes in [from, from + count) locked. fd is -1 unless the result is Taken.
LockResult markDirectory(const std::string& dir, int64_t mark, int64_t from, int64_t count,
                         int& fd);

// The game for one program alone, for as long as the object lives: Held while another program or
// session, of the shared game or not, is in it.
class GameLock {
  public:
    explicit GameLock(const std::string& dir);
    ~GameLock();
    GameLock(const GameLock&) = delete;
    GameLock& operator=(const GameLock&) = delete;
    LockResult result() const { return result_; }
    // The system's error number when the result is Failed.
    int error() const { return error_; }

  private:
    int file_ = -1;
    int directory_ = -1;
    LockResult result_;
    int error_ = 0;
};

// The game's files for reading, for as long as the object lives: nothing changes them meanwhile.
// It joins the game as a session of the shared game does (Held at once while a program has the
// game to itself) and then waits for the files while such a session works on them, or another
// reader reads them, calling onWait once when they are not free within about a second. It writes
// nothing, not even a lock file where there is none.
class GameReadLock {
  public:
    GameReadLock(const std::string& dir, const std::function<void()>& onWait);
    ~GameReadLock();
    GameReadLock(const GameReadLock&) = delete;
    GameReadLock& operator=(const GameReadLock&) = delete;
    LockResult result() const { return result_; }
    // The system's error number when the result is Failed.
    int error() const { return error_; }

  private:
    void release();
    LockResult join(const std::string& dir, const std::string& path);
    bool waitForFiles(bool& told, const std::function<void()>& onWait);

    int file_ = -1;
    int directory_ = -1;
    LockResult result_ = LockResult::Failed;
    int error_ = 0;
};

// For a program that replaces the game's files: takes the game of the current directory for the
// rest of the run; when a session is in it (or the lock cannot be made), says so on err and gives
// false, and the game must be left alone.
bool claimGameDirectory(std::ostream& err);

}  // namespace vex
