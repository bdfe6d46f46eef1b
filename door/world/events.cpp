// The calendar and chance: ion storms, alien days, the aliens' deployment and withdrawal, and the
// Federation's daily expansion.
#include "door/world/events.h"

#include <optional>

#include "door/world/storm_table.h"

namespace vex {

// Decides from the clock where storms, aliens and the Federation turn up, and changes the sector
// records to match. The small rules work on plain values or on a record in memory; the deployment,
// withdrawal and expansion steps read each record, apply a rule and write it back if it changed.
// None of those steps tests the day itself, so isAlienDay has to be consulted before choosing
// between deployment and withdrawal. chooseIonStorms must run before inIonStorm, which looks only
// at the stored list.
bool isAlienDay(uint16_t today) {
    return (today & 3) == 3;
}

void chooseIonStorms(Door& door) {
    ClockReading t = door.platform.clock().now();
    door.world.stormSectors =
        stormSectorsFrom(stormTable(), stormStartIndex(t.month, t.day, t.weekday));
}

bool inIonStorm(Door& door, uint16_t sector) {
    for (uint16_t s : door.world.stormSectors) {
        // A zero entry in the list matches nothing, not even sector 0.
        if (s != 0 && s == sector) {
            door.colour(20);
            door.print("*** ION STORM ***\r\n");
            return true;
        }
    }
    return false;
}

TwoBitSource::TwoBitSource(uint32_t seed) : state_(seed * 2654435761u ^ 0x9E3779B9u) {
    // Shifts and XORs can never lead out of zero, so a zero state would make every draw 0.
    if (state_ == 0) state_ = 1;
}

uint8_t TwoBitSource::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<uint8_t>(state_ >> 30);
}

// Each clock field has its own byte, so 01:02:03.04 gives 01020304h. The date plays no part.
uint32_t clockSeed(const ClockReading& t) {
    return (uint32_t{t.hour} << 24) | (uint32_t{t.minute} << 16) | (uint32_t{t.second} << 8) |
           t.hundredths;
}

uint16_t alienFaction(uint8_t weekday) {
    // Relies on kMartians being kVenusians + 1.
    return static_cast<uint16_t>(kVenusians + (weekday & 1));
}

std::vector<uint16_t> alienVisits(TwoBitSource& source) {
    std::vector<uint16_t> visits;
    // Draws of 0, 3 and 1 give sectors 2, 10 and 14. The list ascends without repeats and ends at
    // 200 at the latest.
    for (unsigned n = 2u * (source.next() + 1u); n < 201; n += 2u * (source.next() + 1u))
        visits.push_back(static_cast<uint16_t>(n));
    return visits;
}

bool isUntouched(const SectorRecord& s) {
    return s.fighters == 0 && s.mines == 0 && s.owner == 0;
}

// The sector's owner is left as it was: withdrawAliens clears only sectors that nobody owns.
void occupyByAliens(SectorRecord& s, uint16_t faction) {
    s.fighters = 500;
    s.mines = 10;
    s.fightersOwner = faction;
    s.minesOwner = faction;
}

bool withdrawAliens(SectorRecord& s) {
    if (s.owner != kNobody) return false;
    auto alien = [](uint16_t owner) { return owner == kVenusians || owner == kMartians; };
    bool changed = false;
    // The owner fields keep the alien number after a withdrawal, so the count test is what stops
    // an emptied sector from being written again.
    if (alien(s.fightersOwner) && s.fighters != 0) {
        s.fighters = 0;
        changed = true;
    }
    if (alien(s.minesOwner) && s.mines != 0) {
        s.mines = 0;
        changed = true;
    }
    return changed;
}

uint8_t expansionStart(uint8_t second, uint8_t hundredths) {
    // Second 3 and hundredths 20 make 320, which wraps to 64.
    return static_cast<uint8_t>(second * 100u + hundredths);
}

uint8_t expansionDraw(uint8_t v, uint8_t minute, uint8_t hundredths) {
    return static_cast<uint8_t>((v | minute) + hundredths);
}

void occupyByFederation(SectorRecord& s) {
    s.fighters = 1000;
    s.mines = 30;
    s.fightersOwner = kFederation;
    s.minesOwner = kFederation;
    s.owner = kFederation;
}

void alienDeployment(Door& door) {
    ClockReading t = door.platform.clock().now();
    const uint16_t faction = alienFaction(t.weekday);
    TwoBitSource source(clockSeed(t));
    RecordStore& r = door.records;
    for (uint16_t n : alienVisits(source)) {
        std::optional<SectorRecord> s = r.readSector(n);
        // An unreadable or occupied sector is passed over, but a failed write ends the deployment.
        if (!s || !isUntouched(*s)) continue;
        occupyByAliens(*s, faction);
        door.print("*");
        if (!r.write(n, *s)) return;
    }
}

void alienWithdrawal(Door& door) {
    RecordStore& r = door.records;
    for (uint16_t n = 1; n <= kSectorCount; ++n) {
        std::optional<SectorRecord> s = r.readSector(n);
        if (!s) return;
        if (!withdrawAliens(*s)) continue;
        r.write(n, *s);
        door.print("*");
    }
}

void federationExpansion(Door& door) {
    ClockReading t = door.platform.clock().now();
    uint8_t v = expansionStart(t.second, t.hundredths);
    // A draw outside the map feeds the next one, with the clock read afresh. From 64, minute 5 and
    // hundredths 90 give 69 + 90 = 159.
    do {
        t = door.platform.clock().now();
        v = expansionDraw(v, t.minute, t.hundredths);
    } while (v < 1 || v > kSectorCount);
    RecordStore& r = door.records;
    std::optional<SectorRecord> s = r.readSector(v);
    // No second sector is tried, so an occupied one means no expansion this time.
    if (!s || !isUntouched(*s)) return;
    occupyByFederation(*s);
    // Planet and port follow only once the sector is stored, and only if nobody owns them.
    if (!r.write(v, *s)) return;
    if (s->planet != 0) {
        std::optional<PlanetRecord> planet = r.readPlanet(s->planet);
        if (planet && planet->owner == kNobody) {
            planet->owner = kFederation;
            r.write(s->planet, *planet);
        }
    }
    if (s->port != 0) {
        std::optional<PortRecord> port = r.readPort(s->port);
        if (port && port->owner == kNobody) {
            port->owner = kFederation;
            r.write(s->port, *port);
        }
    }
}

}  // namespace vex
