// The A command on a real game directory: its refusals in order, the offers, the size rule, the
// committed fighters and the target's mines striking back.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/file_names.h"
#include "common/text.h"
#include "door/commands/commands.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/caller_test.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::loadPlayers;

std::string C(unsigned n) {
    return test::esc(n);
}

std::string offer(const std::string& alias, char key) {
    return C(15) + alias + C(14) + " <-- Attack this player? " + key + "\r\n";
}
// The count is right-aligned in five places, so 30 fighters appear as three blanks and 30.
std::string howMany(uint16_t fighters, std::string_view answer) {
    return "\r\nYou have " + putNumber5(fighters) + " fighters. Use how many? " +
           std::string(answer) + "\r\n";
}
const std::string kNoneFound = C(18) + "\r\nNone found";

// These numbers follow the order of the addPlayer calls in the fixture, starting at 4; if the
// calls are reordered, the constants must change with them.
constexpr uint16_t kAnn = 4;  // the attacker, in sector 50
constexpr uint16_t kCy = 5;
constexpr uint16_t kBob = 6;

// Ann and Bob share sector 50 while Cy waits in 90. Bob has no mines unless a test gives some, so
// by default nothing strikes back.
class AttackTest : public test::CallerTest {
  protected:
    AttackTest() {
        addPlayer("Ann", 50);
        addPlayer("Cy", 90);
        addPlayer("Bob", 50);
        ann().fighters = 30;
        ann().holds = 30;
        bob().fighters = 4;
        bob().mines = 0;
    }
    PlayerRecord& ann() { return player(kAnn); }
    PlayerRecord& bob() { return player(kBob); }
};

