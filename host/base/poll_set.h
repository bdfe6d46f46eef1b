// One round of poll(2) over the descriptors that the listener and the sessions ask to have
// watched, each with the handler to call when it is ready.
#pragma once

#include <poll.h>

#include <functional>
#include <string>
#include <vector>

namespace vex::host {

class PollSet {
  public:
    using Handler = std::function<void(short revents)>;
    // Watches fd for events in this round; onReady gets the events that came (POLLHUP and
    // POLLERR included). A negative fd is left out.
    void watch(int fd, short events, Handler onReady);
    // Waits at most timeoutMs for any watched descriptor, calls the handler of each that is
    // ready in the order they were added, and empties the set for the next round. Handlers must
    // not destroy what a later handler of the round refers to. False, with the reason, when
    // poll itself fails.
    bool wait(int timeoutMs, std::string& error);

  private:
    std::vector<pollfd> fds_;
    std::vector<Handler> handlers_;
};

}  // namespace vex::host
