// One run of the game program for a caller: its drop file in the node's directory, and the
// process, started clean, on a pseudo-terminal whose master side the host relays. The kernel
// tells the host's loop when the door has ended (a pidfd), so that no door is ever asked.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/base/event_loop.h"

namespace vex::host {

class DoorProcess {
  public:
    // Writes the drop file into nodeDirectory and starts program (an absolute path) in
    // gameDirectory with the drop file's path as its argument, after `options` (--shared for a
    // node of the shared game). started() tells whether it runs; error() why not.
    DoorProcess(const std::string& program, const std::string& gameDirectory,
                const std::string& nodeDirectory, const std::string& dropFile,
                const std::vector<std::string>& options);
    // Removes the drop file; a door that has not ended yet is killed and left to the kernel
    // (a session lets its door go only once it has ended, so only a host that ends does that).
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
    // onEnd runs on loop once the door has ended and its end is collected.
    void watchEnd(EventLoop& loop, std::function<void()> onEnd);
    // Collects the door's end when it has ended; true once it has.
    bool reap();
    bool ended() const { return status_.has_value(); }
    // The exit code, or 128 + the signal that ended it.
    int exitCode() const;

  private:
    std::string dropPath_;
    pid_t pid_ = -1;
    int pidfd_ = -1;  // readable once the door has ended
    int master_ = -1;
    std::unique_ptr<IoWatch> endWatch_;
    std::optional<int> status_;
    std::string error_;
    void removeDropFile();
};

}  // namespace vex::host
