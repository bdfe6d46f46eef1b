// The factions at start-up: their patrols mustered and revived, arming for war, the drone list.
#include "door/world/factions.h"

#include <array>
#include <optional>
#include <vector>

namespace vex {
namespace {

constexpr uint16_t kReviveFighters = 3500;
constexpr uint16_t kReviveMines = 100;
constexpr uint16_t kWarFighters = 10000;

struct Faction {
    uint16_t number;
    const char* patrolAlias;
    const char* armingNotice;
};

// In the order of patrolSlots.
constexpr std::array<Faction, 3> kFactions = {{
    {kFederation, "A Federation Patrol", "The Federation is arming for war!"},
    {kVenusians, "A Venusian Patrol", "The Venusians are arming for war!"},
    {kMartians, "A Martian Patrol", "The Martians are arming for war!"},
}};

// The sector of the faction's home planet, or nothing when the planet cannot be read or lies in
// no sector of the map (a damaged record): a patrol is then left out of play.
std::optional<uint16_t> homeSector(Door& door, uint16_t faction) {
    const std::optional<PlanetRecord> home = door.records.readPlanet(homePlanet(faction));
    if (!home || home->sector == 0 || home->sector > kSectorCount) return std::nullopt;
    return home->sector;
}

// Scans records 4 to 200 for computer-run ships; returns where the scan stopped.
uint16_t musterExisting(Door& door) {
    RecordStore& r = door.records;
    uint16_t n = kFirstShip;
    for (; n <= kLastShip; ++n) {
        std::optional<PlayerRecord> ship = r.readPlayer(n);
        if (!ship) break;
        if (!ship->realName.isEmpty()) continue;
        const uint16_t owner = ship->ore;
        if (owner >= kFederation && owner <= kMartians) door.world.patrolSlots[owner - 1] = n;
        if (ship->sector == 0) {
            if (auto home = homeSector(door, owner)) {
                ship->sector = *home;
                ship->fighters = kReviveFighters;
                ship->mines = kReviveMines;
            }
        }
        r.write(n, *ship);
    }
    return n;
}

void createPatrols(Door& door, uint16_t first) {
    RecordStore& r = door.records;
    for (std::size_t i = 0; i < kFactions.size(); ++i) {
        const Faction& f = kFactions[i];
        auto home = homeSector(door, f.number);
        PlayerRecord patrol;
        patrol.alias.assign(f.patrolAlias);
        patrol.fighters = 750;
        patrol.mines = 20;
        patrol.ore = f.number;
        patrol.sector = home.value_or(0);
        const uint16_t n = static_cast<uint16_t>(first + i);
        // A patrol takes the place of an old patrol above record 200, or is added at the end of
        // the file; a player's record found there (a damaged file) is kept, and that faction has
        // no patrol in this run.
        const std::optional<PlayerRecord> there = r.readPlayer(n);
        if (there && !there->realName.isEmpty()) continue;
        if (there ? r.write(n, patrol) : r.append(n, patrol)) door.world.patrolSlots[i] = n;
    }
}

}  // namespace

uint16_t homePlanet(uint16_t faction) {
    switch (faction) {
        case kFederation:
            return 3;
        case kVenusians:
            return 2;
        default:
            return 4;
    }
}

uint16_t dropSizeOf(std::span<const uint16_t> playerFighters) {
    uint16_t d = 20;
    for (uint16_t f : playerFighters) d = static_cast<uint16_t>(static_cast<uint16_t>(d + f) / 2);
    d = static_cast<uint16_t>(d / 4);
    return d == 0 ? 10 : d;
}

void musterPatrols(Door& door) {
    door.world.patrolSlots = {0, 0, 0};
    const uint16_t stopped = musterExisting(door);
    if (door.world.patrolSlots[0] == 0) createPatrols(door, stopped);
}

void armForWar(Door& door) {
    RecordStore& r = door.records;
    door.colour(20);
    // Venus, then Earth, then Mars.
    for (std::size_t i : {std::size_t{1}, std::size_t{0}, std::size_t{2}}) {
        const Faction& f = kFactions[i];
        const uint16_t number = homePlanet(f.number);
        std::optional<PlanetRecord> planet = r.readPlanet(number);
        if (!planet || planet->owner == f.number) continue;
        door.print(std::string(f.armingNotice) + "\r\n\r\n");
        if (planet->owner == kNobody) {
            planet->owner = f.number;
            planet->fighters = 1000;
            planet->mines = 50;
            r.write(number, *planet);
        } else if (const uint16_t slot = door.world.patrolSlots[i]; slot != 0) {
            if (std::optional<PlayerRecord> patrol = r.readPlayer(slot)) {
                patrol->fighters = kWarFighters;
                r.write(slot, *patrol);
            }
        }
    }
}

void listDrones(Door& door) {
    RecordStore& r = door.records;
    door.world.droneList.clear();
    std::optional<PlayerRecord> p;
    for (uint16_t n = kFirstShip; n <= kLastShip && (p = r.readPlayer(n)); ++n) {
        if (p->realName.isEmpty() && p->ore >= kFirstShip && p->sector != 0)
            door.world.droneList.push_back(n);
    }
}

void computeDropSize(Door& door) {
    RecordStore& r = door.records;
    std::vector<uint16_t> fighters;
    std::optional<PlayerRecord> p;
    for (uint32_t n = kFirstShip; n <= 0xFFFF && (p = r.readPlayer(static_cast<uint16_t>(n)));
         ++n) {
        if (!p->realName.isEmpty()) fighters.push_back(p->fighters);
    }
    door.world.dropSize = dropSizeOf(fighters);
}

}  // namespace vex
