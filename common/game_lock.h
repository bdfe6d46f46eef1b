// The game directory's locks: which sessions and programs may use the game's files at one time.
//
// A program that has the game to itself (a session in the one-caller-at-a-time way, or the
// generator) holds the game directory and the whole lock file ZARN.LCK. A session of the shared
// game holds the lock file's first byte for reading (so such a program keeps out while it plays),
// the byte of its player's number for writing (one node per ship), and the game directory only
// while it works on the game's files (the second byte while it is next in line for them). Every
// lock is the kernel's: it goes with its descriptor, at the latest when the process ends, so none
// outlives a crash.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace vex {

enum class LockResult { Taken, Held, Failed };

// The lock file of the game directory dir ("" or "." for the current directory).
std::string lockFilePath(const std::string& dir);

// The byte of the lock file that every session of the shared game holds for reading, the one
// that the next session in line for the files holds for writing, and the byte of the ship of
// player n (ships are numbered from 4, so they never meet).
inline constexpr int64_t kSharedByte = 0;
inline constexpr int64_t kTurnByte = 1;
inline int64_t shipByte(uint16_t player) {
    return player;
}

// Locks the bytes from start (length 0: to the end, however long the file grows) of an open lock
// file for reading or for writing, without waiting.
LockResult lockRange(int fd, int64_t start, int64_t length, bool write);
// Locks the bytes for writing, waiting as long as another holder has them: 0 once they are
// locked, -1 with errno EINTR when a signal cut the wait short.
int waitForRange(int fd, int64_t start, int64_t length);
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
// The game directory itself, for this holder alone, without waiting: deleting files cannot undo
// this lock. fd is -1 unless the result is Taken.
LockResult lockDirectory(const std::string& dir, int& fd);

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
    int directory_ = -1;
    int file_ = -1;
    LockResult result_;
    int error_ = 0;
};

// For a program that replaces the game's files: takes the game of the current directory for the
// rest of the run; when a session is in it (or the lock cannot be made), says so on err and gives
// false, and the game must be left alone.
bool claimGameDirectory(std::ostream& err);

}  // namespace vex
