// Two nodes of the shared game in this process, on one game directory with the game's real
// locks: while one caller sits at a question for a hundred seconds (on its own clock), another
// plays a whole session without waiting for him, and what that other captain changes meanwhile is
// found again once the answer comes.
#include <gtest/gtest.h>

#include <functional>

#include "common/file_names.h"
#include "door/commands/door_program.h"
#include "door/session/startup.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"
#include "tests/support/settled_universe.h"
#include "tests/support/shared_node.h"

namespace vex {
namespace {

using test::c;
using test::contains;
using test::makePlayer;
using test::occurrences;

constexpr uint16_t kToday = 0x0305;  // Thursday 5 March 2026, 09:07 on both nodes' clocks
constexpr uint16_t kAce = 7;         // Jane Doe, the caller who sits at the question
constexpr uint16_t kBob = 8;         // Bob Roe, the captain who plays meanwhile
// Past the login of a returning player: the information sheet's Enter and no lottery.
const std::string kLogin = "\rX";

// The game's locks of the directory, except that a wait for the files is not waited out: it is
// counted, and the session is let go as one that cannot go on.
class NoWaitLocks : public GameLocks {
  public:
    explicit NoWaitLocks(const std::string& dir) : inner_(dir) {}
    int waits = 0;
    LockResult holdGame() override { return inner_.holdGame(); }
    LockResult joinShared() override { return inner_.joinShared(); }
    LockResult takeFiles(int) override {
        const LockResult r = inner_.takeFiles(0);
        if (r != LockResult::Held) return r;
        ++waits;
        return LockResult::Failed;
    }
    void releaseFiles() override { inner_.releaseFiles(); }
    LockResult holdShip(uint16_t player) override { return inner_.holdShip(player); }
    bool shipInPlayElsewhere(uint16_t player) override {
        return inner_.shipInPlayElsewhere(player);
    }
    void releaseAll() override { inner_.releaseAll(); }

  private:
    PosixGameLocks inner_;
};

using Node = test::SharedNode;

// Ace (Jane Doe) and Bob (Bob Roe) in sector 20 of a settled universe, played yesterday.
struct TwoCaptains {
    test::TempDir game;
    test::Universe u = test::settledUniverse(kToday);
    Node ace{game};
    Node bob{game};
    NoWaitLocks bobsLocks{game.path()};
    int bobsCode = -1;

    TwoCaptains() {
        for (auto [name, alias] : {std::pair{"Jane Doe", "Ace"}, {"Bob Roe", "Bob"}}) {
            PlayerRecord p = makePlayer(name, alias, 20);
            p.lastPlayed = 0x0304;
            u.players.push_back(p);
        }
        bob.platform.locks = &bobsLocks;
    }
    PlayerRecord& player(uint16_t n) { return u.players[n]; }

