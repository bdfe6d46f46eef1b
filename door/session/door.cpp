// The door's run-wide context: the session, the record files, the log, the terminal, the
// caller's session values and surroundings, the world's values, and the one way out of a session.
#include "door/session/door.h"

#include "door/data/daily_flags.h"

namespace vex {

Door::Door(Platform& p)
    : platform(p),
      records(p.files()),
      journal(p.files()),
      log(p.files(), p.clock()),
      notices(p.files()) {
    records.useJournal(&journal);
}

namespace {

// The longest single wait for the files: the line and the clock are looked at between two.
constexpr int kFilesWaitMs = 100;
constexpr int kNoticeAfterMs = 1000;
// How long a screen may have before the sync of the work behind it.
constexpr int kScreenFirstMs = 1;

}  // namespace

Door::~Door() {
    if (ticksInstalled_) platform.ticks().remove();
    platform.gameLocks().releaseAll();
}

void Door::takeFiles(int lostCode, std::string_view notice) {
    if (!shared) return;
    bool told = false;
    for (int waited = kFilesWaitMs;; waited += kFilesWaitMs) {
        const LockResult r = platform.gameLocks().takeFiles(kFilesWaitMs);
        if (r == LockResult::Taken) {
            filesHeld_ = true;
            // Once start-up has opened the files: another node may have died at work on them.
            if (records.attached(RecordFile::Player) && !recoverFiles()) endSession(lostCode);
            return;
        }
        // Between two waits: the caller may have gone, or the time run out.
        if (r == LockResult::Failed || platform.stopRequested() || !term().carrier() ||
            session.minutesLeft.load() == 0)
            endSession(lostCode);
        if (!told && waited >= kNoticeAfterMs) {
            print(notice);
            term().flush();
            told = true;
        }
    }
}

void Door::releaseFiles() {
    if (shared) letFilesGo(false);
}

// Once the work they tell of is in the files, the notices are posted, by the one who has them.
void Door::letFilesGo(bool forGood) {
    if (hasTerminal()) term().sendReady();
    if (forGood) {
        finishWork();
    } else if (journaling_ && filesHeld_) {
        journal.handOver();
    }
    if (filesHeld_) notices.publish(platform.gameLocks(), caller.ownPlayer);
    platform.gameLocks().releaseFiles();
    filesHeld_ = false;
}

bool Door::commitWork() {
    if (!journaling_) return true;
    // The screen has just left. The sync that follows begins with work for the machine, which
    // a caller's program on it (a BBS's relay, zarnhost) would wait for before it got the screen:
    // a moment first for that, ended by a key the caller types meanwhile. A line that has not
    // taken the screen yet gains nothing by it.
    if (journal.writing() && !(hasTerminal() && term().outputPending()))
        platform.waitForInput(kScreenFirstMs);
    return journal.commit();
}

bool Door::recoverFiles() {
    return !journaling_ || journal.recover();
}

void Door::withoutJournal() {
    records.useJournal(nullptr);
    journaling_ = false;
}

// When it cannot be finished (a sync failed), the next session to take the files rolls back
// what the journal holds, and this one fails at its next key wait.
void Door::finishWork() {
    if (journaling_ && (!shared || filesHeld_)) journal.empty();
}

void Door::startTerminal() {
    CallerLine* line = session.localMode() ? nullptr : &platform.callerLine();
    terminal_ = std::make_unique<Terminal>(session, platform, line,
                                           platform.localConsole(session.localMode()));
    terminal_->beforeKeyWait([this] { return commitWork(); });
}

bool Door::installTicks() {
    session.ticksPerSecond = platform.ticks().ticksPerSecond();
    ticksInstalled_ = platform.ticks().install([this] { onTick(session); });
    return ticksInstalled_;
}

// The output goes first, while the ticks still count the limits that a stuck line is waited for.
// In the shared game the files are let go before the rest of the screen is waited for, so that a
// caller who has stopped reading holds up nobody.
void Door::endSession(int code) {
    if (shared) {
        letFilesGo(true);
    } else {
        if (terminal_) terminal_->sendReady();
        finishWork();
    }
    if (terminal_) terminal_->flush();
    if (ticksInstalled_) {
        platform.ticks().remove();
        ticksInstalled_ = false;
    }
    throw SessionEnd{code};
}

bool Door::printDone() {
    colour(18);
    return print(std::string("\r\n") + kDone + "\r\n");
}

bool Door::printBadCommand() {
    colour(19);
    return print(std::string("\r\n") + kBadCommand);
}

void Door::clearFlags() {
    if (journaling_ && !journal.beforeFlagChange()) return;
    clearAllFlags(platform.files());
}

uint8_t Door::flagsOf(uint16_t player) {
    return vex::flagsOf(platform.files(), player);
}

bool Door::setFlag(uint16_t player, char flag) {
    if (journaling_ && !journal.beforeFlagChange()) return false;
    if (!createFlagFile(platform.files(), player, flag)) return false;
    printDone();
    return true;
}

bool reloadState(Door& door) {
    CallerState& c = door.caller;
    Surroundings& here = door.here;
    RecordStore& r = door.records;
    auto ship = r.readPlayer(c.ownPlayer);
    if (!ship) return false;
    here.ship = *ship;
    c.currentSector = ship->sector;
    auto sector = r.readSector(c.currentSector);
    if (!sector) return false;
    here.sector = *sector;
    c.currentPlanet = sector->planet;
    here.planet = {};
    if (c.currentPlanet != 0) {
        auto planet = r.readPlanet(c.currentPlanet);
        if (!planet) return false;
        here.planet = *planet;
    }
    c.currentPort = sector->port;
    here.port = {};
    if (c.currentPort != 0) {
        auto port = r.readPort(c.currentPort);
        if (!port) return false;
        here.port = *port;
    }
    return true;
}

bool saveShip(Door& door) {
    return door.records.write(door.caller.ownPlayer, door.here.ship);
}

}  // namespace vex
