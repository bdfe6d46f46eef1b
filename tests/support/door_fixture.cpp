// A door session set up in-process on a temporary game directory, for tests that drive the
// game's commands directly or run a whole session.
#include "tests/support/door_fixture.h"

#include <array>

#include "common/file_names.h"
#include "door/commands/door_program.h"
#include "door/session/startup.h"

namespace vex::test {
namespace {

// Packs the records back to back with no header or separator, so record i starts at byte i * kSize
// and a vector's index is the record's number in the file. An empty vector gives an empty string.
template <typename Record>
std::string encodeAll(const std::vector<Record>& records) {
    std::string out;
    std::array<uint8_t, Record::kSize> raw{};
    for (const Record& r : records) {
        r.encode(raw);
        out.append(reinterpret_cast<const char*>(raw.data()), raw.size());
    }
    return out;
}

// The reverse of encodeAll. Only whole records count: with a kSize of 100, 250 bytes give the
// records at 0 and 100, and the last 50 bytes are dropped. Empty input gives an empty vector.
template <typename Record>
std::vector<Record> decodeAll(const std::string& bytes) {
    std::vector<Record> out;
    for (std::size_t pos = 0; pos + Record::kSize <= bytes.size(); pos += Record::kSize) {
        Record r;
        // A span of fixed extent must be given exactly kSize bytes; the loop condition guarantees
        // that many remain.
        r.decode(std::span<const uint8_t, Record::kSize>(
            reinterpret_cast<const uint8_t*>(bytes.data() + pos), Record::kSize));
        out.push_back(r);
    }
    return out;
}

// Brings a neighbour's number back into 1-200. The added 200 keeps the dividend from going
// negative, since % takes its sign: 0 becomes 199 + 1 = 200, 201 becomes 1 and 210 becomes 10. It
// holds for s down to -199.
uint16_t wrap(int s) {
    return static_cast<uint16_t>(((s - 1 + 200) % 200) + 1);
}

}  // namespace

// Only names and sector vary; every test player starts with the same stock, and fields not set
// here keep the record's defaults.
PlayerRecord makePlayer(const std::string& realName, const std::string& alias, uint16_t sector) {
    PlayerRecord p;
    p.realName = TextField::padded(realName);
    p.alias = TextField::padded(alias);
    p.sector = sector;
    p.fighters = 10;
    p.mines = 1;
    p.holds = 10;
    p.turns = 300;
    p.credits = 1000;
    return p;
}

// Index 0 of each vector is a placeholder, so that numbers used as links can index the vectors
// directly. The sectors must be sized before the planet and port loops, which write their
// back-links into them.
Universe Universe::basic() {
    Universe u;
    const char* aliases[] = {"nobody", "The Federation", "The Venusian Star Kingdom",
                             "The Imperial Martian Space Navy"};
    for (int i = 0; i < 4; ++i) {
        // Records 1 to 3 get sector 9999, which lies outside the map, so none of them stands in a
        // sector a test visits.
        PlayerRecord p = makePlayer("", aliases[i], i == 0 ? 1 : 9999);
        u.players.push_back(p);
    }
    u.sectors.resize(201);
    // Sector 1 leads to 2, 200 and 11; sector 195 leads to 196, 194 and 5.
    for (int s = 1; s <= 200; ++s) u.sectors[s].warps = {wrap(s + 1), wrap(s - 1), wrap(s + 10)};
    const char* names[] = {"Sun",
                           "Mercury",
                           "Venus",
                           "Earth",
                           "Mars",
                           "Jupiter",
                           "Saturn",
                           "Uranus",
                           "Neptune",
                           "Pluto",
                           "Cassia",
                           "Federation Outpost",
                           "Venusian Outpost",
                           "Martian Outpost"};
    for (int p = 0; p <= 13; ++p) {
        PlanetRecord pl;
        pl.name = TextField::padded(names[p]);
        // Planet 3 shares sector 1 with port 1; the others are spread out by number, planet 1 in
        // sector 15 and planet 13 in 135, so no two planets claim one sector.
        pl.sector = p == 0 ? 0 : (p == 3 ? 1 : static_cast<uint16_t>(p * 10 + 5));
        // A planet and its sector name each other, and both sides have to agree. Planet 0 gets no
        // back-link.
        if (p != 0) u.sectors[pl.sector].planet = static_cast<uint16_t>(p);
        u.planets.push_back(pl);
    }
    // Owners are indexes into the players above: 2, 1 and 3 are the three named powers.
    u.planets[2].owner = 2;
    u.planets[3].owner = 1;
    u.planets[4].owner = 3;
    for (int p = 0; p <= 50; ++p) {
        PortRecord port;
        port.name = TextField::padded(p == 0   ? "Nowhere"
                                      : p == 1 ? "Federation HQ"
                                               : "Port " + std::to_string(p));
        // Port 2 lies in sector 56 and port 50 in sector 200, the last one; a 51st port would
        // index past the sectors. Some ports share a sector with a planet, as port 5 does with
        // planet 6 in sector 65.
        port.sector = p == 0 ? 0 : (p == 1 ? 1 : static_cast<uint16_t>(p * 3 + 50));
        if (p != 0) u.sectors[port.sector].port = static_cast<uint16_t>(p);
        for (Product pr : kProducts) {
            PortProduct& prod = port.product(pr);
            prod.daily = 500;
            prod.qty = 5000;
            prod.mode = 'S';
            prod.price = 10;
        }
        port.owner = p == 1 ? 1 : 0;
        u.ports.push_back(port);
    }
    return u;
}

// Each file is replaced whole, so nothing of an earlier universe is left behind.
void Universe::save(const TempDir& dir) const {
    dir.write(kPlayerFile, encodeAll(players));
    dir.write(kSectorFile, encodeAll(sectors));
    dir.write(kPlanetFile, encodeAll(planets));
    dir.write(kPortFile, encodeAll(ports));
}

void Universe::save(FileSystem& fs) const {
    auto put = [&fs](const char* name, const std::string& bytes) {
        auto h = fs.create(name);
        // A file that cannot be created is skipped without a report, and the remaining ones are
        // still written.
        if (!h) return;
        fs.write(*h, 0, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        fs.close(*h);
    };
    put(kPlayerFile, encodeAll(players));
    put(kSectorFile, encodeAll(sectors));
    put(kPlanetFile, encodeAll(planets));
    put(kPortFile, encodeAll(ports));
}

// Reads what is on disk now, not what an open session holds in memory. A missing file gives an
// empty vector, as an empty one does.
std::vector<PlayerRecord> loadPlayers(const TempDir& dir) {
    return decodeAll<PlayerRecord>(dir.read(kPlayerFile));
}
std::vector<SectorRecord> loadSectors(const TempDir& dir) {
    return decodeAll<SectorRecord>(dir.read(kSectorFile));
}
std::vector<PlanetRecord> loadPlanets(const TempDir& dir) {
    return decodeAll<PlanetRecord>(dir.read(kPlanetFile));
}
std::vector<PortRecord> loadPorts(const TempDir& dir) {
    return decodeAll<PortRecord>(dir.read(kPortFile));
}

DoorFixture::DoorFixture() {
    // The clock stands still unless a test moves it. The Federation's expansion draws from it
    // until it finds a sector: at 9:07:00.00 it finds sector 7 at once, while a clock standing at
    // minute 0 and hundredths 0 (or at hundredths 0 and some other seconds) can keep it drawing
    // for ever.
    platform.clockStub.reading = ClockReading{2026, 3, 5, 4, 9, 7, 0, 0};
}

void DoorFixture::open(bool ansi, bool local, uint16_t today) {
    // The last session ends as a session does, its work on the files finished.
    if (door) door->finishWork();
    // The new Door is built before the assignment destroys the old one, so the old one's work on
    // the files has to be finished by then.
    door = std::make_unique<Door>(platform);
    door->session.today = today;
    door->log.setToday(today);
    door->session.comPort = local ? kLocalPort : 0;
    door->session.ansi = ansi;
    door->session.minutesLeft = 30;
    door->session.callerName = "Test Caller";
    openDataFiles(*door);
    door->installTicks();
    door->startTerminal();
}

// Needs open() first, because door is null until then. The player number is set before the reload
// so that the state is loaded for that player.
void DoorFixture::playAs(uint16_t player) {
    door->caller.ownPlayer = player;
    reloadState(*door);
}

// Both outputs are cleared whichever is returned, so nothing from the other turns up in a later
// call. Without an open door, as when only runSession was used, the caller line's output is
// returned, even for a local session.
std::string DoorFixture::takeOutput() {
    if (door) door->term().flush();
    std::string out =
        door && door->session.localMode() ? platform.console.output : platform.line.output;
    platform.line.output.clear();
    platform.console.output.clear();
    return out;
}

int DoorFixture::runSession(const std::string& dropFile) {
    return runSession(dropFile, gameHooks());
}

// The drop file is written anew for each run. The session is separate from the fixture's own door,
// which is neither used nor replaced.
int DoorFixture::runSession(const std::string& dropFile, const DoorHooks& hooks) {
    dir.write(kDropFile, dropFile);
    return runDoor(platform, options, hooks);
}

// Only the ESC byte is changed, so "\x1B[0m" becomes "<e>[0m"; carriage returns, line feeds and
// high bytes pass through as they are.
std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "<e>";
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace vex::test