    // Ace types `before` and then sits at the question that follows; meanwhile Bob plays his
    // whole session with `bobsKeys`, and a hundred seconds pass on Ace's clock; then Ace types
    // `answer` (to the end of his session). Gives Ace's exit code.
    int play(const std::string& before, const std::string& bobsKeys, const std::string& answer,
             const std::string& aceFirst = "Jane", const std::string& aceLast = "Doe") {
        u.save(game);
        game.write(kLogFile, "");
        ace.platform.line.hangUpWhenDrained = false;
        bool sat = false;
        ace.platform.onWait = [&] {
            if (sat) {
                ace.platform.ticker.advanceSeconds(1);
                return;
            }
            sat = true;
            bobsCode = bob.play("Bob", "Roe", bobsKeys);
            ace.platform.ticker.advanceSeconds(100);
            ace.platform.line.type(answer);
            ace.platform.line.hangUpWhenDrained = true;
        };
        const int code = ace.play(aceFirst, aceLast, before);
        EXPECT_TRUE(sat) << "Ace never sat at the question";
        return code;
    }
    // What Ace saw after his answer: from the output at the first key of the answer on.
    std::string afterAnswer(std::size_t keysBefore) const {
        const auto& at = ace.platform.line.outputAtKey;
        return ace.output().substr(keysBefore < at.size() ? at[keysBefore] : ace.output().size());
    }
    test::Universe files() const {
        return {test::loadPlayers(game), test::loadSectors(game), test::loadPlanets(game),
                test::loadPorts(game)};
    }
};

// Bob's session: a scan, his information sheet, and the quit.
const std::string kBobPlays = kLogin + "SI\rQY";

TEST(SharedQuestions, AnotherCaptainPlaysOnWhileTheCallerSitsAtAnyQuestion) {
    struct Case {
        const char* question;
        std::function<void(test::Universe&)> setUp;
        std::string before;  // Ace's keys up to the question
        std::string answer;  // and from it on
        std::string seen;    // what Ace sees after his answer
        std::string first = "Jane";
        std::string bobsKeys = kBobPlays;
    };
    const Case cases[] = {
        {"move", nullptr, kLogin + "M", "21\rQY", "21\r\n" + c(3) + "\r\nSector:  21 "},
        {"port quantity",
         [](test::Universe& u) { u.players[kAce].sector = 56; },  // port 2 sells at 10 credits
         kLogin + "P", "YQY", "Y\r\n" + c(3) + "\r\nSector:  56 "},
        {"planet menu", [](test::Universe& u) { u.players[kAce].sector = 65; }, kLogin + "L", "LQY",
         "L\r\n" + c(3) + "\r\nSector:  65 "},
        {"computer menu", nullptr, kLogin + "C", "?QQY", "?\r\n" + c(10) + "\r\nD - Find"},
        {"attack", nullptr, kLogin + "A", "NQY", "N\r\n" + c(18) + "\r\nNone found"},
        {"buy a sector", [](test::Universe& u) { u.players[kAce].credits = 10000; }, kLogin + "$",
         "YQY", "Y\r\n" + c(18) + "\r\n* * * * * DONE * * * * *"},
        {"Press [ENTER]", nullptr, kLogin + "I", "\rQY", "\r\n" + c(7) + c(3) + "\r\nSector:  20 "},
        {"lottery", nullptr, "\r", "NQY", "N\r\n" + c(3) + "\r\nSector:  20 "},
        {"new-player alias", nullptr, "", "Newbie\rY\rNQY",
         "Newbie\r\n\r\nNewbie" + c(15) + " <-- Use this? Y", "Newcomer",
         "Bo\rY\rXSQY"},  // Bob is a new player too
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.question);
        TwoCaptains s;
        if (tc.setUp) tc.setUp(s.u);
        const std::size_t before = tc.before.size();
        if (tc.first == "Newcomer") s.u.players.resize(kAce);  // neither is in the file yet
        EXPECT_EQ(s.play(tc.before, tc.bobsKeys, tc.answer, tc.first), exitcode::kNormal);
        EXPECT_EQ(s.bobsCode, exitcode::kNormal) << test::visible(s.bob.output());
        EXPECT_EQ(s.bobsLocks.waits, 0);
        EXPECT_FALSE(contains(s.bob.output(), "Another captain is busy"));
        EXPECT_TRUE(contains(s.afterAnswer(before), tc.seen));
    }
}

// Both new players' records are made, each in a record of its own.
TEST(SharedQuestions, TwoNewPlayersAtOnceGetARecordEach) {
    TwoCaptains s;
    s.u.players.resize(kAce);
    EXPECT_EQ(s.play("", "Bo\rY\rXQY", "Newbie\rY\rNQY", "Newcomer"), exitcode::kNormal);
    EXPECT_EQ(s.bobsCode, exitcode::kNormal);
    const std::vector<PlayerRecord> players = test::loadPlayers(s.game);
    ASSERT_EQ(players.size(), 9u);
    EXPECT_EQ(players[kAce].alias.text(), "Bo");
    EXPECT_EQ(players[kBob].alias.text(), "Newbie");
    EXPECT_EQ(players[kBob].realName.text(), "Newcomer Doe");
}

TEST(SharedQuestions, TwoNodesOfferedAPortsLastUnitsSellNoMoreThanItHas) {
    struct Case {
        uint16_t stock;
        std::string answer;
        uint16_t acesOre;
        std::string seen;
    };
    // Each ship has 10 free holds; Bob buys 10 while Ace decides on his offer of 10.
    const Case cases[] = {
        {15, "YYQY", 5,
         "Y\r\n" + c(12) + "\r\nThe port's offer has changed." + c(14) +
             "\r\nSelling ore: " + "   5 units for    50 credits." + c(9) + " Do you accept? Y"},
        {10, "YQY", 0, "Y\r\n" + c(12) + "\r\nThe port's offer has changed." + c(3)},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.stock);
        TwoCaptains s;
        s.player(kAce).sector = s.player(kBob).sector = 56;
        PortRecord& port = s.u.ports[2];
        port.product(Product::Ore).qty = tc.stock;
        port.product(Product::Organics).mode = port.product(Product::Equipment).mode = 'B';
        const uint16_t portCredits = port.credits;
        const std::string before = kLogin + "P";
        EXPECT_EQ(s.play(before, kLogin + "PYQY", tc.answer), exitcode::kNormal);
        EXPECT_EQ(s.bobsCode, exitcode::kNormal);
        const test::Universe after = s.files();
        EXPECT_EQ(after.ports[2].product(Product::Ore).qty, 0);
        EXPECT_EQ(after.players[kBob].ore, 10);
        EXPECT_EQ(after.players[kAce].ore, tc.acesOre);
        EXPECT_EQ(after.players[kBob].credits, 1000 - 100);
        EXPECT_EQ(after.players[kAce].credits, 1000 - 10 * tc.acesOre);
        EXPECT_EQ(after.ports[2].credits, portCredits + 100 + 10 * tc.acesOre);
        const std::string seen = s.afterAnswer(before.size());
        EXPECT_TRUE(contains(seen, tc.seen));
        EXPECT_EQ(occurrences(seen, "The port's offer has changed."), 1u);
    }
}

