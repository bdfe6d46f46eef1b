// The command loop: the sector view, the prompt, the dispatch of one key, quitting and the end.
#include "common/text.h"
#include "door/commands/captains.h"
#include "door/commands/commands.h"
#include "door/commands/login.h"
#include "door/commands/question.h"
#include "door/world/ranking.h"

namespace vex {
namespace {

After quitCommand(Door& door);

struct Command {
    uint8_t key;
    const char* help;
    After (*handler)(Door&);
};

// The keys in the order of the help list.
constexpr Command kCommands[] = {
    {'A', "A - Attack another player", attackCommand},
    {'C', "C - Activate computer", computerCommand},
    {'D', "D - Drop or take mines", deployMinesCommand},
    {'F', "F - Drop or take fighters", deployFightersCommand},
    {'I', "I - Player information", playerInfoCommand},
    {'L', "L - Land on a planet/asteroid", landCommand},
    {'M', "M - Move to an adjacent sector", moveCommand},
    {'N', "N - Do nothing", waitCommand},
    {'O', "O - Buy an asteroid", buildAsteroidCommand},
    {'P', "P - Port at a space port and trade", portCommand},
    {'Q', "Q - Quit back to the BBS", quitCommand},
    {'S', "S - Scan adjacent sectors", scanCommand},
    {'*', "* - Change your name", renameCommand},
    {'#', "# - Sell your asteriod to the Federation", sellAsteroidCommand},
    {'!', "! - Get credits from ports/planets", collectCommand},
    {'=', "= - Purchase a defense drone", buyDroneCommand},
    {'$', "$ - Buy a port and/or sector", buyCommand},
};

// The shared game's own keys, listed after S.
constexpr Command kSharedCommands[] = {
    {'T', kTalkHelp, talkCommand},
    {'W', kWhoHelp, whoCommand},
};

constexpr uint8_t kEnter = 0x0D;

After quitCommand(Door& door) {
    door.colour(14);
    if (!door.print("Are you sure? ")) door.endSession(exitcode::kSession);
    auto key = Question(door).key();
    if (!key) door.endSession(exitcode::kSession);
    if (*key == 'Y') normalEnd(door);
    return After::LoopTop;
}

void showHelp(Door& door) {
    std::string list = col(10);
    for (const Command& c : kCommands) {
        list += std::string("\r\n") + c.help;
        if (c.key != 'S' || !door.shared) continue;
        for (const Command& s : kSharedCommands)
            if (s.key != 'T' || door.talk) list += std::string("\r\n") + s.help;
    }
    // A line break after the list sets the prompt apart from it.
    if (!door.print(list + "\r\n")) door.endSession(exitcode::kSession);
}

After dispatch(Door& door, uint8_t key) {
    if (key == kEnter) return After::LoopTop;
    if (key == '?') {
        showHelp(door);
        return After::Prompt;
    }
    for (const Command& c : kCommands)
        if (c.key == key) return c.handler(door);
    if (door.shared) {
        for (const Command& c : kSharedCommands)
            if (c.key == key) return c.handler(door);
    }
    door.printBadCommand();
    return After::Prompt;
}

void loopTop(Door& door) {
    // After a reload that fails the own ship is judged at the prompt, once its records are read.
    if (reloadState(door)) {
        killedCheck(door);
        if (isBigShip(door.here.ship)) bigNotice(door);
    }
    const uint16_t sector = door.caller.currentSector;
    if (sector <= kSectorCount) door.caller.beenHere.set(sector);
    showSector(door, sector);
}

uint8_t prompt(Door& door) {
    // Every command works on the own records as loaded here; a session that cannot read them
    // cannot go on.
    if (!reloadState(door)) door.endSession(exitcode::kSession);
    killedCheck(door);
    if (door.here.ship.turns == 0) {
        door.colour(20);
        door.print(std::string("\r\n") + kNoTurnsLeft);
        normalEnd(door);
    }
    door.colour(7);
    if (!door.print("\r\nCommand? (?=Help): " + col(15))) door.endSession(exitcode::kSession);
    // In the shared game the other nodes have the files while this caller thinks; the command
    // then works on what they wrote meanwhile, and a ship they destroyed goes no further.
    auto key = Question(door).key();
    if (!key) door.endSession(exitcode::kSession);
    return *key;
}

}  // namespace

void normalEnd(Door& door) {
    rankPlayers(door);
    door.colour(7);
    door.endSession(exitcode::kNormal);
}

void commandLoop(Door& door) {
    door.waitNotice = kCommandWaitText;
    After next = After::LoopTop;
    for (;;) {
        if (next == After::LoopTop) loopTop(door);
        next = dispatch(door, prompt(door));
    }
}

void playSession(Door& door) {
    login(door);
    commandLoop(door);
}

}  // namespace vex
