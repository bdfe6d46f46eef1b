// What the universe map shows, gathered from the game's records: a plain description of every
// sector, line and owner, which the drawing turns into a picture.
#include "check/map_model.h"

#include <set>

#include "common/file_names.h"

namespace vex {
namespace {

constexpr uint16_t kFirstAsteroid = 11;

// Records that sectors name and a file lacks: how many, and the first one met.
struct Lacking {
    unsigned count = 0;
    uint16_t first = 0;
    uint16_t sector = 0;

    void note(uint16_t record, uint16_t in) {
        // The old count is tested, so only the first call stores its record and sector; later ones
        // just add to the count.
        if (count++ == 0) first = record, sector = in;
    }
};

std::string lackingWarning(const Lacking& l, const char* file, const char* what,
                           const char* drawn) {
    // With count 2, first 7 and sector 3 for ports, this gives "lacks 2 ports that sectors name
    // (port 7 in sector 3, ...)".
    return "warning: " + std::string(file) + " lacks " + std::to_string(l.count) + " " + what +
           (l.count == 1 ? "" : "s") + " that sectors name (" + what + " " +
           std::to_string(l.first) + " in sector " + std::to_string(l.sector) +
           (l.count == 1 ? "" : ", ...") + "); drawn " + drawn;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    // The last item is tested after the first, so a single item gets no "and"; three become "ore,
    // organics and equipment".
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

class Builder {
  public:
    // Only a reference is kept, so the records must outlive the builder.
    explicit Builder(const GameRecords& records) : r_(records) {}

    UniverseMap build() {
        UniverseMap map;
        const SectorTable& sectors = r_.sectors.sectors;
        map.reach = reachFromEarth(sectors);
        map.lines = warpLines(sectors);
        // Sector 0 is left out, so sector s stands at index s - 1.
        for (uint16_t s = 1; s <= kSectorCount; ++s) map.sectors.push_back(sector(s, map.reach));
        // The set iterates in ascending order, which gives the owners by number without a sort.
        for (uint16_t player : owners_) map.owners.push_back({player, alias(player)});
        if (planets_.count)
            map.warnings.push_back(
                lackingWarning(planets_, kPlanetFile, "planet", "without name or owner"));
        if (ports_.count)
            map.warnings.push_back(lackingWarning(ports_, kPortFile, "port", "without its trade"));
        if (players_.count)
            map.warnings.push_back(lackingWarning(players_, kPlayerFile, "player", "by number"));
        return map;
    }

  private:
    MapSector sector(uint16_t s, const Reach& reach) {
        const SectorRecord& rec = r_.sectors.sectors[s];
        MapSector m;
        m.number = s;
        m.earth = s == reach.earth;
        m.reached = reach.reached[s];
        m.owner = owned(rec.owner, s);
        if (rec.port != 0) {
            if (rec.port < r_.ports.size()) {
                m.trade = tradeCode(r_.ports[rec.port]);
            } else {
                // No B or S in it, so tradeWords says "trade unknown".
                m.trade = "???";
                ports_.note(rec.port, s);
            }
        }
        if (rec.planet != 0) {
            MapBody body;
            body.asteroid = rec.planet >= kFirstAsteroid;
            if (rec.planet < r_.planets.size()) {
                body.name = r_.planets[rec.planet].name.text();
                body.owner = owned(r_.planets[rec.planet].owner, s);
            } else {
                body.name = (body.asteroid ? "asteroid " : "planet ") + std::to_string(rec.planet);
                planets_.note(rec.planet, s);
            }
            m.planet = body;
        }
        // The owner is looked at only when there are fighters, so an owner number beside a zero
        // count does not enter the legend. Mines go the same way.
        if (rec.fighters > 0) m.fighters = {rec.fighters, owned(rec.fightersOwner, s)};
        if (rec.mines > 0) m.mines = {rec.mines, owned(rec.minesOwner, s)};
        // Must come last, since the text is put together from the fields set above.
        m.details = details(m, rec);
        return m;
    }

    // Takes note of an owner for the legend.
    uint16_t owned(uint16_t player, uint16_t sector) {
        if (player == kNobody) return player;
        // The insertion succeeds only at a player's first appearance, so a lacking player counts
        // once however many sectors name it. Lacking planets and ports count once per sector
        // naming them.
        if (owners_.insert(player).second && player >= r_.players.size())
            players_.note(player, sector);
        return player;
    }

    std::string alias(uint16_t player) const {
        if (player < r_.players.size()) return r_.players[player].alias.text();
        return "player " + std::to_string(player);
    }

    std::string details(const MapSector& m, const SectorRecord& rec) const {
        std::vector<std::string> parts;
        if (rec.port != 0) {
            std::string port = "port";
            if (rec.port < r_.ports.size()) port += " " + r_.ports[rec.port].name.text();
            parts.push_back(port + ", " + tradeWords(m.trade) + " (" + m.trade + ")");
        }
        if (m.planet)
            parts.push_back(std::string(m.planet->asteroid ? "asteroid " : "planet ") +
                            m.planet->name + " of " + alias(m.planet->owner));
        if (m.fighters.count)
            parts.push_back(std::to_string(m.fighters.count) + " fighters of " +
                            alias(m.fighters.owner));
        if (m.mines.count)
            parts.push_back(std::to_string(m.mines.count) + " mines of " + alias(m.mines.owner));
        if (!m.reached) parts.push_back("not reached from Earth");
        std::string out = "Sector " + std::to_string(m.number);
        if (m.earth) out += " (Earth's)";
        if (m.owner != kNobody) out += ", owned by " + alias(m.owner);
        // A colon opens the list and semicolons part the rest, as in "Sector 5 (Earth's): 20
        // fighters of ...; 3 mines of ...".
        for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? ": " : "; ") + parts[i];
        return out;
    }

    const GameRecords& r_;
    std::set<uint16_t> owners_;
    Lacking planets_, ports_, players_;
};

}  // namespace

// A fresh builder for each call, because owners and tallies pile up in it.
UniverseMap universeMap(const GameRecords& records) {
    return Builder(records).build();
}

std::string tradeWords(const std::string& code) {
    static const char* const goods[] = {"ore", "organics", "equipment"};
    std::vector<std::string> buys, sells;
    // The position in the code picks the good: "BSB" buys ore and equipment and sells organics.
    for (std::size_t i = 0; i < code.size() && i < 3; ++i) {
        if (code[i] == 'B') buys.push_back(goods[i]);
        if (code[i] == 'S') sells.push_back(goods[i]);
    }
    if (buys.empty() && sells.empty()) return "trade unknown";
    if (sells.empty()) return "buys " + joined(buys);
    if (buys.empty()) return "sells " + joined(sells);
    return "buys " + joined(buys) + ", sells " + joined(sells);
}

}  // namespace vex
