// The Federation's daily services: the cloak, protection and the bribe.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/commands/commands.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"

namespace vex {
namespace {

using test::c;

// Puts the cloak, protection and bribe offers through shared checks, with their prices, flag files
// and wording taken from the kServices table. Visit saves a universe in which player 4 holds the
// given credits, opens the door, queues the keys and makes one offer. The tests then compare the
// output, the flag file and the credits, both in the player file and in the ship the door holds in
// memory. An existing flag file means the service is already held, so a test that needs one writes
// it before calling run().
struct ServiceCase {
    void (*offer)(Door&);
    uint16_t price;
    const char* flagFile;
    const char* already;
    const char* question;
};

// The 004 in the flag names is the player's number in three digits, so it has to agree with
// playAs(4) and with the record that credits() reads.
const ServiceCase kServices[] = {
    {offerCloak, 12500, "PLYR004.C", "You've already got a cloak for today!",
     "Purchase a day's cloak for 12500 credits? "},
    {offerProtection, 27500, "PLYR004.P", "You've already got Federation protection for today!",
     "Pay the Federation 27500 credits to protect you today? "},
    {offerBribe, 45000, "PLYR004.B",
     "You've already bribed the Federation to leave you alone today!",
     "Bribe the Federation to leave you alone? "},
};

struct Visit {
    test::DoorFixture f;
    void run(const ServiceCase& s, uint16_t credits, const std::string& keys) {
        test::Universe u = test::Universe::basic();
        PlayerRecord ace = test::makePlayer("Jane Doe", "Ace", 20);
        ace.credits = credits;
        u.players.push_back(ace);
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = false;
        f.type(keys);
        s.offer(*f.door);
    }
    // Reads the player file again, so a charge made in memory but not saved would be noticed.
    uint16_t credits() const { return test::loadPlayers(f.dir).at(4).credits; }
};

TEST(DailyServices, ABoughtServiceIsItsFlagForTheDay) {
    for (const ServiceCase& s : kServices) {
        Visit v;
        // One credit above the price leaves 1, for example 12501 - 12500. The largest sum, 45001,
        // still fits in uint16_t.
        v.run(s, static_cast<uint16_t>(s.price + 1), "y");
        EXPECT_EQ(v.f.takeOutput(), c(2) + "\r\n" + s.question + "Y\r\n" + c(18) +
                                        "\r\n* * * * * DONE * * * * *\r\n");
        EXPECT_TRUE(v.f.dir.exists(s.flagFile));
        EXPECT_EQ(v.credits(), 1);
        EXPECT_EQ(v.f.door->here.ship.credits, 1);
    }
}

TEST(DailyServices, AServiceHeldAlreadyIsRefused) {
    for (const ServiceCase& s : kServices) {
        Visit v;
        v.f.dir.write(s.flagFile, "");
        // Exactly the price is enough to pay, so the refusal can come from the flag alone.
        v.run(s, s.price, "Y");
        EXPECT_EQ(v.f.takeOutput(), c(4) + "\r\n" + s.already);
        EXPECT_EQ(v.credits(), s.price);
    }
}

TEST(DailyServices, NothingIsOfferedToAPlayerWhoCannotPayOrDeclines) {
    for (const ServiceCase& s : kServices) {
        Visit poor;
        // The flag is present too, yet nothing is shown: the credits are checked before the flag,
        // so a caller one credit short gets neither the offer nor the refusal.
        poor.f.dir.write(s.flagFile, "");
        poor.run(s, static_cast<uint16_t>(s.price - 1), "Y");
        EXPECT_EQ(poor.f.takeOutput(), "");
        Visit declines;
        declines.run(s, s.price, "N");
        EXPECT_FALSE(declines.f.dir.exists(s.flagFile));
        EXPECT_EQ(declines.credits(), s.price);
    }
}

// Something that is not a file holds the flag's name (a sysop's folder, say): the service is
// offered, cannot be had, and costs nothing.
TEST(DailyServices, AServiceWhoseFlagCannotBeMadeCostsNothing) {
    for (const ServiceCase& s : kServices) {
        Visit v;
        std::filesystem::create_directory(v.f.dir.file(s.flagFile));
        v.run(s, static_cast<uint16_t>(s.price + 1), "y");
        // The question appears but no DONE follows: the charge depends on the flag having been
        // made.
        EXPECT_EQ(v.f.takeOutput(), c(2) + "\r\n" + s.question + "Y\r\n");
        EXPECT_EQ(v.credits(), s.price + 1);
        EXPECT_EQ(v.f.door->here.ship.credits, s.price + 1);
    }
}

TEST(DailyServices, ProtectionAndTheBribeReloadTheCallerFirst) {
    for (const ServiceCase& s : {kServices[1], kServices[2]}) {
        test::DoorFixture f;
        test::Universe u = test::Universe::basic();
        PlayerRecord ace = test::makePlayer("Jane Doe", "Ace", 20);
        ace.credits = 50000;
        u.players.push_back(ace);
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.door->here.ship = u.players[0];  // the offers work on the ship as the files hold it
        f.platform.line.hangUpWhenDrained = false;
        f.type("Y");
        s.offer(*f.door);
        // 50000 covers either price: 22500 remain after protection, 5000 after the bribe.
        EXPECT_EQ(test::loadPlayers(f.dir).at(4).credits, 50000 - s.price);
        // Record 0 was lent to the door as the caller's ship, and it must not be charged or
        // overwritten.
        EXPECT_EQ(test::loadPlayers(f.dir).at(0), u.players[0]);
    }
}

}  // namespace
}  // namespace vex
