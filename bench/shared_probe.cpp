// shared_probe: the game itself, with the waits for the shared game's files and the times it
// holds them measured, so that the benchmark can tell how long a node waited for another's
// command. Run like zarn, with one argument more in front, the report file:
//
//   shared_probe REPORT [--shared] [--no-journal] [dropfile-or-directory]
//
// At the end of the session the report holds one line: the longest wait and the longest time
// the files were held between two waits for the caller, in microseconds, and the number of those
// waits. Both count from the first wait for the caller on, so the start-up's world steps are left
// out.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string_view>
#include <vector>

#include "door/commands/door_program.h"
#include "door/platform/platform_posix.h"

namespace {

using Clock = std::chrono::steady_clock;

long long microsecondsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
}

class TimedLocks : public vex::GameLocks {
  public:
    explicit TimedLocks(vex::GameLocks& inner) : inner_(inner) {}

    vex::LockResult holdGame() override { return inner_.holdGame(); }
    vex::LockResult joinShared() override { return inner_.joinShared(); }
    vex::LockResult takeFiles(int milliseconds) override {
        if (!waiting_) waitStart_ = Clock::now();
        waiting_ = true;
        const vex::LockResult r = inner_.takeFiles(milliseconds);
        if (r == vex::LockResult::Held) return r;
        waiting_ = false;
        if (playing_) longestWait = std::max(longestWait, microsecondsSince(waitStart_));
        heldSince_ = Clock::now();
        return r;
    }
    void releaseFiles() override {
        if (playing_) {
            longestHold = std::max(longestHold, microsecondsSince(heldSince_));
            ++commands;
        }
        playing_ = true;  // the first release is at the first question of the login
        inner_.releaseFiles();
    }
    vex::LockResult holdShip(uint16_t player) override { return inner_.holdShip(player); }
    bool shipInPlayElsewhere(uint16_t player) override {
        return inner_.shipInPlayElsewhere(player);
    }
    void releaseAll() override { inner_.releaseAll(); }

    long long longestWait = 0;
    long long longestHold = 0;
    long long commands = 0;

  private:
    vex::GameLocks& inner_;
    bool waiting_ = false;
    bool playing_ = false;
    Clock::time_point waitStart_{};
    Clock::time_point heldSince_{};
};

// The real platform with its locks timed.
class TimedPlatform : public vex::PosixPlatform {
  public:
    TimedPlatform() : vex::PosixPlatform("."), locks(vex::PosixPlatform::gameLocks()) {}
    vex::GameLocks& gameLocks() override { return locks; }
    TimedLocks locks;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    int code;
    long long wait, hold, commands;
    {
        TimedPlatform platform;
        std::vector<std::string_view> arguments(argv + 2, argv + argc);
        const auto plain = std::find(arguments.begin(), arguments.end(), "--no-journal");
        const bool journal = plain == arguments.end();
        if (!journal) arguments.erase(plain);
        vex::DoorOptions options = vex::doorOptions(arguments);
        options.journal = journal;
        code = vex::runDoor(platform, options, vex::gameHooks());
        wait = platform.locks.longestWait;
        hold = platform.locks.longestHold;
        commands = platform.locks.commands;
    }
    std::ofstream(argv[1]) << wait << " " << hold << " " << commands << "\n";
    return code;
}
