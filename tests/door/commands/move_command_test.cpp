// The M command on a real game directory: the turn, the warp check, storms, the arrival fight,
// the toll and the ends of the session it can cause.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "common/text.h"
#include "door/commands/commands.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/caller_test.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"
#include "tests/support/settled_universe.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::loadPlayers;
using test::loadSectors;
using test::makePlayer;
using test::Universe;

std::string C(unsigned n) {
    return test::esc(n);
}

// These numbers follow from the order of the addPlayer calls below: Ann is added first and Bob
// second. A further record pushed by a test becomes 6.
constexpr uint16_t kAnn = 4;  // the mover, in sector 50 (warps 51, 49, 60)
constexpr uint16_t kBob = 5;

// Tests change the universe first and then call start(), which opens the door on it. World state
// such as storms and drones is set on the open door afterwards.
class MoveTest : public test::CallerTest {
  protected:
    MoveTest() {
        addPlayer("Ann", 50);
        addPlayer("Bob", 90);
    }
    // This is the record of the setup, which play leaves alone: the toll test resets only the
    // credits between its cases and still finds 300 turns at each start. Expected records can
    // therefore be built from it after a move.
    PlayerRecord& ann() { return player(kAnn); }
    // The answer has to carry its own Enter. It is queued before the command runs, because the
    // command reads it within the same call.
    After move(std::string_view answer) {
        fx.type(answer);
        return moveCommand(*fx.door);
    }
    // The count shown is the one before the move is paid for, so a test passes 300 here and then
    // expects 299 in the saved record.
    static std::string asked(uint16_t turns, std::string_view answer) {
        return "\r\n" + putNumber4(turns) + " turns left, 30 minutes left\r\n" + C(3) +
               "Move to what sector? " + std::string(answer) + "\r\n";
    }
};

TEST_F(MoveTest, APeacefulMoveSpendsATurnAndWritesTheSector) {
    start();
    EXPECT_EQ(move("51\r"), After::LoopTop);
    EXPECT_EQ(fx.takeOutput(), asked(300, "51"));
    PlayerRecord expected = ann();
    expected.sector = 51;
    expected.turns = 299;
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn], expected);
    // The sector is kept in the open session as well as in the player file, and both have to
    // change together.
    EXPECT_EQ(fx.door->caller.currentSector, 51);
}

TEST_F(MoveTest, ARefusedDestinationStillCostsTheTurn) {
    start();
    uint16_t turns = 300;
    // Only 51, 49 and 60 can be reached from sector 50. 52 has no warp from there, and the leading
    // space keeps " 51" from being read as 51. Empty input and letters are refused in the same way
    // as 0.
    for (const char* answer : {"", "abc", "0", "52", " 51"}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(move(std::string(answer) + "\r"), After::LoopTop);
        EXPECT_EQ(fx.takeOutput(),
                  asked(turns, answer) + C(20) + "You can't get there from here!\r\n");
        // The door is not restarted between the answers, so the turns run down from 300 to 295
        // over the five refusals.
        --turns;
        EXPECT_EQ(loadPlayers(fx.dir)[kAnn].sector, 50);
        EXPECT_EQ(loadPlayers(fx.dir)[kAnn].turns, turns);
    }
}

TEST_F(MoveTest, AStormHalvesTheTurnsLeftAfterTheMove) {
    struct Case {
        uint16_t before, after;
    };
    // One turn pays for the move and the rest is halved, rounding down: 8 leaves 7 and then 3, 10
    // leaves 9 and then 4. With 2 the single turn left is halved to 0.
    for (const Case& c : {Case{8, 3}, Case{2, 0}, Case{10, 4}}) {
        SCOPED_TRACE(c.before);
        // Drops what the previous case left on the line, so that the exact comparison below sees
        // one move only.
        fx.platform.line.output.clear();
        ann().turns = c.before;
        ann().sector = 50;
        Door& door = start();
        // Sector 60 is a warp of sector 50, so the ship does arrive there. The storm costs turns
        // but does not turn it back.
        door.world.stormSectors[0] = 60;
        EXPECT_EQ(move("60\r"), After::LoopTop);
        EXPECT_EQ(fx.takeOutput(), asked(c.before, "60") + C(20) + "*** ION STORM ***\r\n");
        EXPECT_EQ(loadPlayers(fx.dir)[kAnn].turns, c.after);
        EXPECT_EQ(loadPlayers(fx.dir)[kAnn].sector, 60);
    }
}

