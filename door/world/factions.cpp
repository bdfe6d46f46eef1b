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
    if (!door.records.readPlanet(homePlanet(faction))) return std::nullopt;
    const uint16_t sector = door.records.planet.sector;
    if (sector == 0 || sector > kSectorCount) return std::nullopt;
    return sector;
}

// Scans records 4 to 200 for computer-run ships; returns where the scan stopped.
uint16_t musterExisting(Door& door) {
    RecordStore& r = door.records;
    uint16_t n = kFirstShip;
    for (; n <= kLastShip; ++n) {
        if (!r.readPlayer(n)) break;
        if (!r.player.realName.isEmpty()) continue;
        const uint16_t owner = r.player.ore;
        if (owner >= kFederation && owner <= kMartians) door.world.patrolSlots[owner - 1] = n;
        if (r.player.sector == 0) {
            if (auto home = homeSector(door, owner)) {
                r.player.sector = *home;
                r.player.fighters = kReviveFighters;
                r.player.mines = kReviveMines;
            }
        }
        r.writePlayer(n);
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
        const bool there = r.readPlayer(n);
        if (there && !r.player.realName.isEmpty()) continue;
        r.player = patrol;
        if (there ? r.writePlayer(n) : r.appendPlayer(n)) door.world.patrolSlots[i] = n;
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
        const uint16_t planet = homePlanet(f.number);
        if (!r.readPlanet(planet) || r.planet.owner == f.number) continue;
        door.print(std::string(f.armingNotice) + "\r\n\r\n");
        if (r.planet.owner == kNobody) {
            r.planet.owner = f.number;
            r.planet.fighters = 1000;
            r.planet.mines = 50;
            r.writePlanet(planet);
        } else if (const uint16_t slot = door.world.patrolSlots[i];
                   slot != 0 && r.readPlayer(slot)) {
            r.player.fighters = kWarFighters;
            r.writePlayer(slot);
        }
    }
    reloadState(door);
}

void listDrones(Door& door) {
    RecordStore& r = door.records;
    door.world.droneList.clear();
    for (uint16_t n = kFirstShip; n <= kLastShip && r.readPlayer(n); ++n) {
        const PlayerRecord& p = r.player;
        if (p.realName.isEmpty() && p.ore >= kFirstShip && p.sector != 0)
            door.world.droneList.push_back(n);
    }
}

void computeDropSize(Door& door) {
    RecordStore& r = door.records;
    std::vector<uint16_t> fighters;
    for (uint32_t n = kFirstShip; n <= 0xFFFF && r.readPlayer(static_cast<uint16_t>(n)); ++n) {
        if (!r.player.realName.isEmpty()) fighters.push_back(r.player.fighters);
    }
    door.world.dropSize = dropSizeOf(fighters);
    // The login goes on with the caller's own records in the buffers.
    reloadState(door);
}

}  // namespace vex
