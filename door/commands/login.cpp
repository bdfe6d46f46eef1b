// Login: finding the caller, returning and new players, test mode and the arrival checks.
#include "door/commands/login.h"

#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/lottery.h"
#include "door/commands/player_info.h"
#include "door/commands/question.h"
#include "door/data/daily_flags.h"
#include "door/world/caps.h"
#include "door/world/events.h"
#include "door/world/factions.h"
#include "door/world/ranking.h"

namespace vex {
namespace {

constexpr uint16_t kDailyTurns = 300;
constexpr uint16_t kEarth = 3;  // a test-mode ship out of play is put in Earth's sector
constexpr uint16_t kAllPlanets = 10;
constexpr uint16_t kDominantPlanets = 6;

struct Found {
    uint16_t number;
    bool returning;
    bool takeOver = false;  // a new player in the record of a ship out of play, in a full file
    // The returning player's record; for a new player the last record read, over which the new
    // one is built (the bytes after the NUL of its names are those of that record).
    PlayerRecord record;
};

// Searches records 4-200 for the caller's name. A read that fails ends the file: the caller is
// a new player there. A full file gives the highest record whose ship is out of play.
Found searchRecords(Door& door) {
    RecordStore& r = door.records;
    std::optional<PlayerRecord> last = r.readPlayer(kNobody);
    if (!last) door.endSession(exitcode::kLogin);
    door.caller.newPlayerTemplate = numericFields(*last);
    uint16_t freeRecord = 0;
    for (uint16_t n = kFirstShip; n <= kLastShip; ++n) {
        const std::optional<PlayerRecord> p = r.readPlayer(n);
        if (!p) return {n, false, false, *last};
        last = p;
        // In the shared game a ship destroyed a moment ago may still be its player's, on
        // another node.
        if (p->sector == 0 && !(door.shared && door.platform.gameLocks().shipInPlayElsewhere(n)))
            freeRecord = n;
        if (sameName(door.session.callerName, p->realName.text())) return {n, true, false, *p};
    }
    if (freeRecord != 0) return {freeRecord, false, true, *last};
    door.colour(15);
    door.print("Sorry, but the game is full. Please Try again later...");
    door.endSession(exitcode::kGameFull);
}

Found findCaller(Door& door) {
    door.colour(2);
    door.print("Searching for your records..." + col(4) + "\r\n");
    return searchRecords(door);
}

// A player with the '!' flag gets a ship to try things with; failures here pass unnoticed.
void applyTestMode(Door& door, uint16_t n) {
    RecordStore& r = door.records;
    PlayerRecord& p = door.here.ship;
    p.fighters = kFightersCap;
    p.mines = kMinesCap;
    p.holds = kHoldsCap;
    p.turns = 1000;
    p.credits = 65535;
    if (p.sector == 0) {
        const std::optional<PlanetRecord> earth = r.readPlanet(kEarth);
        if (!earth) return;
        p.sector = earth->sector;
    }
    if (r.write(n, p)) {
        door.colour(2);
        door.print("\r\n*** DEBUG TEST MODE ***");
    }
}

void returningPlayer(Door& door, uint16_t n, const PlayerRecord& record) {
    PlayerRecord& me = door.here.ship;
    CallerState& c = door.caller;
    c.ownPlayer = n;
    me = record;
    const std::string alias = me.alias.text();
    if (!door.appendLog(alias, " logged in for play")) door.endSession(exitcode::kLogin);
    door.colour(15);
    door.print("Welcome back, " + alias);
    if (door.flagsOf(n) & kFlagTestMode) applyTestMode(door, n);
    c.lastPlayedBefore = me.lastPlayed;
    if (me.lastPlayed == door.session.today) {
        door.colour(18);
        door.print("\r\n\r\nYou've already played at least once today.");
        return;
    }
    me.turns = toppedUpTurns(me.turns);
    me.lastPlayed = door.session.today;
    if (!saveShip(door)) door.endSession(exitcode::kLogin);
    if (isBigShip(me)) bigNotice(door);
}

std::string askAlias(Door& door) {
    for (;;) {
        door.colour(9);
        if (!door.print("What alias do you want to use in the game? "))
            door.endSession(exitcode::kAlias);
        auto line = Question(door, exitcode::kAlias).line();
        if (!line) door.endSession(exitcode::kAlias);
        if (line->empty()) continue;
        door.term().newLine();
        if (!door.print(*line + col(15) + " <-- Use this? ")) door.endSession(exitcode::kLogin);
        auto key = Question(door, exitcode::kLogin).key();
        if (!key) door.endSession(exitcode::kLogin);
        if (*key == 'Y') return *line;
    }
}

// In the shared game a ship plays on one node at a time; a caller whose ship is in play on
// another node (the same name on two nodes) is sent away before anything of it is touched.
void claimShip(Door& door, uint16_t n) {
    if (!door.shared || door.platform.gameLocks().holdShip(n) == LockResult::Taken) return;
    door.colour(12);
    door.print(kShipInPlayText);
    door.endSession(exitcode::kGameBusy);
}

// The record is chosen once the dialog is over, from the file as it is then (other new players
// may have come meanwhile, or the caller's name on another node), and built over the last record
// that search read. It is added at the end of the file, or written over the record of a ship out
// of play that a full file gave up.
void newPlayer(Door& door) {
    door.colour(5);
    door.print("I can't find your records so you must be a new player.\r\n");
    const std::string alias = askAlias(door);
    const Found found = searchRecords(door);
    const uint16_t n = found.number;
    claimShip(door, n);
    if (found.returning) {
        returningPlayer(door, n, found.record);
        return;
    }
    door.caller.ownPlayer = n;
    PlayerRecord& p = door.here.ship;
    p = found.record;
    p.alias.assign(alias);
    p.realName.assign(door.session.callerName);
    setNumericFields(p, door.caller.newPlayerTemplate);
    p.lastPlayed = door.session.today;
    door.setFlag(n, 'P');
    if (!door.appendLog("New player: ", alias)) door.endSession(exitcode::kSession);
    RecordStore& r = door.records;
    if (!(found.takeOver ? r.write(n, p) : r.append(n, p))) door.endSession(exitcode::kSession);
}

// A ship destroyed since the last visit: a fresh one from the template, unless the player has
// already played today.
void restartKilled(Door& door) {
    PlayerRecord& me = door.here.ship;
    CallerState& c = door.caller;
    door.colour(4);
    if (!door.print("\r\nYou've been killed since you were last on!"))
        door.endSession(exitcode::kSession);
    if (c.lastPlayedBefore == door.session.today) {
        door.colour(20);
        if (!door.print(std::string("\r\n") + kCantPlayAgain)) door.endSession(exitcode::kSession);
        normalEnd(door);
    }
    if (!Question(door).enter()) door.endSession(exitcode::kSession);
    setNumericFields(me, c.newPlayerTemplate);
    me.lastPlayed = door.session.today;
    door.setFlag(c.ownPlayer, 'P');
    if (!saveShip(door)) door.endSession(exitcode::kSession);
}

void alienWarning(Door& door) {
    door.colour(20);
    bool ok = door.print("\r\nWARNING: " + col(12) +
                         "The Federation deep space early warning network\r\n"
                         "has detected massive alien troop movement! You are advised\r\n"
                         "to stay inside Federation air space!");
    if (!ok || !Question(door).enter()) door.endSession(exitcode::kSession);
}

void arrivalChecks(Door& door) {
    const PlayerRecord& me = door.here.ship;
    CallerState& c = door.caller;
    c.currentSector = me.sector;
    if (me.sector == 0) restartKilled(door);
    if (isAlienDay(door.session.today)) alienWarning(door);
    if (!showPlayerInfo(door, c.ownPlayer)) door.endSession(exitcode::kSession);
    if (me.turns == 0) {
        door.colour(20);
        door.print(std::string("\r\n") + kNoTurnsLeft);
        normalEnd(door);
    }
    if (!lottery(door)) door.endSession(exitcode::kSession);
    if (!winCheck(door)) door.endSession(exitcode::kSession);
    computeDropSize(door);
    if (door.world.winCount >= kAllPlanets) normalEnd(door);
    if (door.world.winCount >= kDominantPlanets) Question(door).enter();
}

}  // namespace

std::array<uint16_t, 10> numericFields(const PlayerRecord& p) {
    return {p.sector,     p.fighters, p.mines, p.holds,    p.turns,
            p.lastPlayed, p.credits,  p.ore,   p.organics, p.equipment};
}

void setNumericFields(PlayerRecord& p, const std::array<uint16_t, 10>& f) {
    p.sector = f[0];
    p.fighters = f[1];
    p.mines = f[2];
    p.holds = f[3];
    p.turns = f[4];
    p.lastPlayed = f[5];
    p.credits = f[6];
    p.ore = f[7];
    p.organics = f[8];
    p.equipment = f[9];
}

uint16_t toppedUpTurns(uint16_t turns) {
    return turns < kDailyTurns ? kDailyTurns : turns;
}

void login(Door& door) {
    const Found found = findCaller(door);
    if (found.returning) {
        claimShip(door, found.number);
        returningPlayer(door, found.number, found.record);
    } else {
        newPlayer(door);
    }
    arrivalChecks(door);
}

}  // namespace vex