TEST_F(MoveTest, WithoutTurnsNothingIsAsked) {
    ann().turns = 0;
    start();
    // The command goes back to the prompt here instead of the top of the loop, and the record has
    // to stay exactly as it was, with no turn taken below zero.
    EXPECT_EQ(moveCommand(*fx.door), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), "\r\n   0 turns left, 30 minutes left\r\n" + C(20) +
                                   "You don't have any turns left!\r\n");
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn], ann());
}

TEST_F(MoveTest, AShipDestroyedInTheWorldsTurnIsNotAskedWhereTo) {
    ann().turns = 7;  // the world takes its step before this turn
    ann().fighters = 2500;
    PlayerRecord drone = makePlayer("", "Drone", 50);
    drone.fighters = 60000;
    drone.ore = 9;          // somebody else's
    drone.equipment = 123;  // guarding its sector
    u.players.push_back(drone);
    Door& door = start();
    // The drone is the third record added, after Ann and Bob, hence 6. The list belongs to the
    // open door's world, so it is filled after start().
    door.world.droneList = {6};
    EXPECT_EQ(move("51\r"), After::LoopTop);
    const std::string out = fx.takeOutput();
    EXPECT_NE(out.find("Drone is attacking you!"), std::string::npos) << test::visible(out);
    EXPECT_EQ(out.find("Move to what sector?"), std::string::npos) << test::visible(out);
    // Sector 0 marks a ship that is out of play. The command has to notice this between the
    // world's step and its question, or a destroyed ship would go on to move to 51.
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].sector, 0);
    // The three keys are 5, 1 and Enter.
    EXPECT_EQ(fx.platform.line.input.size(), 3u);  // the answer typed ahead was never read
}

TEST_F(MoveTest, ALostAnswerEndsTheSessionWithCodeEight) {
    start();
    // No answer is queued, so the line is lost while the command waits for the sector. That ends
    // the session by way of an exit code and not by a return value.
    EXPECT_EQ(test::exitCodeOf([&] { moveCommand(*fx.door); }), exitcode::kMove);
}

TEST_F(MoveTest, OnlyTheHostileForcesFightAndKeepTheirOwners) {
    // Each of Bob's 3 fighters costs Ann one of hers, 10 - 3 = 7. Her own 5 mines in the same
    // sector neither explode nor are used up.
    ann().fighters = 10;
    SectorRecord& s = u.sectors[51];
    s.mines = 5;
    s.minesOwner = kAnn;
    s.fighters = 3;
    s.fightersOwner = kBob;
    start();
    EXPECT_EQ(move("51\r"), After::LoopTop);
    EXPECT_EQ(fx.takeOutput(), asked(300, "51") + C(12) + "\r\nYOU'RE UNDER ATTACK!" +
                                   "\r\nYou're being attacked by fighters!");
    SectorRecord expected = s;
    expected.fighters = 0;  // Bob stays recorded as the owner of the spent fighters
    EXPECT_EQ(loadSectors(fx.dir)[51], expected);
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].fighters, 7);
}

TEST_F(MoveTest, AShipDestroyedOnArrivalLeavesPlay) {
    // With no fighters and only 2 holds the first mine is enough, so 2 of the 3 remain.
    ann().fighters = 0;
    ann().holds = 2;
    u.sectors[51].mines = 3;  // nobody's
    u.sectors[52].owner = kAnn;
    start();
    EXPECT_EQ(move("51\r"), After::LoopTop);
    EXPECT_EQ(fx.takeOutput(), asked(300, "51") + C(12) + "\r\nYOU'RE UNDER ATTACK!" +
                                   "\r\nMines are exploding all around you!");
    // The fighters and holds stay in the record as they were before the fight. Of the player's own
    // fields only the turn and the sector change.
    PlayerRecord expected = ann();
    expected.turns = 299;
    expected.sector = 0;
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn], expected);
    const auto sectors = loadSectors(fx.dir);
    EXPECT_EQ(sectors[51].mines, 2);
    // Losing the ship also frees the sectors its player owned, even one far from the fight.
    EXPECT_EQ(sectors[52].owner, 0);
    EXPECT_EQ(fx.dir.read(kLogFile),
              "\r\n03-05 09:07 Ann was attacked!\r\n03-05 09:07 Ann was destroyed!");
}

