// The captains of the shared game to one another: who is playing now (W), a line of talk to one
// of them or to all (T), and the notices that come for the caller while he waits.
#include "door/commands/captains.h"

#include <algorithm>

#include "common/text.h"
#include "door/commands/question.h"

namespace vex {
namespace {

unsigned colourOf(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::Sighting:
            return 11;
        case NoticeKind::Harm:
        case NoticeKind::Killed:
            return 12;
        case NoticeKind::Victory:
            return 20;
        case NoticeKind::Talk:
            return 14;
    }
    return 7;
}

After refuse(Door& door, const char* why) {
    door.colour(12);
    door.print(std::string("\r\n") + why);
    return After::Prompt;
}

uint32_t secondsNow(const Door& door) {
    return door.session.ticks.load() / std::max<uint32_t>(1, door.session.ticksPerSecond);
}

}  // namespace

std::vector<Captain> captainsPlaying(Door& door) {
    std::vector<Captain> out;
    GameLocks& locks = door.platform.gameLocks();
    std::optional<PlayerRecord> p;
    for (uint16_t n = kFirstShip; n <= kLastShip && (p = door.records.readPlayer(n)); ++n) {
        if (n == door.caller.ownPlayer || locks.shipInPlayElsewhere(n))
            out.push_back({n, p->alias.text()});
    }
    return out;
}

After whoCommand(Door& door) {
    std::string list = col(10) + "\r\nCaptains playing now:" + col(15);
    for (const Captain& c : captainsPlaying(door)) list += "\r\n  " + c.alias;
    if (!door.print(list + "\r\n")) door.endSession(exitcode::kSession);
    return After::Prompt;
}

// One line to one captain playing now (every one of that alias) or to all of them, as a notice.
// What the caller types becomes only the text of that notice, printable bytes alone.
After talkCommand(Door& door) {
    const uint16_t self = door.caller.ownPlayer;
    if (!door.talk) return refuse(door, "Talking is switched off in this game.");
    if (!door.caller.talk.allows(secondsNow(door)))
        return refuse(door, "You have said enough for a minute. Wait a little.");
    door.colour(9);
    door.print("\r\nTo which captain (Enter for all)? ");
    const std::optional<std::string> to = Question(door).line();
    if (!to) return After::Prompt;
    std::vector<Captain> hearers = captainsPlaying(door);
    std::erase_if(hearers, [&](const Captain& c) {
        return c.player == self || (!to->empty() && !sameName(c.alias, *to));
    });
    if (hearers.empty())
        return refuse(door, to->empty() ? "Nobody else is playing now."
                                        : "Nobody of that name is playing now.");

    door.colour(9);
    door.print("What do you say? ");
    Question q(door);
    q.subject(
        [&door, &hearers] {
            return std::any_of(hearers.begin(), hearers.end(), [&door](const Captain& c) {
                return door.platform.gameLocks().shipInPlayElsewhere(c.player);
            });
        },
        to->empty() ? std::string("Nobody else is playing any longer.")
                    : hearers.front().alias + " is no longer playing.");
    const std::optional<std::string> words = q.line();
    if (!words) return After::Prompt;
    const std::string text = noticeText(*words);
    if (text.empty() || q.verdict() == Verdict::Void) return After::Prompt;

    const std::string alias = door.here.ship.alias.text();
    if (to->empty()) {
        door.notices.tell(Addressee::Everyone, 0, NoticeKind::Talk, self,
                          alias + " to all: " + text);
    } else {
        for (const Captain& c : hearers)
            door.notices.tell(Addressee::Player, c.player, NoticeKind::Talk, self,
                              alias + " to you: " + text);
    }
    door.caller.talk.note(secondsNow(door));
    door.printDone();
    return After::Prompt;
}

void showNotices(Door& door, bool inPlay, int lostCode) {
    std::string lines;
    bool killed = false;
    for (const Notice& n : door.notices.arrived(door.caller.ownPlayer, door.caller.currentSector)) {
        if (n.kind == NoticeKind::Talk && !door.talk) continue;
        if (!lines.empty()) lines += "\r\n";
        lines += col(colourOf(n.kind)) + n.text;
        killed = killed || (n.kind == NoticeKind::Killed && inPlay);
    }
    if (lines.empty()) return;
    door.term().interject(lines, !killed);
    if (!killed) return;
    // The ending at once, from the files as the fight left them, as it would come at the answer.
    door.takeFiles(lostCode, door.waitNotice);
    if (!reloadState(door)) door.endSession(exitcode::kSession);
    killedCheck(door);
    door.releaseFiles();
    door.term().interject("");
}

NoticesWhileWaiting::NoticesWhileWaiting(Door& door, bool inPlay, int lostCode) : door_(door) {
    if (door.shared && door.notices.started())
        door.term().whileWaiting(
            [&door, inPlay, lostCode] { showNotices(door, inPlay, lostCode); });
}

NoticesWhileWaiting::~NoticesWhileWaiting() {
    if (door_.hasTerminal()) door_.term().whileWaiting(nullptr);
}

}  // namespace vex
