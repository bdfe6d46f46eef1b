// The session's side of the notice board in the shared game: what its work tells the captains on
// other nodes, sent once that work is done, and what has come for its own captain.
#include "door/session/notices.h"

#include <algorithm>

namespace vex {

bool Pace::allows(uint32_t now) const {
    return sent_.size() < lines_ || now - sent_.front() >= window_;
}

void Pace::note(uint32_t now) {
    if (sent_.size() == lines_) sent_.erase(sent_.begin());
    sent_.push_back(now);
}

void Notices::start() {
    if (board_.open()) seen_ = board_.newest().value_or(0);
}

void Notices::tell(Addressee to, uint16_t number, NoticeKind kind, uint16_t from,
                   std::string_view text) {
    if (!started() || outbox_.size() == notices::kSlotCount) return;
    outbox_.push_back({0, kind, to, number, from, noticeText(text)});
}

void Notices::publish(GameLocks& locks, uint16_t self) {
    for (Notice& n : outbox_) {
        if (n.to == Addressee::Player &&
            (n.toNumber == self || !locks.shipInPlayElsewhere(n.toNumber)))
            continue;
        if (!board_.post(n)) break;
        posted_.push_back(n.number);
    }
    outbox_.clear();
    // Those the board no longer holds need no remembering.
    if (posted_.size() > notices::kSlotCount)
        posted_.erase(posted_.begin(), posted_.end() - notices::kSlotCount);
}

std::vector<Notice> Notices::arrived(uint16_t self, uint16_t sector) {
    std::vector<Notice> out;
    if (!started()) return out;
    const std::optional<uint32_t> newest = board_.newest();
    if (!newest || *newest == seen_) return out;
    // A board made anew since (deleted, or written over): what it holds now is news.
    const uint32_t after = *newest < seen_ ? 0 : seen_;
    for (Notice& n : board_.since(after, *newest)) {
        const bool forMe = n.to == Addressee::Player   ? self != 0 && n.toNumber == self
                           : n.to == Addressee::Sector ? sector != 0 && n.toNumber == sector
                                                       : true;
        // This session's own notices (a patrol its world turn moved, say) are not news to it.
        const bool mine = std::find(posted_.begin(), posted_.end(), n.number) != posted_.end();
        if (forMe && !mine && n.from != self) out.push_back(std::move(n));
    }
    seen_ = *newest;
    posted_.clear();
    return out;
}

}  // namespace vex
