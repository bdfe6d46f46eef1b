// One run of the game program for a caller: its drop file in the node's directory, and the
// process, started clean, on a pseudo-terminal whose master side the host relays.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vex::host {

class DoorProcess {
  public:
    // Writes the drop file into nodeDirectory and starts program (an absolute path) in
    // gameDirectory with the drop file's path as its argument, after --shared for a node of the
    // shared game. started() tells whether it runs; error() why not.
    DoorProcess(const std::string& program, const std::string& gameDirectory,
                const std::string& nodeDirectory, const std::string& dropFile, bool shared);
    // Hangs up and, if need be, kills the door, and removes the drop file.
    ~DoorProcess();
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; }
    // The master side of the door's terminal (non-blocking); -1 once closed.
    int terminal() const { return master_; }
    void closeTerminal();

    // The caller is gone: SIGHUP to the door, as a modem hang-up would.
    void hangUp();
    // Ends the door by force.
    void kill();
    // Collects the door's end when it has ended; true once it has.
    bool reap();
    bool ended() const { return status_.has_value(); }
    // The exit code, or 128 + the signal that ended it.
    int exitCode() const;

  private:
    std::string dropPath_;
    pid_t pid_ = -1;
    int master_ = -1;
    std::optional<int> status_;
    std::string error_;
    void removeDropFile();
};

}  // namespace vex::host
