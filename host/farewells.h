// Links being closed in order: what was queued for the caller goes out, then the host waits a
// little for the caller to close too, so that the last words are not lost to a reset.
#pragma once

#include <memory>
#include <vector>

#include "host/base/event_loop.h"
#include "host/caller_link.h"

namespace vex::host {

class Farewells {
  public:
    // At most this many are waited for at once; past it a link is closed as soon as it is
    // handed over, with what the kernel has taken of its last words.
    static constexpr std::size_t kLimit = 32;

    explicit Farewells(EventLoop& loop);
    // Takes a link whose finish() has been called, to be closed by deadline at the latest.
    void add(std::unique_ptr<CallerLink> link, SteadyClock::time_point deadline);
    // After a round in which something happened to them: closes those the caller has closed
    // too, and those past their deadline.
    void sweep(SteadyClock::time_point now);
    bool empty() const { return links_.empty(); }

  private:
    struct Closing {
        std::unique_ptr<CallerLink> link;
        SteadyClock::time_point deadline;
    };
    std::vector<Closing> links_;
    bool changed_ = false;
    Timer next_;  // the earliest deadline
};

}  // namespace vex::host
