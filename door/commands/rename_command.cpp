// The * command: a new alias for 10000 credits.
#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/question.h"

namespace vex {
namespace {

constexpr uint16_t kRenameFee = 10000;

}  // namespace

After renameCommand(Door& door) {
    if (!reloadState(door)) return After::Prompt;
    PlayerRecord& me = door.here.ship;
    if (me.credits < kRenameFee) {
        door.colour(14);
        door.print("\r\nChanging your name costs 10000 credits!");
        return After::Prompt;
    }
    std::string name;
    // An empty line asks again; a lost caller leaves with nothing changed.
    while (name.empty()) {
        door.colour(2);
        if (!door.print("\r\nChange your name to what? ")) return After::Prompt;
        auto line = Question(door).line();
        if (!line) return After::Prompt;
        name = *line;
    }
    if (!door.print(name + col(15) + " <-- Use this? ")) return After::Prompt;
    // Nobody but the player spends his credits: the fee is there still.
    auto key = Question(door).key();
    if (!key || *key != 'Y') return After::Prompt;
    // The log line comes before the new alias is assigned, so the entry carries the old name. When
    // it cannot be written, the command stops with both the fee and the name untouched.
    if (!door.appendLog(me.alias.text(), ": name changed!")) return After::Prompt;
    me.credits -= kRenameFee;
    me.alias.assign(name);
    // Fee and alias go to the file in one write of the ship's record, and the caller is told it is
    // done after that write succeeds.
    if (saveShip(door)) door.printDone();
    return After::Prompt;
}

}  // namespace vex
