// Links being closed in order: what was queued for the caller goes out, then the host waits a
// little for the caller to close too, so that the last words are not lost to a reset.
#include "host/farewells.h"

#include <algorithm>

namespace vex::host {

Farewells::Farewells(EventLoop& loop) : next_(loop, [this] { changed_ = true; }) {}

void Farewells::add(std::unique_ptr<CallerLink> link, SteadyClock::time_point deadline) {
    if (!link || link->gone() || links_.size() >= kLimit) return;
    link->onChange([this] { changed_ = true; });
    links_.push_back({std::move(link), deadline});
    changed_ = true;
}

void Farewells::sweep(SteadyClock::time_point now) {
    if (!changed_) return;
    changed_ = false;
    std::erase_if(links_, [now](const Closing& c) { return c.link->gone() || now >= c.deadline; });
    if (links_.empty()) {
        next_.cancel();
        return;
    }
    auto earliest = std::min_element(links_.begin(), links_.end(),
                                     [](auto& a, auto& b) { return a.deadline < b.deadline; });
    next_.at(earliest->deadline);
}

}  // namespace vex::host
