// The sector view, the big-ship notice and the scan of the neighbouring sectors.
#include <optional>
#include <string>

#include "common/text.h"
#include "door/commands/commands.h"
#include "door/data/daily_flags.h"
#include "door/world/events.h"

namespace vex {
namespace {

// The character after a port's mode letters: F for the Federation's, * for anybody else's.
char portMark(uint16_t owner) {
    // An unowned port gets a blank, so the mark takes up one character in every case.
    if (owner == kNobody) return ' ';
    return owner == kFederation ? 'F' : '*';
}

// The size is checked before the mark is tested; a sector number past the marks counts as not
// visited.
bool beenHere(const Door& door, uint16_t sector) {
    const auto& marks = door.caller.beenHere;
    return sector < marks.size() && marks.test(sector);
}

// The ships other than the caller's own in the sector, cloaked ones left out.
void showOtherShips(Door& door, uint16_t sector) {
    RecordStore& r = door.records;
    bool listed = false;
    for (uint16_t k = kFirstShip; k <= kLastShip; ++k) {
        if (k == door.caller.ownPlayer) continue;
        const std::optional<PlayerRecord> ship = r.readPlayer(k);
        // The first ship that cannot be read ends the list, but not the view: showSector goes on
        // to its last line.
        if (!ship) break;
        // The sector is compared first, so the flags are looked up only for ships that are here.
        if (ship->sector != sector || (door.flagsOf(k) & kFlagCloak) != 0) continue;
        // The heading waits for the first ship to show. A sector with nobody else in it, or with
        // cloaked ships alone, gets no heading.
        if (!listed) {
            door.colour(4);
            door.print("\r\nOther ships:");
            listed = true;
        }
        door.colour(2);
        door.print("\r\n   " + ship->alias.text() + ": " + putNumber5(ship->fighters) +
                   " fighters");
    }
}

std::string ruleLine() {
    return "\r\n" + col(1) + "[" + col(12) + std::string(40, '-') + col(1) + "]\r\n";
}

}  // namespace

// False means that a record could not be read or the visited mark could not be printed;
// scanCommand stops on it. The lines already printed stay on the screen.
bool showSector(Door& door, uint16_t n) {
    RecordStore& r = door.records;
    door.colour(3);
    door.print("\r\nSector: " + putNumber3(n) + " ");
    const std::optional<SectorRecord> read = r.readSector(n);
    if (!read) return false;
    const SectorRecord sector = *read;
    if (beenHere(door, n)) {
        door.colour(2);
        if (!door.print("[*] ")) return false;
    }
    // In an ion storm the view ends after the number and the visited mark. That counts as success,
    // so a scan goes on to the next warp.
    if (inIonStorm(door, n)) return true;

    // Owner, planet and port are read even when the sector's number for them is 0, and a failed
    // read ends the view. Record 0 of each must therefore be readable, though nothing of it is
    // printed.
    const std::optional<PlayerRecord> owner = r.readPlayer(sector.owner);
    if (!owner) return false;
    const std::optional<PlanetRecord> planet = r.readPlanet(sector.planet);
    if (!planet) return false;
    const std::optional<PortRecord> port = r.readPort(sector.port);
    if (!port) return false;
    if (sector.owner != 0) {
        door.colour(15);
        door.print("\r\nOwned and operated by " + owner->alias.text());
    }
    if (sector.port != 0) {
        std::string modes;
        for (Product p : kProducts) modes.push_back(static_cast<char>(port->product(p).mode));
        modes.push_back(portMark(port->owner));
        door.colour(10);
        door.print("\r\nPort: " + port->name.text() + ", " + modes);
    }
    if (sector.planet != 0) {
        // Planets and asteroids share one numbering: 10 is still shown as a planet, 11 as an
        // asteroid.
        const bool asteroid = sector.planet >= 11;
        door.colour(asteroid ? 13 : 5);
        door.print(std::string(asteroid ? "\r\nAsteroid: " : "\r\nPlanet: ") + planet->name.text());
    }
    if (sector.fighters != 0) {
        door.colour(14);
        // Fighters and mines have owners of their own, who need not own the sector. Each is read
        // only when the count is not 0.
        const std::optional<PlayerRecord> fightersOwner = r.readPlayer(sector.fightersOwner);
        if (!fightersOwner) return false;
        door.print("\r\nFighters: " + putNumber5(sector.fighters) + " belong to " +
                   fightersOwner->alias.text());
    }
    if (sector.mines != 0) {
        door.colour(12);
        const std::optional<PlayerRecord> minesOwner = r.readPlayer(sector.minesOwner);
        if (!minesOwner) return false;
        door.print("\r\nMines: " + putNumber4(sector.mines) + " belong to " +
                   minesOwner->alias.text());
    }
    door.colour(9);
    // All three slots are printed, an unused one as 0; scanCommand is what skips those.
    door.print("\r\nWarps: " + putNumber3(sector.warps[0]) + " " + putNumber3(sector.warps[1]) +
               " " + putNumber3(sector.warps[2]));
    showOtherShips(door, n);
    door.print("\r\n");
    return true;
}

// True without any output for a ship that is not big; false only when the notice could not be
// printed.
bool bigNotice(Door& door) {
    if (!isBigShip(door.here.ship)) return true;
    door.colour(14);
    return door.print(
        "\r\nYou have grown big enough to protect yourself. As a result\r\n"
        "The Federation will no longer allow you into their sectors.\r\n");
}

After scanCommand(Door& door) {
    const std::array<uint16_t, 3> warps = door.here.sector.warps;
    door.print(ruleLine());
    for (uint16_t w : warps) {
        // A slot without a warp leads nowhere and has nothing to show.
        if (w == 0) continue;
        // A neighbour that cannot be shown ends the scan, without the closing rule.
        if (!showSector(door, w)) return After::Prompt;
    }
    door.print(ruleLine());
    return After::Prompt;
}

}  // namespace vex
