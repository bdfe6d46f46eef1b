// A door session set up in-process on a temporary game directory, for tests that drive the
// game's commands directly or run a whole session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/records.h"
#include "door/session/door.h"
#include "door/session/startup.h"
#include "tests/support/fake_platform.h"

namespace vex::test {

// A small hand-made universe: the four reserved player records, 201 sectors, 14 planets and
// 51 ports, with simple warps (sector k leads to k+1, k-1 and k+10, wrapping within 1-200).
struct Universe {
    std::vector<PlayerRecord> players;
    std::vector<SectorRecord> sectors;
    std::vector<PlanetRecord> planets;
    std::vector<PortRecord> ports;

    static Universe basic();
    // Writes the four record files into the directory.
    void save(const TempDir& dir) const;
    // Writes them through a file layer (an in-memory directory, say).
    void save(FileSystem& fs) const;
};

// Reads and writes whole records of the files in a game directory, apart from any session.
std::vector<PlayerRecord> loadPlayers(const TempDir& dir);
std::vector<SectorRecord> loadSectors(const TempDir& dir);
std::vector<PlanetRecord> loadPlanets(const TempDir& dir);
std::vector<PortRecord> loadPorts(const TempDir& dir);

PlayerRecord makePlayer(const std::string& realName, const std::string& alias, uint16_t sector);

class DoorFixture {
  public:
    DoorFixture();

    TempDir dir;
    FakePlatform platform{dir.path()};
    std::unique_ptr<Door> door;

    // Opens the data files and brings up the terminal, as start-up does, without the drop file.
    // Call after the files have been written.
    void open(bool ansi = true, bool local = false, uint16_t today = 0x0305);
    // Sets the caller's player and loads the state as the command loop does.
    void playAs(uint16_t player);

    // Keys the caller will type.
    void type(std::string_view keys) { platform.line.type(keys); }
    // What the caller received so far, with the pending output sent first; cleared after.
    std::string takeOutput();

    // How runSession starts its sessions (the drop file is always DORINFO1.DEF in the game).
    DoorOptions options;
    // Runs a whole session through the real start-up with the given drop file; returns the code.
    int runSession(const std::string& dropFile);
    // The same with other steps after start-up in place of the game's.
    int runSession(const std::string& dropFile, const DoorHooks& hooks);
};

// The text with ANSI sequences and colour codes made readable: ESC as "<e>".
std::string visible(const std::string& bytes);

}  // namespace vex::test
