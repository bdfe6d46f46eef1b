// The login lottery: the clock's number, the shrinking jackpot and turn prize, stakes and wins.
#include "door/commands/lottery.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "common/text.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"

namespace vex {
namespace {

using test::c;

// The first reading matches the 03-05 09:07 stamped on the log line of a win, so 488 is the
// winning number in the games played below.
TEST(Lottery, TheWinningNumberComesFromTheDateAndTheClock) {
    const struct {
        ClockReading t;
        uint16_t number;
    } cases[] = {
        {{2026, 3, 5, 4, 9, 7, 0, 0}, 488},
        {{2000, 1, 1, 6, 0, 0, 0, 0}, 209},
        {{2026, 12, 31, 4, 23, 59, 59, 99}, 429},
    };
    for (const auto& tc : cases) EXPECT_EQ(lotteryNumber(tc.t), tc.number);
}

TEST(Lottery, JackpotAndTurnPrizeShrinkWithEveryMiss) {
    std::vector<uint16_t> jackpots;
    for (uint16_t j = kFirstJackpot; !lotteryOver(j); j = nextJackpot(j)) jackpots.push_back(j);
    // Each value is half the one before plus 1250, in whole numbers: 14375 gives 7187 + 1250 =
    // 8437. By the same rule 2501 gives 2500, where the loop ends, so an offer has at most sixteen
    // rounds.
    EXPECT_EQ(jackpots, (std::vector<uint16_t>{50000, 26250, 14375, 8437, 5468, 3984, 3242, 2871,
                                               2685, 2592, 2546, 2523, 2511, 2505, 2502, 2501}));
    std::vector<uint16_t> prizes;
    // The prize is quartered in whole numbers: 75 gives 18, 4 gives 1 and 1 gives 0. Zero stays
    // zero, so the loop counts its steps instead of waiting for an end.
    for (uint16_t p = kFirstTurnPrize, i = 0; i < 7; ++i, p = nextTurnPrize(p)) prizes.push_back(p);
    EXPECT_EQ(prizes, (std::vector<uint16_t>{300, 75, 18, 4, 1, 0, 0}));
}

// Player 4 "Ace" with the credits and turns given; the clock draws 488.
struct Offer {
    test::DoorFixture f;
    // The result says whether the caller is still on the line, not whether the game was won: a
    // refusal or a lack of turns also gives true. The records have to be on disk before the door
    // opens on them.
    bool run(uint16_t credits, uint16_t turns, const std::string& keys) {
        test::Universe u = test::Universe::basic();
        PlayerRecord ace = test::makePlayer("Jane Doe", "Ace", 20);
        ace.credits = credits;
        ace.turns = turns;
        u.players.push_back(ace);
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = false;
        f.type(keys);
        return lottery(*f.door);
    }
    // Read back from the game directory, so the checks cover what was saved and not just what the
    // door holds in memory.
    PlayerRecord ace() const { return test::loadPlayers(f.dir).at(4); }
};

// The expected text of one accepted round, up to the colour change before the verdict. The jackpot
// shown is the one this guess plays for.
std::string round(uint16_t jackpot, const std::string& guess) {
    return c(13) + "\r\n" + putNumber5(jackpot) + " credits are now in the jackpot\r\n" + c(2) +
           "Play the lottery for 10 credits? Y\r\n" + c(9) +
           "What do you think the winning number is? (0-511): " + guess + "\r\n" + c(12);
}

TEST(Lottery, ARightFirstGuessWinsTheJackpotCappedAtTheTopOfCredits) {
    Offer o;
    EXPECT_TRUE(o.run(20000, 40, "Y488\r"));
    EXPECT_EQ(o.f.takeOutput(), round(50000, "488") + "\r\nYou got it right! You won the jackpot!");
    // 20000 - 10 + 50000 is 69990, more than a 16-bit field holds, so the sum must stop at 65535
    // instead of wrapping to 4454.
    EXPECT_EQ(o.ace().credits, 65535);
    EXPECT_EQ(o.ace().turns, 40 - 1 + 300);
    EXPECT_EQ(o.f.dir.read(kLogFile), "\r\n03-05 09:07 Ace won the lottery");
}

TEST(Lottery, FiveMissesBringTheTurnPrizeToNothing) {
    Offer o;
    // The second guess is just Enter, which counts as 0 and is too low. 487 and 489 lie on either
    // side of 488 and pin down both comparisons.
    EXPECT_TRUE(o.run(1000, 300, "Y0\rY\rY511\rY487\rY489\rY488\r"));
    const std::string out = o.f.takeOutput();
    EXPECT_EQ(out, round(50000, "0") + "\r\nYou're guess was too low!" + round(26250, "") +
                       "\r\nYou're guess was too low!" + round(14375, "511") +
                       "\r\nYou're guess was too high!" + round(8437, "487") +
                       "\r\nYou're guess was too low!" + round(5468, "489") +
                       "\r\nYou're guess was too high!" + round(3984, "488") +
                       "\r\nYou got it right! You won the jackpot!");
    // Six stakes of 10 are paid, the winning round's included, and five misses have brought the
    // jackpot down to 3984.
    EXPECT_EQ(o.ace().credits, 1000 - 60 + 3984);
    EXPECT_EQ(o.ace().turns, 300 - 6);
}

TEST(Lottery, SixteenMissesEndTheOffer) {
    Offer o;
    std::string keys;
    // One round more is typed than can be played. 600 lies outside the 0-511 of the question but
    // is still taken as a guess, and costs its stake and turn.
    for (int i = 0; i < 17; ++i) keys += "Y600\r";
    EXPECT_TRUE(o.run(1000, 300, keys));
    const std::string out = o.f.takeOutput();
    std::size_t asked = 0;
    for (std::size_t at = 0; (at = out.find("Play the lottery", at)) != std::string::npos; ++at)
        ++asked;
    EXPECT_EQ(asked, 16u);
    EXPECT_TRUE(out.ends_with(round(2501, "600") + "\r\nYou're guess was too high!"));
    EXPECT_EQ(o.ace().credits, 1000 - 160);
    EXPECT_EQ(o.ace().turns, 300 - 16);
}

TEST(Lottery, TheStakeIsNeededForEveryGuess) {
    {
        Offer o;  // exactly 10 credits: one guess
        EXPECT_TRUE(o.run(10, 300, "Y5\rY5\r"));
        // The stake is checked before the next jackpot line, so the refusal follows the last
        // verdict directly.
        EXPECT_TRUE(
            o.f.takeOutput().ends_with("\r\nYou're guess was too low!" + c(3) +
                                       "\r\nYou don't have 10 credits to play the lottery."));
        EXPECT_EQ(o.ace().credits, 0);
        EXPECT_EQ(o.ace().turns, 299);
    }
    {
        Offer o;  // one turn: one guess, and a right one wins the turn prize
        EXPECT_TRUE(o.run(500, 1, "Y488\r"));
        // The only turn is spent first and the prize added after: 1 - 1 + 300.
        EXPECT_EQ(o.ace().turns, 300);
    }
    {
        Offer o;  // one turn, a miss: the offer ends without another word
        EXPECT_TRUE(o.run(500, 1, "Y5\rY"));
        EXPECT_TRUE(o.f.takeOutput().ends_with("\r\nYou're guess was too low!"));
        EXPECT_EQ(o.ace().turns, 0);
    }
    {
        Offer o;  // no turns: nothing is offered
        EXPECT_TRUE(o.run(500, 0, "Y"));
        EXPECT_EQ(o.f.takeOutput(), "");
    }
}

TEST(Lottery, DecliningCostsNothingAndALostLineIsAFailure) {
    {
        Offer o;
        EXPECT_TRUE(o.run(500, 20, "n"));
        EXPECT_EQ(o.ace().credits, 500);
        EXPECT_EQ(o.ace().turns, 20);
    }
    {
        Offer o;
        // The line lasts for the Y alone and is gone when the number is asked for. Stake and turn
        // are taken between the two, hence 490 and 19.
        o.f.platform.line.keysUntilHangUp = 1;
        EXPECT_FALSE(o.run(500, 20, "Y488\r"));
        EXPECT_EQ(o.ace().credits, 490);  // the stake stays paid
        EXPECT_EQ(o.ace().turns, 19);
    }
}

}  // namespace
}  // namespace vex
