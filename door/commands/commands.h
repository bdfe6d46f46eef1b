// The player's commands as the command loop dispatches them, one handler per key.
#pragma once

#include <optional>

#include "door/session/door.h"

namespace vex {

// Where a command hands control back: the command prompt, or the loop top (the sector is shown
// again).
enum class After { Prompt, LoopTop };

After attackCommand(Door& door);          // A
After computerCommand(Door& door);        // C
After deployMinesCommand(Door& door);     // D
After deployFightersCommand(Door& door);  // F
After playerInfoCommand(Door& door);      // I
After landCommand(Door& door);            // L
After moveCommand(Door& door);            // M
After waitCommand(Door& door);            // N
After buildAsteroidCommand(Door& door);   // O
After portCommand(Door& door);            // P
After scanCommand(Door& door);            // S
After renameCommand(Door& door);          // *
After sellAsteroidCommand(Door& door);    // #
After collectCommand(Door& door);         // !
After buyDroneCommand(Door& door);        // =
After buyCommand(Door& door);             // $

// Spends one of the own player's turns (a world turn first when turns AND 3 equals 3) and shows
// the turns line; false when no turn is left or the line or a record fails.
bool useTurn(Door& door);

// The sector view; false when a record it needs cannot be read.
bool showSector(Door& door, uint16_t sector);
// The big-ship notice, printed when the own ship (in the player buffer) is big.
bool bigNotice(Door& door);

// The port display; the port as shown, or nothing when a read fails or the line is lost.
std::optional<PortRecord> showPort(Door& door, uint16_t port);
// holds - cargo, or 0 when the cargo fills or exceeds the holds.
uint16_t freeHolds(const PlayerRecord& p);

// The three daily services of the Federation's ports, in this order.
void offerCloak(Door& door);
void offerProtection(Door& door);
void offerBribe(Door& door);

// Login and the command loop: the whole of a session after start-up.
void playSession(Door& door);

}  // namespace vex
