// The daily maintenance: production of planets and ports, the day's flags, link repair, aliens.
#include "door/world/maintenance.h"

#include <algorithm>
#include <optional>

#include "common/byte_order.h"
#include "door/data/daily_flags.h"
#include "door/world/caps.h"
#include "door/world/events.h"

namespace vex {
namespace {

constexpr uint16_t kPortCount = 50;

constexpr char kNotice[] = "Maintenance has not run today. Hang on while it runs now...\r\n";

// Planets from 1 upward until one cannot be read; write failures are passed over.
void producePlanets(Door& door) {
    RecordStore& r = door.records;
    std::optional<PlanetRecord> planet;
    for (uint32_t n = 1; n <= 0xFFFF && (planet = r.readPlanet(static_cast<uint16_t>(n))); ++n) {
        producePlanet(*planet);
        r.write(static_cast<uint16_t>(n), *planet);
        door.print("*");
    }
}

// Ports 1 to 50; false when one of them cannot be read.
bool restockPorts(Door& door) {
    RecordStore& r = door.records;
    for (uint16_t n = 1; n <= kPortCount; ++n) {
        std::optional<PortRecord> port = r.readPort(n);
        if (!port) return false;
        restockPort(*port);
        r.write(n, *port);
        door.print("*");
    }
    return true;
}

}  // namespace

uint16_t withInterest(uint16_t credits) {
    if (credits < 20) return credits;
    return addCapped(credits, credits / 20u);
}

void producePlanet(PlanetRecord& p) {
    for (Product good : kProducts) {
        uint16_t& stock = p.stock(good);
        uint16_t& daily = p.daily(good);
        stock = addCapped(stock, daily, kPlanetStockCap);
        if (stock >= 10 && stock / 10u >= daily) daily = static_cast<uint16_t>(stock / 10u);
    }
    const uint32_t sum = uint32_t{p.oreDaily} + p.organicsDaily + p.equipmentDaily;
    if (sum >= 3) {
        p.fightersDaily = static_cast<uint16_t>(sum / 3);
        if (p.fightersDaily >= 5) p.minesDaily = static_cast<uint16_t>(p.fightersDaily / 5u);
    }
    p.fighters = addCapped(p.fighters, p.fightersDaily, kFightersCap);
    p.mines = addCapped(p.mines, p.minesDaily, kMinesCap);
    p.credits = withInterest(p.credits);
}

void restockPort(PortRecord& port) {
    for (Product good : kProducts) {
        PortProduct& prod = port.product(good);
        // Ten days' worth at most; a daily figure past 6553 leaves the cap at 65535.
        const uint32_t cap = std::min<uint32_t>(uint32_t{prod.daily} * 10, 0xFFFF);
        prod.qty = addCapped(prod.qty, prod.daily, cap);
    }
    port.credits = withInterest(port.credits);
}

void repairLinks(Door& door) {
    RecordStore& r = door.records;
    std::optional<PlanetRecord> planet;
    for (uint32_t n = 1; n <= 0xFFFF && (planet = r.readPlanet(static_cast<uint16_t>(n))); ++n) {
        std::optional<SectorRecord> s = r.readSector(planet->sector);
        if (!s) return;
        if (s->planet == n) continue;
        s->planet = static_cast<uint16_t>(n);
        door.appendLog("BUG FIX --> ", planet->name.text());
        if (!r.write(planet->sector, *s)) return;
    }
    std::optional<PortRecord> port;
    for (uint32_t n = 1; n <= 0xFFFF && (port = r.readPort(static_cast<uint16_t>(n))); ++n) {
        std::optional<SectorRecord> s = r.readSector(port->sector);
        if (!s) return;
        if (s->port == n) continue;
        s->port = static_cast<uint16_t>(n);
        door.appendLog("BUG FIX --> ", port->name.text());
        if (!r.write(port->sector, *s)) return;
    }
}

void dailyMaintenance(Door& door) {
    RecordStore& r = door.records;
    const uint16_t today = door.session.today;
    // Without the Federation's record the day of the last run is unknown: leave it all alone.
    std::optional<PlayerRecord> federation = r.readPlayer(kFederation);
    if (!federation || federation->lastPlayed == today) return;

    door.colour(12);
    if (!door.print(kNotice)) return;
    door.clearFlags();
    door.colour(14);
    if (!door.appendLog("Maintenance ran for the day", "\r\n")) return;

    producePlanets(door);
    // A port missing among the fifty leaves the day unrecorded, so the next start-up runs again.
    if (!restockPorts(door)) return;

    federation = r.readPlayer(kFederation);
    if (!federation) return;
    federation->lastPlayed = today;
    r.write(kFederation, *federation);

    repairLinks(door);
    if (isAlienDay(today)) {
        alienDeployment(door);
    } else {
        alienWithdrawal(door);
    }
    federationExpansion(door);
    door.term().newLine();
}

}  // namespace vex
