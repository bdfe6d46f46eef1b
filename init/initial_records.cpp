// The records a new game starts from: the reserved players, sectors, planets and ports.
#include "init/initial_records.h"

#include <algorithm>
#include <string_view>

#include "init/port_names.h"

namespace vex {
namespace {

constexpr uint16_t kFactionHome = 9999;

struct PlanetEntry {
    std::string_view name;
    uint16_t owner;
};

// Indexed by planet number, the same index as Geometry's planetSectors, so the order matters:
// isHomePlanet relies on Venus, Earth and Mars being 2, 3 and 4.
constexpr std::array<PlanetEntry, kPlanetCount> kPlanets = {{
    {"Sun", kNobody},
    {"Mercury", kNobody},
    {"Venus", kVenusians},
    {"Earth", kFederation},
    {"Mars", kMartians},
    {"Jupiter", kNobody},
    {"Saturn", kNobody},
    {"Uranus", kNobody},
    {"Neptune", kNobody},
    {"Pluto", kNobody},
    {"Cassia", kNobody},
    {"Federation Outpost", kFederation},
    {"Venusian Outpost", kVenusians},
    {"Martian Outpost", kMartians},
}};

bool isFactionPlanet(uint16_t planet) {
    return kPlanets[planet].owner != kNobody;
}

// The outposts, 11 to 13, have a faction owner too but are not homes, so they get the smaller
// guard.
bool isHomePlanet(uint16_t planet) {
    return planet >= 2 && planet <= 4;
}

// Price per unit by product, when the port buys ('B') and when it sells ('S').
constexpr std::array<uint16_t, 3> kBuyPrice = {10, 20, 35};
constexpr std::array<uint16_t, 3> kSellPrice = {3, 7, 16};

constexpr uint16_t kHeadquartersDaily = 950;

}  // namespace

std::array<PlayerRecord, 4> initialPlayers(uint16_t earthSector) {
    constexpr std::array<std::string_view, 4> aliases = {
        "nobody", "The Federation", "The Venusian Star Kingdom", "The Imperial Martian Space Navy"};
    std::array<PlayerRecord, 4> players;
    for (std::size_t i = 0; i < players.size(); ++i) {
        PlayerRecord& p = players[i];
        p.realName = TextField::padded("");
        p.alias = TextField::padded(aliases[i]);
        // Only entry 0, the template, starts in Earth's sector; the three factions get
        // kFactionHome.
        p.sector = i == 0 ? earthSector : kFactionHome;
        p.fighters = 10;
        p.mines = 1;
        p.holds = 10;
        p.turns = 300;
        p.lastPlayed = 0;
        p.credits = 1000;
    }
    return players;
}

SectorRecord initialSector(const Geometry& g, uint16_t s) {
    SectorRecord r;
    if (s == 0) return r;
    r.warps = g.warps[s];
    // Starts at 1 because 0 in r.planet means no planet; should two planets share a sector, the
    // higher number stays.
    for (uint16_t planet = 1; planet < kPlanetCount; ++planet)
        if (g.planetSectors[planet] == s) r.planet = planet;
    for (uint16_t port = 1; port < kPortCount; ++port)
        if (g.portSectors[port] == s) r.port = port;
    // Earth's sector, for example, ends with 5000 fighters and 75 mines, an outpost's with 2500
    // and 10, and Mercury's with 10 mines and no faction owner.
    if (r.planet != 0) {
        r.mines = 10;
        if (isFactionPlanet(r.planet)) {
            r.fighters = isHomePlanet(r.planet) ? 5000 : 2500;
            r.fightersOwner = r.owner = kPlanets[r.planet].owner;
        }
        if (isHomePlanet(r.planet)) r.mines = 75;
    }
    // Copied last, once the faction branch has settled the owner.
    r.minesOwner = r.owner;
    return r;
}

PlanetRecord initialPlanet(const Geometry& g, uint16_t planet) {
    PlanetRecord r;
    r.name = TextField::padded(kPlanets[planet].name);
    r.owner = kPlanets[planet].owner;
    bool faction = isFactionPlanet(planet);
    r.oreDaily = r.organicsDaily = r.equipmentDaily = faction ? 50 : 10;
    r.fighters = faction ? 500 : 0;
    r.mines = faction ? 50 : 0;
    r.sector = g.planetSectors[planet];
    return r;
}

// Successive calls give BBS, BSS, SSB and SBB, then start again, so a port never has three equal
// modes.
std::array<uint8_t, 3> ModePattern::next() {
    std::array<uint8_t, 3> modes = {pattern_[0], pattern_[1], pattern_[2]};
    std::rotate(pattern_.begin(), pattern_.begin() + 1, pattern_.end());
    return modes;
}

PortRecord initialPort(const Geometry& g, uint16_t port, ModePattern& modes, RandomSource& random) {
    PortRecord r;
    r.name = TextField::padded(kPortNames[port]);
    r.sector = g.portSectors[port];
    std::array<uint16_t, 3> daily;
    // A draw of 0 to 39 gives 500 to 890 in steps of ten.
    for (uint16_t& q : daily) q = static_cast<uint16_t>(randomBelow(random, 40) * 10 + 500);
    // Overwrites the amounts after they are drawn, so port 1 uses as many draws as any other port
    // and the later ones are unaffected.
    if (port == 1) daily.fill(kHeadquartersDaily);
    std::array<uint8_t, 3> mode = modes.next();
    for (std::size_t i = 0; i < kProducts.size(); ++i) {
        PortProduct& product = r.product(kProducts[i]);
        product.daily = daily[i];
        // Stock starts at ten times the daily amount: 9500 for port 1, the largest here, which
        // fits in 16 bits.
        product.qty = static_cast<uint16_t>(daily[i] * 10);
        product.mode = mode[i];
        // Port 1 has modes BSS, so its prices are 10, 7 and 16.
        product.price = mode[i] == 'B' ? kBuyPrice[i] : kSellPrice[i];
    }
    r.owner = port == 1 ? kFederation : kNobody;
    return r;
}

}  // namespace vex
