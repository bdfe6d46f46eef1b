// Login: finding the caller, returning and new players, test mode, the arrival checks and every
// way the login ends a session.
#include "door/commands/login.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"
#include "tests/support/settled_universe.h"

namespace vex {
namespace {

using test::c;
using test::contains;
using test::dropFileText;
using test::makePlayer;

// Checks what logging in does to the output, the player file, the flag files, the log and the exit
// code. A test shapes Session::u, often through addAce(), and start() saves it and calls run(),
// which queues the keys and plays a session for the caller named in the drop file. Keys are typed
// ahead in the order of the questions: an alias for a new player, Enter at the sheet, N at the
// lottery. When they run out the line drops, unless hangUpWhenDrained is false.
constexpr uint16_t kToday = 0x0305;  // the fixture's clock: Thursday 5 March, 09:07

// A whole session through the real start-up, in a universe whose patrols are records 4-6.
struct Session {
    test::DoorFixture f;
    test::Universe u = test::settledUniverse(kToday);

    // Player 7, "Ace", known to the BBS as Jane Doe.
    PlayerRecord& addAce() {
        PlayerRecord ace = makePlayer("Jane Doe", "Ace", 20);
        // The day before kToday, so unless a test changes it this is his first login of the day.
        ace.lastPlayed = 0x0304;
        u.players.push_back(ace);
        // The reference points into the vector and is good only until another record is pushed.
        return u.players.back();
    }
    int run(const std::string& keys, const std::string& first = "Jane",
            const std::string& last = "Doe") {
        // Does not save u: a test that needs another caller's name or files of its own saves first
        // and then calls this.
        f.type(keys);
        return f.runSession(dropFileText(first, last));
    }
    int start(const std::string& keys) {
        u.save(f.dir);
        return run(keys);
    }
    const std::string& output() const { return f.platform.line.output; }
    PlayerRecord player(std::size_t n) const { return test::loadPlayers(f.dir).at(n); }
};

const std::string kSearching = c(2) + "Searching for your records..." + c(4) + "\r\n";

std::string sheet(const std::string& alias, const std::string& lines) {
    // The sheet with its Enter already answered; lines holds the ship's figures, each ending in
    // \r\n.
    return "\r\n" + c(3) + "Player information for " + c(15) + alias + c(2) + "\r\n\r\n" + lines +
           c(15) + "\r\nPress [ENTER] to continue: \r\n" + c(7);
}

TEST(Login, ANewPlayerChoosesAnAliasAndGetsTheTemplateShip) {
    Session s;
    // The keys in order: an empty alias is asked for again, Bob is turned down with N, Bobby is
    // taken with Y, Enter leaves the sheet, N declines the lottery, and QY quits at the prompt.
    EXPECT_EQ(s.start("\rBob\rNBobby\rY\rNQY"), 0);
    const std::string prompt = c(9) + "What alias do you want to use in the game? ";
    EXPECT_TRUE(contains(
        s.output(),
        kSearching + c(5) + "I can't find your records so you must be a new player.\r\n" + prompt +
            "\r\n" + prompt + "Bob\r\n\r\nBob" + c(15) + " <-- Use this? N\r\n" + prompt +
            "Bobby\r\n\r\nBobby" + c(15) + " <-- Use this? Y\r\n" + c(18) +
            "\r\n* * * * * DONE * * * * *\r\n" +
            sheet("Bobby",
                  "Sector:       1\r\nFighters:    10\r\nMines:        1\r\nHolds:       10\r\n"
                  "  Ore:        0\r\n  Org:        0\r\n  Equ:        0\r\nTurns:      300\r\n"
                  "Credits:   1000\r\n") +
            c(13) + "\r\n50000 credits are now in the jackpot\r\n" + c(2) +
            "Play the lottery for 10 credits? N\r\n"));

    std::vector<PlayerRecord> players = test::loadPlayers(s.f.dir);
    ASSERT_EQ(players.size(), 8u);  // appended after the three patrols
    // Record 0 is the template of a new ship, so the new player may differ from it only in his
    // names and the day. The two names are copied from the result to let the rest be compared
    // whole; their text is checked separately below.
    PlayerRecord expected = s.u.players[0];
    expected.lastPlayed = kToday;
    expected.realName = players[7].realName;
    expected.alias = players[7].alias;
    EXPECT_EQ(players[7], expected);
    EXPECT_EQ(players[7].realName.text(), "Jane Doe");
    EXPECT_EQ(players[7].alias.text(), "Bobby");
    // The same flag that buying protection makes: a new ship is protected on its first day.
    EXPECT_TRUE(s.f.dir.exists("PLYR007.P"));
    EXPECT_EQ(s.f.dir.read(kLogFile), "\r\n03-05 09:07 New player: Bobby");
}

TEST(Login, AReturningPlayerIsFoundWhateverTheCaseOfHisName) {
    Session s;
    s.addAce();
    s.u.save(s.f.dir);
    // The keys end at the lottery, so the caller is gone by the command prompt, and that gives
    // kSession.
    EXPECT_EQ(s.run("\rN", "JANE", "doe"), exitcode::kSession);
    EXPECT_TRUE(contains(s.output(), kSearching + c(15) + "Welcome back, Ace\r\n" + c(3)));
    EXPECT_EQ(s.f.dir.read(kLogFile), "\r\n03-05 09:07 Ace logged in for play");
    // Still eight records: he was matched with record 7 and not added as a new player.
    EXPECT_EQ(test::loadPlayers(s.f.dir).size(), 8u);
}

TEST(Login, TheFirstLoginOfADayTopsTheTurnsUpTo300) {
    // Yesterday's 150 turns rise to 300, but 450 are not cut down. The 150 of a player already on
    // today stay as they are. The last row was played on 5 February: the day of the month is the
    // same as today's, so the month has to count too.
    const struct {
        uint16_t lastPlayed, turns, turnsAfter;
        bool alreadyPlayed;
    } cases[] = {
        {0x0304, 150, 300, false},
        {0x0304, 450, 450, false},
        {0x0305, 150, 150, true},
        {0x0205, 0, 300, false},
    };
    for (const auto& tc : cases) {
        Session s;
        PlayerRecord& ace = s.addAce();
        ace.lastPlayed = tc.lastPlayed;
        ace.turns = tc.turns;
        s.start("\rN");
        EXPECT_EQ(s.player(7).turns, tc.turnsAfter) << tc.turns;
        EXPECT_EQ(s.player(7).lastPlayed, kToday);
        // contains returns a test result rather than a bool, so it is converted by hand to be
        // compared with the expected flag.
        EXPECT_EQ(contains(s.output(), "Welcome back, Ace" + c(18) +
                                           "\r\n\r\nYou've already played at least once today." +
                                           "\r\n" + c(3))
                      .
                      operator bool(),
                  tc.alreadyPlayed);
    }
}

TEST(Login, AFullGameTurnsTheCallerAway) {
    Session s;
    // Together with records 0 to 6 this fills the file up to record 200, the last one a player can
    // have.
    for (int n = 7; n <= 200; ++n)
        s.u.players.push_back(makePlayer("P " + std::to_string(n), "x", 5));
    s.f.platform.line.hangUpWhenDrained = false;
    EXPECT_EQ(s.start(""), exitcode::kGameFull);
    EXPECT_TRUE(contains(
        s.output(), kSearching + c(15) + "Sorry, but the game is full. Please Try again later..."));
    EXPECT_EQ(s.f.dir.read(kLogFile), "");
}

TEST(Login, AFullGameGivesTheNewPlayerTheHighestRecordOutOfPlay) {
    Session s;
    for (int n = 7; n <= 200; ++n)
        s.u.players.push_back(makePlayer("P " + std::to_string(n), "x", 5));
    // Sector 0 puts a record out of play. Two are free, and 120 must be chosen over 57, which has
    // to stay as it was.
    s.u.players[57].sector = 0;
    s.u.players[120].sector = 0;
    // Longer than "Zed", so any rest of the old alias left in the field would show up below.
    s.u.players[120].alias = TextField::padded("An older and longer name");
    EXPECT_EQ(s.start("Zed\rY\rN"), exitcode::kSession);
    std::vector<PlayerRecord> players = test::loadPlayers(s.f.dir);
    // Still records 0 to 200: the new player took over a record and none was appended.
    ASSERT_EQ(players.size(), 201u);
    EXPECT_EQ(players[120].realName.text(), "Jane Doe");
    EXPECT_EQ(players[120].alias.text(), "Zed");
    EXPECT_EQ(players[120].sector, 1);
    EXPECT_EQ(players[57], s.u.players[57]);
    EXPECT_TRUE(s.f.dir.exists("PLYR120.P"));
}

TEST(Login, APlayerKilledOnAnEarlierDayStartsAgain) {
    Session s;
    PlayerRecord& ace = s.addAce();
    ace.sector = 0;
    // Fighters and credits unlike the template's, so anything carried over from the lost ship
    // would fail the comparison below.
    ace.fighters = 0;
    ace.credits = 3;
    s.u.save(s.f.dir);
    // The first Enter answers the news of his death, the second leaves the sheet.
    EXPECT_EQ(s.run("\r\rN"), exitcode::kSession);
    EXPECT_TRUE(contains(s.output(), "Welcome back, Ace" + c(4) +
                                         "\r\nYou've been killed since you were last on!" + c(15) +
                                         "\r\nPress [ENTER] to continue: \r\n" + c(7) + c(18) +
                                         "\r\n* * * * * DONE * * * * *\r\n"));
    PlayerRecord expected = s.u.players[0];
    expected.lastPlayed = kToday;
    expected.realName = ace.realName;
    expected.alias = ace.alias;
    EXPECT_EQ(s.player(7), expected);
    EXPECT_TRUE(s.f.dir.exists("PLYR007.P"));
}

TEST(Login, APlayerKilledAfterPlayingTodayMustWaitForTomorrow) {
    Session s;
    PlayerRecord& ace = s.addAce();
    ace.sector = 0;
    // The date makes the difference from the test before: killed on a day he has already played,
    // he gets no new ship.
    ace.lastPlayed = kToday;
    s.f.platform.line.hangUpWhenDrained = false;
    EXPECT_EQ(s.start(""), exitcode::kNormal);
    EXPECT_TRUE(contains(s.output(), c(4) + "\r\nYou've been killed since you were last on!" +
                                         c(20) + "\r\nYou can't play again until tomorrow. Sorry!" +
                                         c(18) + "\r\nRanking players...\r\n"));
    // The record stays out of play, so he can still start again on a later day.
    EXPECT_EQ(s.player(7).sector, 0);
    EXPECT_FALSE(s.f.dir.exists("PLYR007.P"));
    EXPECT_NE(s.f.dir.read(kScoreFile), "");
}

TEST(Login, TestModeRestoresItsShipAtEveryLogin) {
    Session s;
    PlayerRecord& ace = s.addAce();
    ace.sector = 0;
    // Dead and already on today, he would be sent away until tomorrow if the test mode file were
    // not there.
    ace.lastPlayed = kToday;
    s.u.save(s.f.dir);
    s.f.dir.write("plyr007.!", "");  // made by hand, in lower case
    for (int run = 0; run < 2; ++run) {
        // Without this the second round could pass on the text of the first.
        s.f.platform.line.output.clear();
        EXPECT_EQ(s.run("\rN"), exitcode::kSession);
        EXPECT_TRUE(contains(s.output(), "Welcome back, Ace" + c(2) +
                                             "\r\n*** DEBUG TEST MODE ***" + c(18) +
                                             "\r\n\r\nYou've already played at least once today."));
        PlayerRecord p = s.player(7);
        EXPECT_EQ(p.sector, 1);  // Earth's sector
        EXPECT_EQ(p.fighters, 25000);
        EXPECT_EQ(p.mines, 500);
        EXPECT_EQ(p.holds, 5000);
        EXPECT_EQ(p.turns, 1000);
        // The most a uint16_t can hold.
        EXPECT_EQ(p.credits, 65535);
        // Spent between the two logins.
        PlayerRecord spent = p;
        // A used-up ship is saved after each round, so the second login has to restore it afresh.
        spent.fighters = 7;
        spent.credits = 0;
        s.u.players[7] = spent;
        s.u.save(s.f.dir);
    }
}

TEST(Login, TheAlienWarningComesOnAlienDaysOnly) {
    const std::string warning = c(20) + "\r\nWARNING: " + c(12) +
                                "The Federation deep space early warning network\r\n"
                                "has detected massive alien troop movement! You are advised\r\n"
                                "to stay inside Federation air space!" +
                                c(15) + "\r\nPress [ENTER] to continue: \r\n" + c(7) + "\r\n" +
                                c(3) + "Player information for ";
    // On a day with the warning one more Enter is asked for before the sheet, hence the extra "\r"
    // in those rows.
    const struct {
        uint8_t day;
        const char* keys;
        bool warned;
    } cases[] = {{7, "\r\rN", true}, {8, "\rN", false}, {31, "\r\rN", true}};
    for (const auto& tc : cases) {
        Session s;
        s.f.platform.clockStub.reading = ClockReading{2026, 7, tc.day, 2, 10, 0, 0, 0};
        // Record 1's date is moved along with the clock, as the universe was settled for kToday.
        // The month is in the high byte and the day in the low one: 31 July is 0x071F.
        s.u.players[1].lastPlayed = static_cast<uint16_t>(0x0700 | tc.day);
        s.addAce();
        EXPECT_EQ(s.start(tc.keys), exitcode::kSession) << int{tc.day};
        EXPECT_EQ(contains(s.output(), warning).operator bool(), tc.warned) << int{tc.day};
        // Reached in every row, which shows that the warning took exactly the Enter meant for it
        // and left the N for the lottery.
        EXPECT_TRUE(contains(s.output(), "Play the lottery for 10 credits? N"));
    }
}

TEST(Login, APlayerWithoutTurnsIsSentAwayAfterTheSheet) {
    Session s;
    PlayerRecord& ace = s.addAce();
    ace.turns = 0;
    // Already on today, so his 0 turns are not topped up to 300.
    ace.lastPlayed = kToday;
    s.f.platform.line.hangUpWhenDrained = false;
    EXPECT_EQ(s.start("\r"), exitcode::kNormal);
    EXPECT_TRUE(contains(s.output(), "Press [ENTER] to continue: \r\n" + c(7) + c(20) +
                                         "\r\nYou don't have any turns left!" + c(18) +
                                         "\r\nRanking players...\r\n"));
}

TEST(Login, AWonGameIsAnnouncedAndEndsBeforeTheFirstCommand) {
    Session s;
    s.addAce();
    // Owning all ten planets wins the game. Planets are numbered from 1.
    for (int p = 1; p <= 10; ++p) s.u.planets[p].owner = 7;
    s.f.platform.line.hangUpWhenDrained = false;
    EXPECT_EQ(s.start("\rN"), exitcode::kNormal);
    EXPECT_TRUE(contains(s.output(), "Play the lottery for 10 credits? N\r\n\r\n" + c(20) +
                                         "Ace has won the game! Game will be restarted again "
                                         "soon.\r\n" +
                                         c(18) + "\r\nRanking players...\r\n"));
    EXPECT_FALSE(contains(s.output(), "Command?"));
    EXPECT_TRUE(s.f.dir.exists(kWinnerFile));
    EXPECT_TRUE(contains(s.f.dir.read(kLogFile), "\r\n03-05 09:07 Ace won the game!"));
    EXPECT_TRUE(contains(s.f.dir.read(kScoreFile), "\r\n10013        Ace"));
}

TEST(Login, ADominantPlayerIsAnnouncedAndPlayGoesOn) {
    Session s;
    s.addAce();
    // Six planets of ten are exactly 60%, the least that is announced. The owner is player 9, so
    // the caller is told of somebody else.
    for (int p = 1; p <= 6; ++p) s.u.planets[p].owner = 9;
    // The owner's record has to exist, because the announcement takes his alias from it.
    for (int n = 8; n <= 9; ++n) s.u.players.push_back(makePlayer("", "Someone", 3));
    s.f.platform.line.hangUpWhenDrained = false;
    s.u.players[9].alias = TextField::padded("Nine");
    // The second Enter answers the announcement, which comes after the lottery.
    EXPECT_EQ(s.start("\rN\r"), exitcode::kSession);
    EXPECT_TRUE(contains(s.output(), c(20) +
                                         "Nine now has 60% or more of the planets conquered!\r\n" +
                                         c(15) + "\r\nPress [ENTER] to continue: \r\n" + c(7)));
    EXPECT_TRUE(contains(s.output(), "Command? (?=Help): "));
}

TEST(Login, EachStageEndsWithItsOwnExitCode) {
    {
        Session s;  // the line drops at the alias prompt
        EXPECT_EQ(s.start(""), exitcode::kAlias);
    }
    {
        Session s;  // ... and at " <-- Use this? "
        EXPECT_EQ(s.start("Bob\r"), exitcode::kLogin);
        // Nothing is added to the file until the alias has been confirmed.
        EXPECT_EQ(test::loadPlayers(s.f.dir).size(), 7u);
    }
    {
        Session s;  // no new-player template
        // An empty file has no record 0 to copy a new ship from. start() is not used here, since
        // it would save u over it.
        s.f.dir.write(kPlayerFile, "");
        s.f.type("\rN");
        EXPECT_EQ(s.f.runSession(dropFileText("Jane", "Doe")), exitcode::kLogin);
    }
}

TEST(Login, LogStampsKeepTheStartDateAfterMidnight) {
    Session s;
    s.f.platform.clockStub.reading = ClockReading{2026, 12, 31, 4, 23, 58, 0, 0};
    // 31 December, the day of the clock above: 0x0C is month 12 and 0x1F is day 31.
    s.u.players[1].lastPlayed = 0x0C1F;
    PlayerRecord& ace = s.addAce();
    ace.credits = 20000;
    s.f.platform.line.onReceive = [&](uint8_t key) {
        // The clock jumps past midnight as the * is read: after the login was logged and before
        // the name change is.
        if (key == '*') s.f.platform.clockStub.reading = ClockReading{2027, 1, 1, 5, 0, 3, 0, 0};
    };
    // The 31st brings the alien warning, so one Enter answers that and the next leaves the sheet.
    EXPECT_EQ(s.start("\r\rN*Zorro\rY"), exitcode::kSession);
    // The second stamp has the new time, 00:03, but still the date on which the session began.
    EXPECT_EQ(s.f.dir.read(kLogFile),
              "\r\n12-31 23:58 Ace logged in for play\r\n12-31 00:03 Ace: name changed!");
    EXPECT_EQ(s.player(7).alias.text(), "Zorro");
}

}  // namespace
}  // namespace vex