TEST(SharedQuestions, AShipDestroyedWhileItsCaptainDecidesGoesNoFurther) {
    TwoCaptains s;
    s.player(kBob).fighters = 500;
    s.player(kAce).mines = 0;  // none to strike back
    const std::string before = kLogin + "M";
    // Bob attacks the first ship in the sector, Ace, with 100 fighters.
    EXPECT_EQ(s.play(before, kLogin + "AY100\rQY", "21\rQY"), exitcode::kNormal);
    const std::string seen = s.afterAnswer(before.size());
    EXPECT_TRUE(seen.starts_with("21\r\n" + c(12) + "\r\nYOU'VE JUST BEEN KILLED!" + c(20) +
                                 "\r\nYou can't play again until tomorrow. Sorry!"));
    // The move is never made: the ship stays out of play as the attack left it.
    const test::Universe after = s.files();
    EXPECT_EQ(after.players[kAce].sector, 0);
    EXPECT_EQ(after.players[kAce].fighters, 10);
    EXPECT_EQ(after.players[kBob].fighters, 500 - 100 + 86);  // 10 against fighters, 4 on holds
}

TEST(SharedQuestions, ASectorBoughtWhileAnotherCaptainIsAskedIsNotSoldTwice) {
    TwoCaptains s;
    s.player(kAce).credits = s.player(kBob).credits = 20000;
    const std::string before = kLogin + "$";
    EXPECT_EQ(s.play(before, kLogin + "$YQY", "YQY"), exitcode::kNormal);
    EXPECT_TRUE(s.afterAnswer(before.size())
                    .starts_with("Y\r\n" + c(12) +
                                 "\r\nAnother captain has just bought this sector." + c(7) +
                                 "\r\nCommand? (?=Help): "));
    const test::Universe after = s.files();
    EXPECT_EQ(after.sectors[20].owner, kBob);
    EXPECT_EQ(after.players[kBob].credits, 10000);
    EXPECT_EQ(after.players[kAce].credits, 20000);
    EXPECT_EQ(occurrences(s.game.read(kLogFile), "Purchased sector  20"), 1u);
}