TEST_F(MoveTest, APeacefulArrivalInAnothersSectorPaysTheToll) {
    struct Case {
        const char* what;
        uint16_t credits, ownerCredits;
        uint16_t creditsAfter, ownerCreditsAfter;
    };
    // The payer and the owner are settled separately. In the last case Ann still loses her credit
    // although Bob, at 65535, cannot take it, and in the second neither the credits nor the screen
    // show a toll.
    const Case cases[] = {
        {"one credit changes hands", 1000, 1000, 999, 1001},
        {"an empty purse pays nothing", 0, 1000, 0, 1000},
        {"the owner's credits stop at the cap", 1000, 65535, 999, 65535},
    };
    // The self-warp of sector 50 keeps the ship in Bob's sector, and it pays again.
    u.sectors[50].warps = {51, 49, 50};
    u.sectors[50].owner = kBob;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ann().credits = c.credits;
        u.players[kBob].credits = c.ownerCredits;
        // Starting again for each case puts the changed credits on disk and Ann back at 300 turns.
        start();
        EXPECT_EQ(move("50\r"), After::LoopTop);
        const std::string toll =
            c.credits == 0 ? "" : C(18) + "\r\nPay 1 credit toll to sector owner.\r\n";
        EXPECT_EQ(fx.takeOutput(), asked(300, "50") + toll);
        const auto players = loadPlayers(fx.dir);
        EXPECT_EQ(players[kAnn].credits, c.creditsAfter);
        EXPECT_EQ(players[kAnn].sector, 50);
        EXPECT_EQ(players[kAnn].turns, 299);
        EXPECT_EQ(players[kBob].credits, c.ownerCreditsAfter);
    }
}

// Whole sessions through the real start-up and login: player 7, "Ace", in sector 20 (warps 21,
// 19, 30), known to the BBS as Jane Doe; the patrols are records 4-6.
struct MoveSession {
    DoorFixture f;
    // The settled universe already fills the records up to 6, which makes the one pushed below
    // number 7. ace() and the checks on the saved file depend on that.
    Universe u = test::settledUniverse(0x0305);
    MoveSession() {
        PlayerRecord ace = makePlayer("Jane Doe", "Ace", 20);
        ace.lastPlayed = 0x0304;
        u.players.push_back(ace);
    }
    PlayerRecord& ace() { return u.players[7]; }
    // Enter after the player information, no lottery, then the commands.
    int run(const std::string& commands) {
        u.save(f.dir);
        f.type("\rN" + commands);
        return f.runSession(test::dropFileText("Jane", "Doe"));
    }
    const std::string& output() const { return f.platform.line.output; }
};

TEST(MoveSessionTest, TheLoopShowsTheSectorMovedTo) {
    MoveSession s;
    // Q and the Y that confirms it end the session in the ordinary way. Without them the keys
    // would run out at the prompt.
    EXPECT_EQ(s.run("M21\rQY"), exitcode::kNormal);
    EXPECT_TRUE(test::contains(s.output(), "Move to what sector? 21\r\n"));
    EXPECT_TRUE(test::contains(s.output(), C(3) + "\r\nSector:  21 " + C(2) + "[*] "));
    EXPECT_EQ(loadPlayers(s.f.dir)[7].sector, 21);
}

TEST(MoveSessionTest, APlayerKilledOnArrivalIsToldAndTheSessionEnds) {
    MoveSession s;
    s.ace().fighters = 0;
    s.ace().holds = 2;
    s.u.sectors[21].mines = 3;                    // nobody's
    s.f.platform.line.hangUpWhenDrained = false;  // the news still reaches the caller
    // No Q is typed: the death itself has to end the session, and with the normal code, not that
    // of a lost line.
    EXPECT_EQ(s.run("M21\r"), exitcode::kNormal);
    EXPECT_TRUE(test::contains(s.output(), C(12) + "\r\nYOU'RE UNDER ATTACK!" +
                                               "\r\nMines are exploding all around you!" + C(12) +
                                               "\r\nYOU'VE JUST BEEN KILLED!" + C(20) +
                                               "\r\nYou can't play again until tomorrow. Sorry!"));
    EXPECT_EQ(loadPlayers(s.f.dir)[7].sector, 0);
    EXPECT_TRUE(s.f.dir.exists(kScoreFile));  // the ranking ran before the end
}

}  // namespace
}  // namespace vex