TEST_F(AttackTest, RefusalsComeInTheirOrder) {
    // The size rule fits half the attacker's fighters, rounded down, against the target's: 24 / 2
    // = 12 exceeds 11 and is refused, 23 / 2 = 11 does not. A target with 10 is open even to an
    // attacker with 65535.
    struct Case {
        const char* what;
        uint16_t annFighters, bobFighters;
        bool bobHere, storm, annProtected, bobProtected, dominant;
        const char* keys;
        std::string output;
    };
    const std::string bobOffered = "\r\n" + offer("Bob", 'Y');
    // The first rows also meet the condition of the refusal that follows, so the output shows
    // which check runs first: the storm row is protected too, the protected row has no fighters,
    // and the row without fighters is dominant.
    const Case cases[] = {
        {"a storm before protection", 30, 4, true, true, true, false, false, "",
         C(20) + "*** ION STORM ***\r\n"},
        {"protection before fighters", 0, 4, true, false, true, false, false, "",
         C(4) + "\r\nYou can't attack anyone when you've got Federation protection!"},
        {"no fighters before dominance", 0, 4, true, false, false, false, true, "",
         "\r\n" + C(3) + "You don't have any fighters!"},
        {"the dominant player", 30, 4, true, false, false, false, true, "",
         "\r\n" + C(20) +
             "You can't attack anyone now since you control most of the\r\n"
             "solar system. You can only leave mines and fighters."},
        {"nobody here", 30, 4, false, false, false, false, false, "", "\r\n" + kNoneFound},
        {"every offer declined", 30, 4, true, false, false, false, false, "N",
         "\r\n" + offer("Bob", 'N') + kNoneFound},
        {"a protected target", 30, 4, true, false, false, true, false, "Y",
         bobOffered + "\r\nThat player has Federation protection today!"},
        {"11 fighters against 24", 24, 11, true, false, false, false, false, "Y",
         bobOffered + C(20) + "\r\nGo pick on somebody at least half your size!"},
        {"11 fighters against 23; more committed than aboard", 23, 11, true, false, false, false,
         false, "Y24\r", bobOffered + howMany(23, "24")},
        {"10 fighters are fair game; none committed", 65535, 10, true, false, false, false, false,
         "Y0\r", bobOffered + howMany(65535, "0") + kNoneFound},
        {"an answer that is no number", 30, 4, true, false, false, false, false, "Yx\r",
         bobOffered + howMany(30, "x") + kNoneFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ann().fighters = c.annFighters;
        bob().fighters = c.bobFighters;
        bob().sector = c.bobHere ? 50 : 90;
        // Flag files stay in the shared directory from one case to the next, so both are cleared
        // before this case's own are written.
        for (const char* flag : {"PLYR004.P", "PLYR006.P"}) std::remove(fx.dir.file(flag).c_str());
        if (c.annProtected) fx.dir.write("PLYR004.P", "");
        if (c.bobProtected) fx.dir.write("PLYR006.P", "");
        Door& door = start();
        // Set on the running door, after start(). Using slot 7 rather than the first means a look
        // at slot 0 alone would miss the storm.
        if (c.storm) door.world.stormSectors[7] = 50;
        if (c.dominant) door.world.dominantPlayer = kAnn;
        // Taken after start() and before the keys, so the comparison below catches a change the
        // command makes to the player file.
        const std::string players = fx.dir.read(kPlayerFile);
        fx.type(c.keys);
        EXPECT_EQ(attackCommand(door), After::Prompt);
        EXPECT_EQ(fx.takeOutput(), c.output);
        EXPECT_EQ(fx.dir.read(kPlayerFile), players);
        EXPECT_EQ(fx.dir.read(kLogFile), "");
    }
}

TEST_F(AttackTest, TheTargetsMinesStrikeBackAfterItsDestruction) {
    // Cy is cloaked, and offered all the same.
    u.players[kCy].sector = 50;
    u.players[kCy].fighters = 100;
    fx.dir.write("PLYR005.C", "");
    bob().fighters = 4;
    bob().holds = 10;
    bob().mines = 2;
    start();
    // N passes over Cy, Y picks Bob, and 10 is the number committed. Eight of them are spent on
    // Bob, and the 2 left rejoin the 20 that stayed aboard.
    fx.type("NY10\r");
    EXPECT_EQ(attackCommand(*fx.door), After::LoopTop);
    EXPECT_EQ(fx.takeOutput(), "\r\n" + offer("Cy", 'N') + offer("Bob", 'Y') + howMany(30, "10") +
                                   "\r\nAttacking Bob" + "\r\nBob was destroyed!" + C(28) +
                                   "\r\nBob had some mines and your attack has triggered them!" +
                                   C(12) + "\r\nYOU'RE UNDER ATTACK!" +
                                   "\r\nMines are exploding all around you!");
    const auto players = loadPlayers(fx.dir);
    PlayerRecord bobAfter = bob();
    bobAfter.sector = 0;  // keeps its fighters, holds and mines
    EXPECT_EQ(players[kBob], bobAfter);
    // 30 - 10 committed + 2 unspent = 22; the first mine takes them and 11 holds, the second 11.
    PlayerRecord annAfter = ann();
    annAfter.fighters = 0;
    annAfter.holds = 8;
    EXPECT_EQ(players[kAnn], annAfter);
    // The lines follow the order of events: the attack on Bob, the destruction, then the mines
    // hitting Ann, which are logged as an attack on Ann.
    EXPECT_EQ(fx.dir.read(kLogFile),
              "\r\n03-05 09:07 Bob was attacked!\r\n03-05 09:07 Bob was destroyed!"
              "\r\n03-05 09:07 Ann was attacked!");
}

TEST_F(AttackTest, ASurvivingTargetWithoutMinesEndsTheAttack) {
    bob().fighters = 50;
    start();
    // All 30 are committed and spent one for one: 50 - 30 leaves Bob 20 and Ann none.
    fx.type("Y30\r");
    // A fight that took place returns LoopTop, unlike the refusals above, which return Prompt.
    EXPECT_EQ(attackCommand(*fx.door), After::LoopTop);
    EXPECT_EQ(fx.takeOutput(),
              "\r\n" + offer("Bob", 'Y') + howMany(30, "30") + "\r\nAttacking Bob");
    const auto players = loadPlayers(fx.dir);
    EXPECT_EQ(players[kAnn].fighters, 0);
    EXPECT_EQ(players[kBob].fighters, 20);
    EXPECT_EQ(players[kBob].sector, 50);
}

}  // namespace
}  // namespace vex
