// The door's run-wide context: the session, the record files, the log, the terminal, the
// caller's session values and surroundings, the world's values, and the one way out of a session.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "door/data/event_log.h"
#include "door/data/journal.h"
#include "door/data/record_store.h"
#include "door/platform/platform.h"
#include "door/session/door_session.h"
#include "door/session/notices.h"
#include "door/session/terminal.h"

namespace vex {

// Exit codes the BBS reads.
namespace exitcode {
inline constexpr int kNormal = 0;
inline constexpr int kStartup = 1;
inline constexpr int kOutOfTime = 2;
inline constexpr int kLogin = 3;
inline constexpr int kSession = 4;
inline constexpr int kGameBusy = 5;
inline constexpr int kGameFull = 6;
inline constexpr int kMove = 8;
inline constexpr int kAlias = 9;
}  // namespace exitcode

// A session of the shared game that waits more than a second for another node's command: at
// start-up and in the login, and from the first command prompt on.
inline constexpr char kEnterWaitText[] =
    "Another captain is busy. The game will follow in a moment...\r\n";
inline constexpr char kCommandWaitText[] =
    "Another captain is busy. Your command will follow in a moment...\r\n";

// The caller's session values, alive for the whole run.
struct CallerState {
    uint16_t ownPlayer = 0;
    uint16_t currentSector = 0;
    uint16_t currentPlanet = 0;
    uint16_t currentPort = 0;
    // sector, fighters, mines, holds, turns, lastPlayed, credits, ore, organics, equipment
    std::array<uint16_t, 10> newPlayerTemplate{};
    uint16_t lastPlayedBefore = 0;
    std::bitset<kSectorCount + 1> beenHere;  // index = sector number 1-200
    // In the shared game: the lines of talk the caller sends, four a minute at most (seconds).
    Pace talk{4, 60};
};

// The caller's ship, its sector and the sector's planet and port, as reloadState last read them
// (a sector without a planet or port leaves that one blank). Commands work on these and write
// them back; a record read for anything else is a value of its own.
struct Surroundings {
    PlayerRecord ship;
    SectorRecord sector;
    PlanetRecord planet;
    PortRecord port;
};

// Values of the world held for one run of the program.
struct WorldState {
    std::array<uint16_t, 8> stormSectors{};
    std::array<uint16_t, 3> patrolSlots{};  // Federation, Venusian, Martian patrol records
    std::vector<uint16_t> droneList;
    uint16_t lastDestination = 0;
    uint16_t dropSize = 0;
    uint16_t dominantPlayer = 0;
    uint16_t winCount = 0;
};

// Thrown by endSession and caught where the session began; carries the exit code.
struct SessionEnd {
    int code;
};

class Door {
  public:
    explicit Door(Platform& platform);
    // Removes the tick hook if the session was left without endSession, and lets go of the
    // game's locks.
    ~Door();
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    Platform& platform;
    DoorSession session;
    RecordStore records;
    // Every write of the record files goes through it (see commitWork).
    Journal journal;
    EventLog log;
    // In the shared game: what this session tells the captains on other nodes, and what comes
    // for its own.
    Notices notices;
    CallerState caller;
    Surroundings here;
    WorldState world;
    // Whether the session plays the shared game, where callers on several nodes play at once.
    bool shared = false;
    // Whether captains may send each other lines of talk (the sysop may switch it off).
    bool talk = true;
    // What a wait of more than a second for the files is announced with just now.
    std::string_view waitNotice = kEnterWaitText;

    Terminal& term() { return *terminal_; }
    bool hasTerminal() const { return terminal_ != nullptr; }
    // Brings up the terminal for the session's mode (the line is left out in local mode).
    void startTerminal();
    // False when the ticks cannot be started.
    bool installTicks();
    // The one way out of a session: sends what is pending, removes the tick hook and ends the
    // session with the exit code (thrown to the session's start).
    [[noreturn]] void endSession(int code);

    // In the shared game: takes the game's files for this session, waiting for another node's
    // command to end. A wait of more than a second is announced with `notice` (a line of its
    // own); a caller lost or out of time meanwhile ends the session with `lostCode`, and so
    // does a journal left behind by a node that died (rolled back here, before anything reads
    // the files) that cannot be rolled back. Nothing happens outside the shared game.
    void takeFiles(int lostCode, std::string_view notice);
    // In the shared game: ends the transaction (its image kept in the journal for the next
    // node to begin from), posts the notices that work told, and lets the other nodes at the
    // files (while the caller thinks). Call it just before a key wait: what the screen has
    // collected is sent first.
    void releaseFiles();

    // Ends the transaction: every stretch of game work between two waits for the caller is
    // one, whole or not at all after a kill or a power cut. The terminal calls it at every key
    // wait, once the screen has left. False when the journal cannot go on (a sync failed): the
    // key wait then fails as a lost line does, and the next session rolls the work back.
    bool commitWork();
    // With the game's files held: rolls back what the journal holds of a transaction that a
    // killed session or a power cut left unfinished, before anything reads the files. False
    // when that cannot be done.
    bool recoverFiles();
    // The session's writes go straight to the files, as without a journal (for measuring what
    // the journal costs).
    void withoutJournal();
    // When the files leave this session for good (at its end): the transaction in progress
    // ends, the record files are synced and the journal is left empty, so that no image of it can
    // undo what others (a sysop's tools, an older version of the game) write next.
    void finishWork();

    // Short forms used throughout the commands.
    bool print(std::string_view message) { return term().printText(message); }
    void colour(unsigned n) { term().setColour(n); }
    // "* * * * * DONE * * * * *" in colour 18 on a line of its own.
    bool printDone();
    // "*** BAD COMMAND ***" in colour 19 on a new line: the answer of every menu to a key it
    // does not know.
    bool printBadCommand();
    bool appendLog(std::string_view first, std::string_view second) {
        return log.appendLog(first, second);
    }
    uint8_t flagsOf(uint16_t player);
    // Creates the player's flag file and prints the DONE message; false, silently, when the file
    // cannot be created.
    bool setFlag(uint16_t player, char flag);
    // Deletes every daily flag file (as the day's maintenance does); failures are passed over.
    void clearFlags();

  private:
    // The shared game's files let go: for the caller's next answer, or for good.
    void letFilesGo(bool forGood);

    std::unique_ptr<Terminal> terminal_;
    bool ticksInstalled_ = false;
    bool journaling_ = true;
    bool filesHeld_ = false;  // in the shared game, between takeFiles and releaseFiles
};

// Reads the own player record, its sector and the sector's planet and port into `here` and sets
// the current sector, planet and port; stops and fails at the first read that fails.
bool reloadState(Door& door);
// Writes the caller's ship as `here` holds it.
bool saveShip(Door& door);

}  // namespace vex