TEST(SharedQuestions, APlanetTakenWhileItsOwnerIsInItsMenuIsLeft) {
    TwoCaptains s;
    s.player(kAce).sector = s.player(kBob).sector = 65;  // Jupiter, planet 6, Ace's, undefended
    PlanetRecord& jupiter = s.u.planets[6];
    jupiter.owner = kAce;
    jupiter.ore = 100;
    const std::string before = kLogin + "L";
    // Bob fights his way on, takes the planet (its goods go with the conquest) and leaves.
    EXPECT_EQ(s.play(before, kLogin + "LYLQY", "1QY"), exitcode::kNormal);
    EXPECT_TRUE(s.afterAnswer(before.size())
                    .starts_with("1\r\n" + c(12) + "\r\nThe planet has changed hands." + c(3) +
                                 "\r\nSector:  65 "));
    const test::Universe after = s.files();
    EXPECT_EQ(after.planets[6].owner, kBob);
    EXPECT_EQ(after.planets[6].ore, 0);
    EXPECT_EQ(after.players[kAce].ore, 0);
}

TEST(SharedQuestions, FightersTakenWhileTheirOwnerDecidesAreNotSentIntoBattle) {
    TwoCaptains s;
    s.player(kAce).fighters = 100;
    s.player(kAce).mines = 0;  // none to strike back
    s.player(kBob).fighters = 200;
    const std::string before = kLogin + "AY";  // Bob chosen: "Use how many?"
    // Bob attacks Ace with 80 fighters, which take 80 of Ace's.
    EXPECT_EQ(s.play(before, kLogin + "AY80\rQY", "50\rQY"), exitcode::kNormal);
    EXPECT_TRUE(s.afterAnswer(before.size())
                    .starts_with("50\r\n" + c(12) + "\r\nYou have only 20 fighters now." + c(7) +
                                 "\r\nCommand? (?=Help): "));
    const test::Universe after = s.files();
    EXPECT_EQ(after.players[kAce].fighters, 20);
    EXPECT_EQ(after.players[kBob].fighters, 120);
    EXPECT_EQ(occurrences(s.game.read(kLogFile), " was attacked!"), 1u);
}

TEST(SharedQuestions, StationedFightersLostMeanwhileAreAskedAboutAgain) {
    TwoCaptains s;
    s.u.sectors[20].fighters = 50;
    s.u.sectors[20].fightersOwner = kAce;
    s.player(kBob).sector = 21;
    s.player(kBob).fighters = 100;
    const std::string before = kLogin + "F";  // "You have    60 total."
    // Bob comes in from sector 21 and fights his way past Ace's 50 fighters.
    EXPECT_EQ(s.play(before, kLogin + "M20\rQY", "30\r5\rQY"), exitcode::kNormal);
    EXPECT_TRUE(contains(s.afterAnswer(before.size()),
                         "30\r\n" + c(12) + "\r\nThe forces here have changed." +
                             "\r\nYou have    10 total. Leave how many here? 5\r\n"));
    const test::Universe after = s.files();
    EXPECT_EQ(after.sectors[20].fighters, 5);
    EXPECT_EQ(after.players[kAce].fighters, 5);
    EXPECT_EQ(after.players[kBob].fighters, 50);
}

TEST(SharedQuestions, AnAsteroidBuiltMeanwhileIsNotBuiltTwiceAndThePriceComesBack) {
    TwoCaptains s;
    s.player(kAce).credits = s.player(kBob).credits = 20000;
    const std::string before = kLogin + "OY";  // paid, and asked for the name
    EXPECT_EQ(s.play(before, kLogin + "OYRock\rYQY", "Mine\rYQY"), exitcode::kNormal);
    EXPECT_TRUE(contains(s.afterAnswer(before.size()),
                         "Y\r\n" + c(12) +
                             "\r\nAnother captain has just built an asteroid here; your 10000 "
                             "credits are returned."));
    const test::Universe after = s.files();
    ASSERT_EQ(after.planets.size(), 15u);
    EXPECT_EQ(after.planets[14].name.text(), "Rock");
    EXPECT_EQ(after.sectors[20].planet, 14);
    EXPECT_EQ(after.players[kAce].credits, 20000);
    EXPECT_EQ(after.players[kBob].credits, 10000);
}

}  // namespace
}  // namespace vex
