// The run-wide context: the one way out, reloading the caller's state, and the flag purchase's
// acknowledgement.
#include "door/session/door.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/door_fixture.h"

namespace vex {
namespace {

const std::string kEsc = "\x1b";

// Printed text waits in a buffer until the session ends. endSession leaves by throwing SessionEnd,
// so the caller's stack unwinds and the exit code travels in the exception.
TEST(Door, EndSessionRemovesTheHookOnceSendsWhatIsPendingAndCarriesTheCode) {
    test::DoorFixture fx;
    fx.platform.line.hangUpWhenDrained = false;
    test::Universe::basic().save(fx.dir);
    fx.open(false);
    fx.door->print("pending");
    EXPECT_EQ(fx.platform.line.output, "");
    try {
        // The FAIL below is reached only if the call comes back, which would mean the exception
        // was not thrown.
        fx.door->endSession(exitcode::kGameFull);
        FAIL() << "endSession returned";
    } catch (const SessionEnd& end) {
        EXPECT_EQ(end.code, exitcode::kGameFull);
    }
    EXPECT_EQ(fx.platform.line.output, "pending");
    EXPECT_EQ(fx.platform.ticker.installs, 1);
    EXPECT_EQ(fx.platform.ticker.removals, 1);
    // Destroying the Door after endSession must not take the tick hook out a second time, so the
    // count stays at 1.
    fx.door.reset();
    EXPECT_EQ(fx.platform.ticker.removals, 1);
}

TEST(Door, ReloadStateLoadsTheShipItsSectorAndTheSectorsPlanetAndPort) {
    test::DoorFixture fx;
    test::Universe u = test::Universe::basic();
    u.players.push_back(test::makePlayer("Ann Lee", "Ann", 1));  // Earth and Federation HQ
    u.players.push_back(test::makePlayer("Bo Ek", "Bo", 2));     // neither
    u.save(fx.dir);
    fx.open();
    // Record numbers are positions in the player list. The first player pushed onto the basic
    // universe is number 4 and the second is number 5.
    fx.door->caller.ownPlayer = 4;
    ASSERT_TRUE(reloadState(*fx.door));
    EXPECT_EQ(fx.door->caller.currentSector, 1);
    EXPECT_EQ(fx.door->caller.currentPlanet, 3);
    EXPECT_EQ(fx.door->caller.currentPort, 1);
    EXPECT_EQ(fx.door->here.ship.alias.text(), "Ann");
    EXPECT_EQ(fx.door->here.planet.name.text(), "Earth");
    EXPECT_EQ(fx.door->here.port.name.text(), "Federation HQ");

    // The second load goes over state left by the first. Earth and its port must be cleared, not
    // merely left unread, because sector 2 has neither.
    fx.door->caller.ownPlayer = 5;
    ASSERT_TRUE(reloadState(*fx.door));
    EXPECT_EQ(fx.door->caller.currentSector, 2);
    EXPECT_EQ(fx.door->caller.currentPlanet, 0);
    EXPECT_EQ(fx.door->caller.currentPort, 0);
    EXPECT_EQ(fx.door->here.planet, PlanetRecord{});  // none here
    EXPECT_EQ(fx.door->here.port, PortRecord{});

    // Number 6 is one past the last player saved, so the read of the own record fails.
    fx.door->caller.ownPlayer = 6;
    EXPECT_FALSE(reloadState(*fx.door));
}

TEST(Door, ReloadStateFailsWhenTheSectorsPortIsMissing) {
    test::DoorFixture fx;
    test::Universe u = test::Universe::basic();
    u.players.push_back(test::makePlayer("Ann Lee", "Ann", 7));
    u.sectors[7].port = 99;
    u.save(fx.dir);
    fx.open();
    fx.door->caller.ownPlayer = 4;
    EXPECT_FALSE(reloadState(*fx.door));
    // The port number is taken from the sector before the port's record is read, so it stays at 99
    // after the failure.
    EXPECT_EQ(fx.door->caller.currentPort, 99);
}

TEST(Door, SetFlagMakesTheFileAndAcknowledgesIt) {
    test::DoorFixture fx;
    fx.platform.line.hangUpWhenDrained = false;
    fx.open();
    ASSERT_TRUE(fx.door->setFlag(12, 'C'));
    // Setting a flag already held succeeds too and is acknowledged again, which is why the
    // expected output holds the text twice.
    ASSERT_TRUE(fx.door->setFlag(12, 'C'));
    const std::string done = kEsc + "[0;5;32m\r\n* * * * * DONE * * * * *\r\n";
    EXPECT_EQ(fx.takeOutput(), done + done);
    EXPECT_TRUE(fx.dir.exists("PLYR012.C"));
    EXPECT_EQ(fx.door->flagsOf(12), 1);
}

TEST(Door, SetFlagFailsSilentlyWhenTheFileCannotBeMade) {
    test::DoorFixture fx;
    fx.platform.line.hangUpWhenDrained = false;
    fx.open();
    // A directory under the flag file's name keeps the file from being made, even when the tests
    // run with full rights.
    std::filesystem::create_directory(fx.dir.file("PLYR012.B"));
    EXPECT_FALSE(fx.door->setFlag(12, 'B'));
    EXPECT_EQ(fx.takeOutput(), "");
}

}  // namespace
}  // namespace vex
