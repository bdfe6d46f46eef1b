// The player information sheet: the I command, and the sheet shown at login.
#include "door/commands/player_info.h"

#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/question.h"

namespace vex {

// Prints one player's figures from a fresh read of his record, waits for Enter and then reloads
// the caller's own state. The player shown is chosen by number and need not be the caller.
// playerInfoCommand passes the caller's own number and ignores the result, so it returns to the
// loop top even when the sheet fails.
bool showPlayerInfo(Door& door, uint16_t player) {
    door.term().newLine();
    door.colour(3);
    door.print("Player information for ");
    door.colour(15);
    const std::optional<PlayerRecord> read = door.records.readPlayer(player);
    if (!read) return false;
    const PlayerRecord& p = *read;
    door.print(p.alias.text());
    door.colour(2);
    door.print("\r\n\r\nSector:     " + putNumber3(p.sector) +  //
               "\r\nFighters: " + putNumber5(p.fighters) +      //
               "\r\nMines:      " + putNumber3(p.mines) +       //
               "\r\nHolds:     " + putNumber4(p.holds) +        //
               "\r\n  Ore:     " + putNumber4(p.ore) +          //
               "\r\n  Org:     " + putNumber4(p.organics) +     //
               "\r\n  Equ:     " + putNumber4(p.equipment) +    //
               "\r\nTurns:    " + putNumber5(p.turns) +         //
               "\r\nCredits:  " + putNumber5(p.credits) + "\r\n");
    // The reload follows the wait because records can change while the sheet is on screen.
    if (!Question(door).enter()) return false;
    return reloadState(door);
}

After playerInfoCommand(Door& door) {
    showPlayerInfo(door, door.caller.ownPlayer);
    return After::LoopTop;
}

}  // namespace vex
