// The records a new game starts from, down to their bytes.
#include "init/initial_records.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/init/scripted_random.h"

namespace vex {
namespace {

using test::ScriptedRandom;

// Little-endian 16-bit numbers as raw bytes.
std::string le(std::initializer_list<uint16_t> values) {
    // Built by shifts, so the result does not depend on the byte order of the machine: 300 is
    // 0x012C and gives 2C 01.
    std::string out;
    for (uint16_t v : values) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    }
    return out;
}

// A text field as the generator writes it: the text, NUL, blanks up to 36 bytes.
std::string field(const std::string& text) {
    // The text may have at most 35 characters; the subtraction is unsigned and would wrap for a
    // longer one. "Earth" gives 5 characters, the NUL and 30 blanks.
    return text + '\0' + std::string(35 - text.size(), ' ');
}

// Comparing encoded bytes instead of members also checks the order, width and padding of the
// fields.
template <typename Record>
std::string bytesOf(const Record& r) {
    std::array<uint8_t, Record::kSize> raw{};
    r.encode(raw);
    return std::string(raw.begin(), raw.end());
}

// Planets in sectors 21 to 33 (Earth in 23), port 1 in Earth's sector, port p elsewhere.
Geometry sampleGeometry() {
    // Numbers chosen so that a sector tells what it holds: planet 4 is in sector 24 and port 17 in
    // sector 117. Only sectors 21 and 23 get warps, so all other expected records have none.
    Geometry g;
    for (int p = 1; p < kPlanetCount; ++p) g.planetSectors[p] = static_cast<uint16_t>(20 + p);
    for (int p = 1; p < kPortCount; ++p) g.portSectors[p] = static_cast<uint16_t>(100 + p);
    g.portSectors[1] = 23;
    g.warps[23] = {24, 23, 150};
    g.warps[21] = {1, 2, 3};
    return g;
}

TEST(InitialPlayers, NobodyAndTheFactionsByteForByte) {
    // The argument is the sector of player 0 alone; the factions stand in 9999, which is no sector
    // of the map. Two text fields of 36 bytes, the sector and the nine common numbers add up to
    // the 92 bytes of a record.
    std::array<PlayerRecord, 4> players = initialPlayers(137);
    const std::string common = le({10, 1, 10, 300, 0, 1000, 0, 0, 0});
    EXPECT_EQ(bytesOf(players[0]), field("") + field("nobody") + le({137}) + common);
    const char* factions[] = {"The Federation", "The Venusian Star Kingdom",
                              "The Imperial Martian Space Navy"};
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(bytesOf(players[i]), field("") + field(factions[i - 1]) + le({9999}) + common)
            << i;
}

TEST(InitialSector, GuardsByPlanetAndNothingElsewhere) {
    Geometry g = sampleGeometry();
    // Earth: planet 3, port 1, 5000 fighters and 75 mines of the Federation, which owns it.
    EXPECT_EQ(bytesOf(initialSector(g, 23)), le({24, 23, 150, 3, 1, 5000, 1, 75, 1, 1}));

    struct Case {
        uint16_t sector;
        SectorRecord expected;
    };
    // Fighters have an owner only if there are any, but the mines and the sector take theirs
    // regardless. Planets of no faction therefore get 10 mines with owner 0.
    auto sector = [](uint16_t planet, uint16_t fighters, uint16_t mines, uint16_t owner) {
        SectorRecord r;
        r.planet = planet;
        r.fighters = fighters;
        r.fightersOwner = fighters ? owner : 0;
        r.mines = mines;
        r.minesOwner = r.owner = owner;
        return r;
    };
    SectorRecord mercury = sector(1, 0, 10, 0);
    mercury.warps = {1, 2, 3};
    SectorRecord withPort;
    withPort.port = 17;
    // Sector 199 lies beyond the last port, which is in 150, and stands for a sector with neither
    // planet nor port.
    for (Case c :
         {Case{21, mercury}, Case{22, sector(2, 5000, 75, 2)}, Case{24, sector(4, 5000, 75, 3)},
          Case{25, sector(5, 0, 10, 0)}, Case{30, sector(10, 0, 10, 0)},
          Case{31, sector(11, 2500, 10, 1)}, Case{32, sector(12, 2500, 10, 2)},
          Case{33, sector(13, 2500, 10, 3)}, Case{117, withPort}, Case{199, SectorRecord{}}}) {
        EXPECT_EQ(initialSector(g, c.sector), c.expected) << "sector " << c.sector;
    }
    // Sector 0 stays all zero even where the working data has something in slot 0.
    g.warps[0] = {5, 5, 5};
    EXPECT_EQ(bytesOf(initialSector(g, 0)), std::string(20, '\0'));
}

// Thirteen numbers follow the name, 36 + 26 = 62 bytes. The sector is the last but one.
TEST(InitialPlanet, EarthByteForByteAndTheOthersByKind) {
    Geometry g = sampleGeometry();
    EXPECT_EQ(bytesOf(initialPlanet(g, 3)),
              field("Earth") + le({1, 0, 0, 0, 50, 50, 50, 500, 0, 50, 0, 23, 0}));

    struct Case {
        uint16_t planet;
        const char* name;
        uint16_t owner;
        bool faction;
    };
    for (Case c :
         {Case{0, "Sun", 0, false}, Case{1, "Mercury", 0, false}, Case{2, "Venus", 2, true},
          Case{4, "Mars", 3, true}, Case{5, "Jupiter", 0, false}, Case{6, "Saturn", 0, false},
          Case{7, "Uranus", 0, false}, Case{8, "Neptune", 0, false}, Case{9, "Pluto", 0, false},
          Case{10, "Cassia", 0, false}, Case{11, "Federation Outpost", 1, true},
          Case{12, "Venusian Outpost", 2, true}, Case{13, "Martian Outpost", 3, true}}) {
        // The amounts depend only on whether a faction holds the planet: Venus gets 50 three
        // times, then 500 and 50, where Mercury gets 10 three times and zeros. Planet 0 is in no
        // sector, so the rule 20 + p does not apply to it.
        uint16_t daily = c.faction ? 50 : 10;
        uint16_t sector = c.planet == 0 ? 0 : static_cast<uint16_t>(20 + c.planet);
        EXPECT_EQ(bytesOf(initialPlanet(g, c.planet)),
                  field(c.name) +
                      le({c.owner, 0, 0, 0, daily, daily, daily, uint16_t(c.faction ? 500 : 0), 0,
                          uint16_t(c.faction ? 50 : 0), 0, sector, 0}))
            << c.name;
    }
}

// The object remembers its place, so ports must be made in ascending order from 0 for port p to
// get row p % 4. The ninth call shows the wrap to the first row.
TEST(ModePattern, RotatesWithPeriodFour) {
    ModePattern modes;
    const char* expected[] = {"BBS", "BSS", "SSB", "SBB", "BBS", "BSS", "SSB", "SBB", "BBS"};
    for (const char* e : expected) {
        std::array<uint8_t, 3> m = modes.next();
        EXPECT_EQ(std::string(m.begin(), m.end()), e);
    }
}

TEST(InitialPort, HeadquartersByteForByteDrawsStillMade) {
    Geometry g = sampleGeometry();
    ModePattern modes;
    // Three draws for each port. Port 1 uses up its three although its amounts are fixed; skipping
    // them would shift the amounts of every later port. 0.999 falls in the last of 40 steps, 500 +
    // 39 * 10 = 890.
    ScriptedRandom random({0.0, 0.5, 0.999, 0.1, 0.2, 0.3});
    PortRecord zero = initialPort(g, 0, modes, random);
    PortRecord hq = initialPort(g, 1, modes, random);
    EXPECT_EQ(random.draws, 6);
    // Port 0 has the drawn amounts 500, 700, 890 and the first modes B, B, S.
    EXPECT_EQ(bytesOf(zero), field("Unused") + le({0}) + le({5000, 10, 500}) + "B" +
                                 le({7000, 20, 700}) + "B" + le({8900, 16, 890}) + "S" +
                                 le({0, 0}));
    // Port 1: Federation HQ in Earth's sector, 950 of each whatever was drawn, B S S.
    EXPECT_EQ(bytesOf(hq), field("Federation HQ") + le({23}) + le({9500, 10, 950}) + "B" +
                               le({9500, 7, 950}) + "S" + le({9500, 16, 950}) + "S" + le({1, 0}));
}

TEST(InitialPort, AmountsPricesAndModesOfTheOtherPorts) {
    Geometry g = sampleGeometry();
    ModePattern modes;
    // A script of three values that starts over gives product i the same fraction at every port,
    // so the daily amounts are the same throughout.
    ScriptedRandom random({0.0, 0.5, 0.999}, true);
    for (uint16_t p = 0; p < kPortCount; ++p) {
        PortRecord r = initialPort(g, p, modes, random);
        // Ports 0 and 1 have a test of their own, but they must still be made here to move the
        // modes along.
        if (p < 2) continue;
        SCOPED_TRACE("port " + std::to_string(p));
        EXPECT_EQ(r.sector, 100 + p);
        EXPECT_EQ(r.owner, 0);
        EXPECT_EQ(r.credits, 0);
        const char* pattern[] = {"BBS", "BSS", "SSB", "SBB"};
        const uint16_t buy[] = {10, 20, 35}, sell[] = {3, 7, 16}, daily[] = {500, 700, 890};
        for (int i = 0; i < 3; ++i) {
            const PortProduct& product = r.product(kProducts[i]);
            EXPECT_EQ(product.mode, pattern[p % 4][i]);
            // The price depends on both product and mode: port 2 is SSB and so has 3, 7 and 35.
            EXPECT_EQ(product.price, product.mode == 'B' ? buy[i] : sell[i]);
            EXPECT_EQ(product.daily, daily[i]);
            EXPECT_EQ(product.qty, daily[i] * 10);
        }
    }
}

}  // namespace
}  // namespace vex
