// The game directory's lock: one process at a time may use or replace the game's data files.
#pragma once

#include <ostream>
#include <string>

namespace vex {

enum class LockResult { Taken, Held, Failed };

// Takes an exclusive lock on the lock file at path (created when missing). The lock belongs to
// the returned descriptor and lasts until it is closed or the process ends, so no stale lock
// outlives a crash. fd is -1 unless the result is Taken.
LockResult lockExclusive(const std::string& path, int& fd);

// The lock file of the game directory dir ("" or "." for the current directory).
std::string lockFilePath(const std::string& dir);

// The lock held by a program for its whole run.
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
    int fd_ = -1;
    LockResult result_;
    int error_ = 0;
};

// For a program that replaces the game's files: takes the lock of the current directory for the
// rest of the run; when a session holds it (or the lock file cannot be made), says so on err and
// gives false, and the game must be left alone.
bool claimGameDirectory(std::ostream& err);

}  // namespace vex
