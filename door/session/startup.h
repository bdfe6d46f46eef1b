// Start-up of the game program: drop file, data files, line, tick hook, banner and time check.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "door/session/door.h"

namespace vex {

struct DoorOptions {
    // The drop file, or the directory that holds it; empty: the game directory.
    std::string dropFile;
    // The shared game: callers on several nodes play at once, one command at a time.
    bool shared = false;
    // In the shared game: whether captains may send each other lines of talk.
    bool talk = true;
    // Only the usage is asked for, which is for the sysop and goes to standard error, never to
    // the caller's line.
    bool help = false;
    // Whether the record files' writes go through the journal; only a measure of what it costs
    // turns it off.
    bool journal = true;
};

// The program's arguments (without its name): "--help" (or "-h"), "--shared" and "--no-talk"
// anywhere, and the first other one as the drop file; any further ones are not used.
DoorOptions doorOptions(std::span<const std::string_view> arguments);

inline constexpr char kDoorUsage[] =
    "usage: zarn [--shared [--no-talk]] [DROPFILE | DIRECTORY]\n"
    "The game, started by the BBS once per caller in the game directory, with the caller's line\n"
    "on standard input and output. DROPFILE is the caller's DORINFO1.DEF, DORINFOn.DEF or\n"
    "DOOR32.SYS, or DIRECTORY the folder that holds it; without either, the game directory's.\n"
    "  --shared   callers on several nodes play at once (every node's door must have it)\n"
    "  --no-talk  captains cannot send each other lines of talk in the shared game\n"
    "  --help     show this and exit\n";

// Ends its line, so that whatever the BBS shows next starts on a line of its own.
inline constexpr char kGameBusyText[] =
    "Another caller is in the game right now. Please try again in a few minutes.\r\n";

// The steps that later layers plug into the start-up: the world's preparation for the day and
// the login with its command loop.
struct DoorHooks {
    std::function<void(Door&)> prepareWorld;
    std::function<void(Door&)> play;
};

// Runs one whole session and gives back its exit code.
int runDoor(Platform& platform, const DoorOptions& options, const DoorHooks& hooks);

// The start-up sequence up to and including the caller's name (ends the session on failure).
void startDoor(Door& door, const DoorOptions& options);

// Finishes a new universe's replacement of the game that zarninit left under way, opens or
// creates ZARN.DAT, SECTORS.DAT, PLANETS.DAT and PORTS.DAT, and ZARN.LOG to append to, and rolls
// back a transaction that the journal holds unfinished; false when the replacement cannot be
// finished, a file can be neither opened nor created, or is not a regular file, or the roll-back
// cannot be done.
bool openDataFiles(Door& door);

// The title banner, in colour 14.
std::string bannerText();

}  // namespace vex
