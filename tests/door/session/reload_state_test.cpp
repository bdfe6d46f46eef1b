// Reloading the caller's state: own record, sector, and the sector's planet and port.
#include <gtest/gtest.h>

#include "door/session/door.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

TEST(ReloadState, LoadsTheOwnShipsSectorWithItsPlanetAndPort) {
    test::DoorFixture f;
    test::Universe u = test::Universe::basic();
    u.players.push_back(test::makePlayer("Jane Doe", "Ace", 65));  // planet 6 and port 5
    u.players.push_back(test::makePlayer("Joe Doe", "Joe", 20));   // neither
    u.save(f.dir);
    f.open();
    // The first player added to the basic universe gets number 4, and the number is also the index
    // in u.players.
    f.door->caller.ownPlayer = 4;
    ASSERT_TRUE(reloadState(*f.door));
    EXPECT_EQ(f.door->caller.currentSector, 65);
    EXPECT_EQ(f.door->caller.currentPlanet, 6);
    EXPECT_EQ(f.door->caller.currentPort, 5);
    EXPECT_EQ(f.door->here.planet, u.planets[6]);
    EXPECT_EQ(f.door->here.port, u.ports[5]);

    // The same Door is loaded again, so planet 6 and port 5 from the first load must give way to
    // zero numbers and empty records.
    f.door->caller.ownPlayer = 5;
    ASSERT_TRUE(reloadState(*f.door));
    EXPECT_EQ(f.door->here.ship, u.players[5]);
    EXPECT_EQ(f.door->here.sector, u.sectors[20]);
    EXPECT_EQ(f.door->caller.currentPlanet, 0);
    EXPECT_EQ(f.door->caller.currentPort, 0);
    EXPECT_EQ(f.door->here.planet, PlanetRecord{});  // none here
    EXPECT_EQ(f.door->here.port, PortRecord{});
}

TEST(ReloadState, StopsAtTheFirstReadThatFails) {
    test::DoorFixture f;
    test::Universe u = test::Universe::basic();
    u.players.push_back(test::makePlayer("Jane Doe", "Ace", 65));
    // The list keeps numbers 0 to 5, so a read of planet 6 runs past the end of the saved file.
    u.planets.resize(6);  // planet 6 is missing
    u.save(f.dir);
    f.open();
    f.door->caller.ownPlayer = 4;
    EXPECT_FALSE(reloadState(*f.door));
    // Sector 65 does have port 5, but the planet is loaded first and its failure stops the reload
    // before the port number is taken over.
    EXPECT_EQ(f.door->caller.currentPort, 0);
    // Only number 4 was added here, so this reload already fails at the player's own record.
    f.door->caller.ownPlayer = 5;
    EXPECT_FALSE(reloadState(*f.door));
}

}  // namespace
}  // namespace vex
