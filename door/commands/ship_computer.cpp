// The C command: the ship computer's searches and lists over the whole universe, and the ranking.
#include <optional>
#include <string>

#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/planets.h"
#include "door/commands/question.h"
#include "door/world/ranking.h"

namespace vex {
namespace {

constexpr const char* kHelp =
    "\r\nD - Find your defense forces\r\nF - List all Federation sectors\r\n"
    "P - List all planets & owners\r\nR - Rank all players\r\nS - List all starports\r\n"
    "Q - De-activate computer\r\n! - Clear the 'been here' markers\r\n";

std::string sectorLine(uint16_t sector) {
    return "\r\nSector: " + putNumber3(sector) + " ";
}

std::string separator() {
    return "\r\n" + col(1) + "[" + col(12) + std::string(40, '-') + col(1) + "]\r\n";
}

// Sectors holding the player's fighters or mines; false when a sector cannot be read.
bool findDefenses(Door& door) {
    door.print("\r\nSearching...");
    unsigned found = 0;
    const uint16_t me = door.caller.ownPlayer;
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        const std::optional<SectorRecord> read = door.records.readSector(s);
        if (!read) return false;
        const SectorRecord& sec = *read;
        // The count is tested along with the owner, because deploying 0 leaves the player's number
        // in the owner field of a sector that holds nothing of his.
        if ((sec.fighters != 0 && sec.fightersOwner == me) ||
            (sec.mines != 0 && sec.minesOwner == me)) {
            door.print(sectorLine(s));
            ++found;
        }
    }
    if (found == 0) door.print("\r\nNone found");
    return true;
}

// An unreadable sector just ends this list and the computer asks for its next command, whereas in
// findDefenses it ends the computer.
void listFederationSectors(Door& door) {
    door.print("\r\nSearching...");
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        const std::optional<SectorRecord> sec = door.records.readSector(s);
        if (!sec) return;
        if (sec->owner == kFederation) door.print(sectorLine(s));
    }
}

void listPlanets(Door& door) {
    RecordStore& r = door.records;
    // Until the file ends, or after planet 65535 of a file damaged to that length.
    std::optional<PlanetRecord> planet;
    // The loop head does not count up: n is raised in the body before the pause is decided.
    // Raising 65535 gives 0, which ends the loop.
    for (uint16_t n = 1; n != 0 && (planet = r.readPlanet(n));) {
        const uint16_t owner = planet->owner;
        const uint16_t sector = planet->sector;
        door.colour(2);
        door.print(n < kFirstAsteroid ? "\r\nPlanet: " : "\r\nAsteroid: ");
        door.colour(14);
        door.print(planet->name.text());
        // The record of kNobody is read like a player's and its alias printed, so it must be
        // readable or the list ends here.
        const std::optional<PlayerRecord> ownedBy = r.readPlayer(owner);
        if (!ownedBy) return;
        door.print("\r\nOwned and operated by " + ownedBy->alias.text());
        // An unowned planet is listed without its sector, so the list does not give away where it
        // is.
        if (owner != kNobody) {
            door.colour(12);
            door.print(sectorLine(sector));
        }
        door.print(separator());
        ++n;
        // n is already the next number here. The first pause comes at n = 3, after planets 1 and
        // 2, the next at n = 7, after planet 6, and then after every fourth.
        if (n % 4 == 3) Question(door).enter();
    }
}

void listPorts(Door& door) {
    for (uint16_t n = 1;; ++n) {
        door.print(separator());
        // showPort hands back the port it was asked for; none ends the list, with one last pause
        // so that the caller can read the screen.
        const std::optional<PortRecord> port = showPort(door, n);
        if (!port) {
            Question(door).enter();
            return;
        }
        door.print(sectorLine(port->sector));
        // Enter goes on to the next port and X leaves. Any other key only repeats the prompt, so a
        // stray key skips nothing.
        for (;;) {
            if (!door.print("\r\n\r\nPress [ENTER] to continue, X to exit: ")) return;
            auto key = Question(door).key();
            if (!key || *key == 'X') return;
            if (*key == '\r') break;
        }
    }
}

}  // namespace

After computerCommand(Door& door) {
    for (;;) {
        // The state is loaded afresh before each computer command; when that fails the computer
        // closes.
        if (!reloadState(door)) return After::LoopTop;
        door.colour(7);
        if (!door.print("\r\nComputer command? (?=Help): ")) return After::LoopTop;
        door.colour(15);
        // The searches and lists decide nothing: after every pause they go on from the files as
        // they are then.
        auto key = Question(door).key();
        if (!key) return After::LoopTop;
        switch (*key) {
            case '?':
                door.colour(10);
                door.print(kHelp);
                break;
            case 'D':
                // A search broken off by an unreadable sector closes the computer. Finding nothing
                // is no failure and stays in the menu.
                if (!findDefenses(door)) return After::LoopTop;
                break;
            case 'F':
                listFederationSectors(door);
                break;
            case 'P':
                listPlanets(door);
                break;
            case 'R':
                rankPlayers(door);
                break;
            case 'S':
                listPorts(door);
                break;
            case 'Q':
                return After::LoopTop;
            case '!':
                // These are the marks showSector prints as [*]; clearing them makes each sector
                // count as not visited.
                door.caller.beenHere.reset();
                door.printDone();
                break;
            default:
                door.printBadCommand();
                break;
        }
    }
}

}  // namespace vex
