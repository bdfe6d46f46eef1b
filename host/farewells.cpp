// Links being closed in order: what was queued for the caller goes out, then the host waits a
// little for the caller to close too, so that the last words are not lost to a reset.
#include "host/farewells.h"

#include <algorithm>

namespace vex::host {

void Farewells::add(std::unique_ptr<CallerLink> link, SteadyClock::time_point deadline) {
    if (link && !link->gone() && links_.size() < kLimit)
        links_.push_back({std::move(link), deadline});
}

void Farewells::watch(PollSet& poll) {
    for (Closing& c : links_) c.link->watch(poll);
}

void Farewells::sweep(SteadyClock::time_point now) {
    std::erase_if(links_, [now](const Closing& c) { return c.link->gone() || now > c.deadline; });
}

}  // namespace vex::host
