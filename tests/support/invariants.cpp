// The invariants of a game directory that no run of the game may break, whatever befalls it.
#include "tests/support/invariants.h"

#include <map>
#include <set>

#include "common/file_names.h"
#include "common/records.h"
#include "door/platform/platform_posix.h"

namespace vex::test {
namespace {

// Compares two snapshots of a game directory, taken before and after a run, and puts into words
// what the run must not have done. A snapshot holds the raw bytes of five files: nullopt stands
// for a file that could not be opened, an empty string also for one that opened but could not be
// read. invariantBreaches passes both snapshots through the checks, which decode the records they
// need and add a line for each breach. Several checks allow for damage that was there before, so a
// test may start from broken files.
std::optional<std::string> readWhole(FileSystem& fs, const char* name) {
    auto h = fs.open(name, false);
    if (!h) return std::nullopt;
    std::string bytes(fs.size(*h).value_or(0), '\0');
    long n = fs.read(*h, 0, std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
    fs.close(*h);
    bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return bytes;
}

// The index in the result is the record's number in the file. A missing file gives no records, and
// a partial record at the end is left out: with records of 10 bytes, 25 bytes give two.
template <typename Record>
std::vector<Record> decodeAll(const std::optional<std::string>& bytes) {
    std::vector<Record> out;
    if (!bytes) return out;
    for (std::size_t pos = 0; pos + Record::kSize <= bytes->size(); pos += Record::kSize) {
        Record r;
        r.decode(std::span<const uint8_t, Record::kSize>(
            reinterpret_cast<const uint8_t*>(bytes->data() + pos), Record::kSize));
        out.push_back(r);
    }
    return out;
}

std::string warpText(const SectorRecord& s) {
    return std::to_string(s.warps[0]) + " " + std::to_string(s.warps[1]) + " " +
           std::to_string(s.warps[2]);
}

// Breaches that a set of files can have by itself, apart from any run: places and owners.
std::set<std::string> standingBreaches(const GameFiles& files) {
    // A breach is known by its text, which is how those from before the run are told from new
    // ones, so the wording must depend on the files alone.
    std::set<std::string> out;
    auto sectors = decodeAll<SectorRecord>(files.sectors);
    auto planets = decodeAll<PlanetRecord>(files.planets);
    auto ports = decodeAll<PortRecord>(files.ports);
    // Only the upper bound is tested, so 0 passes.
    auto badOwner = [](uint16_t o) { return o > kLastShip; };
    // Sector 0 is not checked, nor are records past kSectorCount.
    for (std::size_t s = 1; s < sectors.size() && s <= kSectorCount; ++s) {
        const SectorRecord& r = sectors[s];
        std::string at = "sector " + std::to_string(s) + ": ";
        // Planet 0 means none. The bound is tested before the record is looked up, as a damaged
        // number may point past the end. If sector 5 names planet 3, planet 3 must give 5 as its
        // sector; a planet that its sector does not name is not reported.
        if (r.planet != 0 && (r.planet >= planets.size() || planets[r.planet].sector != s))
            out.insert(at + "planet " + std::to_string(r.planet) + " does not lie in it");
        if (r.port != 0 && (r.port >= ports.size() || ports[r.port].sector != s))
            out.insert(at + "port " + std::to_string(r.port) + " does not lie in it");
        if (badOwner(r.owner)) out.insert(at + "owner " + std::to_string(r.owner));
        if (badOwner(r.fightersOwner))
            out.insert(at + "fighters' owner " + std::to_string(r.fightersOwner));
        if (badOwner(r.minesOwner)) out.insert(at + "mines' owner " + std::to_string(r.minesOwner));
    }
    // A ship off the map; but one made from a damaged new-player template is where the template
    // puts it.
    auto players = decodeAll<PlayerRecord>(files.players);
    // Record 0 of the player file is the template for new players.
    const uint16_t templateSector = players.empty() ? 0 : players[0].sector;
    for (std::size_t k = kFirstShip; k < players.size(); ++k)
        if (players[k].sector > kSectorCount && players[k].sector != templateSector)
            out.insert("ship " + std::to_string(k) + ": in sector " +
                       std::to_string(players[k].sector));
    for (std::size_t p = 0; p < planets.size(); ++p)
        if (badOwner(planets[p].owner))
            out.insert("planet " + std::to_string(p) + ": owner " +
                       std::to_string(planets[p].owner));
    for (std::size_t p = 0; p < ports.size(); ++p)
        if (badOwner(ports[p].owner))
            out.insert("port " + std::to_string(p) + ": owner " + std::to_string(ports[p].owner));
    return out;
}

void checkRecordFile(std::vector<std::string>& out, const char* name, std::size_t length,
                     const std::optional<std::string>& before,
                     const std::optional<std::string>& after) {
    // A file missing both before and after is no breach.
    if (!after) {
        if (before) out.push_back(std::string(name) + " was lost");
        return;
    }
    // A file that was ragged before the run may stay so; one that did not exist counts as whole,
    // so a newly made file must hold whole records.
    const bool wholeBefore = !before || before->size() % length == 0;
    if (after->size() % length != 0 && wholeBefore)
        out.push_back(std::string(name) + ": " + std::to_string(after->size()) +
                      " bytes are not a whole number of " + std::to_string(length) +
                      "-byte records");
    // Whole records are compared, not bytes: with a length of 92, going from 280 bytes to 276
    // keeps 3 records, while 275 leaves 2 and is reported.
    if (before && after->size() / length < before->size() / length)
        out.push_back(std::string(name) + " shrank from " +
                      std::to_string(before->size() / length) + " to " +
                      std::to_string(after->size() / length) + " records");
}

void checkWarps(std::vector<std::string>& out, const GameFiles& before, const GameFiles& after) {
    auto was = decodeAll<SectorRecord>(before.sectors);
    auto is = decodeAll<SectorRecord>(after.sectors);
    for (std::size_t s = 1; s < was.size() && s <= kSectorCount; ++s) {
        if (s >= is.size()) {
            out.push_back("sector " + std::to_string(s) + " was lost");
            // The sectors after this one are missing too, so one line is enough.
            break;
        }
        if (is[s].warps != was[s].warps)
            out.push_back("sector " + std::to_string(s) + ": warps " + warpText(was[s]) +
                          " became " + warpText(is[s]));
    }
}

void checkNames(std::vector<std::string>& out, const GameFiles& before, const GameFiles& after) {
    auto was = decodeAll<PlayerRecord>(before.players);
    auto is = decodeAll<PlayerRecord>(after.players);
    // More than kLastShip records means that the one numbered kLastShip exists, so there is no
    // free place left for a new player.
    const bool full = was.size() > kLastShip;
    struct Seen {
        int before = 0;
        int after = 0;
        bool allDestroyed = true;  // every record of the name before had its ship at sector 0
    };
    std::map<std::string, Seen> names;
    for (const PlayerRecord& p : was) {
        // Records without a name belong to no player and are not counted.
        if (p.realName.text().empty()) continue;
        Seen& n = names[p.realName.text()];
        ++n.before;
        n.allDestroyed = n.allDestroyed && p.sector == 0;
    }
    // A name that first appears after the run gets its entry here, with before at 0.
    for (const PlayerRecord& p : is)
        if (!p.realName.text().empty()) ++names[p.realName.text()].after;
    for (const auto& [name, n] : names) {
        // In a full file a new player may take over the record of a destroyed ship, so a name
        // whose ships were all at sector 0 may go from 1 record to 0. With room left in the file,
        // or a ship still in play, the same loss is a breach.
        bool takenOver = full && n.allDestroyed && n.after < n.before;
        // One record for a new name is a normal first visit; two mean that the player was made
        // twice.
        if (n.before == 0 && n.after > 1) {
            out.push_back("player \"" + name + "\" was made " + std::to_string(n.after) + " times");
        } else if (n.before > 0 && n.after != n.before && !takenOver) {
            out.push_back("player \"" + name + "\": " + std::to_string(n.before) +
                          " records before, " + std::to_string(n.after) + " after");
        }
    }
}

}  // namespace

// The files are read one after the other, so the snapshot is consistent only if nothing writes to
// them meanwhile. The five values have the same type and are matched to the members by order
// alone, so a swap would still compile.
GameFiles GameFiles::read(FileSystem& fs) {
    return GameFiles{readWhole(fs, kPlayerFile), readWhole(fs, kSectorFile),
                     readWhole(fs, kPlanetFile), readWhole(fs, kPortFile), readWhole(fs, kLogFile)};
}

GameFiles GameFiles::read(const std::string& directory) {
    PosixFileSystem fs(directory);
    return read(fs);
}

std::vector<std::string> invariantBreaches(const GameFiles& before, const GameFiles& after) {
    std::vector<std::string> out;
    checkRecordFile(out, kPlayerFile, PlayerRecord::kSize, before.players, after.players);
    checkRecordFile(out, kSectorFile, SectorRecord::kSize, before.sectors, after.sectors);
    checkRecordFile(out, kPlanetFile, PlanetRecord::kSize, before.planets, after.planets);
    checkRecordFile(out, kPortFile, PortRecord::kSize, before.ports, after.ports);
    checkWarps(out, before, after);
    // Only breaches absent before the run are reported. As the text holds the bad owner's number,
    // a bad owner replaced by another bad one counts as new.
    std::set<std::string> old = standingBreaches(before);
    for (const std::string& b : standingBreaches(after))
        if (!old.contains(b)) out.push_back(b);
    checkNames(out, before, after);
    // The old log must be the exact beginning of the new one: "ab" may become "abc", but neither
    // "a" nor "xbc". Without a log before the run there is nothing to compare.
    if (before.log && (!after.log || after.log->compare(0, before.log->size(), *before.log) != 0))
        out.push_back(std::string(kLogFile) + " did not only grow");
    return out;
}

std::string describeBreaches(const std::vector<std::string>& breaches) {
    std::string out;
    for (const std::string& b : breaches) out += b + "\n";
    return out;
}

}  // namespace vex::test
