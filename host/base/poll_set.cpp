// One round of poll(2) over the descriptors that the listener and the sessions ask to have
// watched, each with the handler to call when it is ready.
#include "host/base/poll_set.h"

#include <cerrno>
#include <cstring>

namespace vex::host {

void PollSet::watch(int fd, short events, Handler onReady) {
    if (fd < 0) return;
    fds_.push_back({fd, events, 0});
    handlers_.push_back(std::move(onReady));
}

bool PollSet::wait(int timeoutMs, std::string& error) {
    int n = ::poll(fds_.data(), fds_.size(), timeoutMs);
    bool ok = n >= 0 || errno == EINTR;
    if (!ok) error = std::string("poll failed: ") + std::strerror(errno);
    for (std::size_t i = 0; ok && n > 0 && i < fds_.size(); ++i)
        if (fds_[i].revents) handlers_[i](fds_[i].revents);
    fds_.clear();
    handlers_.clear();
    return ok;
}

}  // namespace vex::host
