// Scripted sessions that together use every command and sub-menu of the game, each on a small
// universe set up for it. The reliability tests replay them with hang-ups, file faults and
// damaged files.
#include "tests/support/session_scripts.h"

namespace vex::test {
namespace {

// Builds a fixed table of sessions, each with a caller, the keys to type and the texts to be
// shown, and plays them on a game in memory. setUpGame must run before playScript: it replaces the
// game's files with a fresh universe changed by the script's setUp, while playScript only types
// the keys at the script's time. The setUp functions find Jane and Bob by these indexes, which
// hold only while scriptUniverse adds them as the fifth and sixth players.
constexpr uint16_t kJane = 4;
constexpr uint16_t kBob = 5;
// The month is in the high byte and the day in the low one: 0x0304 is 4 March. Scripts about a
// player who has already been on today store 0x0305 instead.
constexpr uint16_t kYesterday = 0x0304;

// Past the login of a returning player: the information sheet's Enter, the lottery declined.
const std::string kLogin = "\rN";
// Q asks for confirmation and Y gives it; the first script also answers N once, to stay in the
// game.
const std::string kQuit = "QY";

// Sector 0 stands for a killed player, as the scripts about a killed Jane use it.
void placeJane(Universe& u, uint16_t sector) {
    u.players[kJane].sector = sector;
}

std::vector<SessionScript> makeScripts() {
    std::vector<SessionScript> s;

    // "Nu\bew" is typed as Nu, loses the u and ends as New, which N refuses. The lone Enter is the
    // empty alias, and Newbie is then accepted with Y. The caller is not in the universe, so
    // kLogin does not fit here.
    s.push_back({.name = "a new player",
                 .caller = "New Comer",
                 // The alias edited and refused once, an empty alias, the lottery played once;
                 // then help, information, an unknown key, Enter, scan, wait and two quits.
                 .keys = "Nu\bew\rN\rNewbie\rY\rY600\rN?I\rZ\rSNQNQY",
                 .shows = {"What alias do you want to use in the game? ", " <-- Use this? ",
                           "Play the lottery for 10 credits? ", "You're guess was too high!",
                           "A - Attack another player", "Player information for ",
                           "*** BAD COMMAND ***", "Are you sure? "}});

    s.push_back(
        {.name = "trading at the Federation's port",
         .caller = "Jane Doe",
         // Ore bought, fighters, holds and mines declined, the cloak and the bribe
         // bought; a second visit buys fighters; a refused landing; two moves.
         .keys = kLogin + "PYNNNYNY" + "PY" + "LN" + "M2\rM1\r" + kQuit,
         .shows = {"Welcome to starport ", "Selling ore:", "Selling fighters:", "Selling holds:",
                   "Selling mines:", "Purchase a day's cloak for 12500 credits? ",
                   "Pay the Federation 27500 credits to protect you today? ",
                   "Bribe the Federation to leave you alone? ",
                   "You don't own this planet. Fight your way on? ", "Move to what sector? "}});

    // The first O is refused because a planet is there already, so Jane moves to sector 2 to
    // build. There the empty name is passed over, Rock is refused with N and Rocky accepted with
    // Y.
    s.push_back({.name = "the planet menu and asteroids",
                 .caller = "Jane Doe",
                 .keys = kLogin + "L?T12345C6FM!X\rL" + "O" + "M2\r" + "OY\rRock\rNRocky\rY" +
                         "LL" + "#Y" + "#" + "M1\r" + "#Y" + kQuit,
                 .shows = {"The Federation is arming for war!", "Planet command? (?=Help): ",
                           "1 - Take ore", "There is already a planet or asteroid here!",
                           "Construct an asteroid here for 10000 credits? ",
                           "What do you want to call it? ", "It doesn't belong to you!",
                           "You can only sell asteroids!"},
                 .setUp = [](Universe& u) {
                     // With the planet already Jane's, L lands without a fight, and the stores
                     // give the planet commands something to work on.
                     PlanetRecord& earth = u.planets[3];
                     earth.owner = kJane;
                     earth.ore = 100;
                     earth.fighters = 200;
                     earth.mines = 20;
                     earth.credits = 500;
                 }});

    s.push_back(
        {.name = "a conquest",
         .caller = "Jane Doe",
         .keys = kLogin + "LY" + "L" + "L!L" + kQuit,
         .shows = {"You don't own this planet. Fight your way on? ", "Planet command? (?=Help): "},
         .setUp = [](Universe& u) { placeJane(u, 25); }});

    s.push_back({.name = "an invader killed",
                 .caller = "Jane Doe",
                 .keys = kLogin + "LY" + kQuit,
                 .shows = {"Mines are exploding all around you!", "YOU'VE JUST BEEN KILLED!",
                           "You can't play again until tomorrow. Sorry!"},
                 .setUp = [](Universe& u) {
                     placeJane(u, 45);
                     // 300 fighters and 20 mines stand against Jane's 100 fighters, so the landing
                     // that Y confirms kills her.
                     u.planets[4].fighters = 300;
                     u.planets[4].mines = 20;
                 }});

    // D501 is one more than the 500 allowed per sector, to bring up the refusal. Sector 57 is
    // Bob's, so moving there asks for the toll, and the five mines in sector 66 go off on the last
    // move.
    s.push_back(
        {.name = "sectors, ports, forces and tolls",
         .caller = "Jane Doe",
         .keys = kLogin + "$Y" + "$Y" + "P?123TC4X\rL" + "D3\rF50\rD501\rF0\r" + "!" +
                 "M57\rM56\rM66\r" + kQuit,
         .shows = {"Buy this sector for 10000 credits? ", "Buy this port? ", "It will cost ",
                   "Port command? (?=Help): ", "T - Transfer ore, org, equ to port",
                   "Leave how many here? ", "You are limited to 500 per sector.",
                   "Pay 1 credit toll to sector owner.", "Mines are exploding all around you!"},
         .setUp = [](Universe& u) {
             placeJane(u, 56);
             u.sectors[57].owner = kBob;
             u.sectors[66].mines = 5;
         }});

    // Janey is refused with N and Janet accepted with Y. The attack sends 10 of Jane's 100
    // fighters against Bob, whose two mines bring up the last text.
    s.push_back(
        {.name = "the computer, a new name, a drone and an attack",
         .caller = "Jane Doe",
         .keys = kLogin + "C?DFP\r\r\rRS\rX!ZQ" + "*\rJaney\rN" + "*Janet\rY" + "=Y" + "AY10\r" +
                 "N" + kQuit,
         .shows = {"Computer command? (?=Help): ", "D - Find your defense forces", "Searching...",
                   "Ranking players...",
                   "Press [ENTER] to continue, X to exit: ", "Change your name to what? ",
                   "Make it guard just this sector? ", " <-- Attack this player? ",
                   "Use how many? ", " had some mines and your attack has triggered them!"}});

    // The extra Enter in front answers the notice of the death. Jane last played yesterday, so the
    // usual login follows; the next script differs in having her play today, and ends without a
    // key.
    s.push_back({.name = "killed since the last visit",
                 .caller = "Jane Doe",
                 .keys = "\r" + kLogin + "M2\r" + kQuit,
                 .shows = {"You've been killed since you were last on!"},
                 .setUp = [](Universe& u) { placeJane(u, 0); }});

    s.push_back({.name = "killed earlier today",
                 .caller = "Jane Doe",
                 .keys = "",
                 .shows = {"You've been killed since you were last on!",
                           "You can't play again until tomorrow. Sorry!"},
                 .setUp = [](Universe& u) {
                     placeJane(u, 0);
                     u.players[kJane].lastPlayed = 0x0305;
                 }});

    s.push_back(
        {.name = "no turns left",
         .caller = "Jane Doe",
         .keys = "\r",
         .shows = {"You've already played at least once today.", "You don't have any turns left!"},
         .setUp = [](Universe& u) {
             u.players[kJane].turns = 0;
             u.players[kJane].lastPlayed = 0x0305;
         }});

    s.push_back({.name = "test mode on an alien day",
                 .caller = "Jane Doe",
                 .keys = "\r" + kLogin + "M2\rN" + kQuit,
                 .shows = {"*** DEBUG TEST MODE ***", "WARNING: "},
                 // The maintenance has run today, so the test-mode flag is still there.
                 .setUp = [](Universe& u) { u.players[kFederation].lastPlayed = 0x0307; },
                 .flagFiles = {"PLYR004.!"},
                 .day = 7});

    s.push_back({.name = "a dominant player",
                 .caller = "Jane Doe",
                 .keys = kLogin + "\r" + "A" + "L" + kQuit,
                 .shows = {" now has 60% or more of the planets conquered!",
                           "You can't attack anyone now since you control most of the",
                           "You can only invade planets now due to your size!"},
                 .setUp = [](Universe& u) {
                     // Six planets out of numbers 1 to 10 are exactly the 60% in the text; the
                     // next script gives her all ten, which wins the game. Planet 11 goes to Bob
                     // and Jane is put in its sector, so L has an enemy planet to land on.
                     for (int p : {1, 5, 6, 7, 8, 9}) u.planets[p].owner = kJane;
                     u.planets[11].owner = kBob;
                     placeJane(u, u.planets[11].sector);
                 }});

    s.push_back({.name = "the game won",
                 .caller = "Jane Doe",
                 .keys = kLogin,
                 .shows = {" has won the game! Game will be restarted again soon."},
                 .setUp = [](Universe& u) {
                     for (int p = 1; p <= 10; ++p) u.planets[p].owner = kJane;
                 }});

    s.push_back({.name = "a full game",
                 .caller = "Late Comer",
                 .keys = "",
                 .exitCode = 6,
                 .shows = {"Sorry, but the game is full. Please Try again later..."},
                 .setUp = [](Universe& u) {
                     // Fills the list up to and including index kLastShip. The size before each
                     // addition is the new player's index, so the names differ: the first one
                     // after Bob is Player 6.
                     while (u.players.size() <= kLastShip)
                         u.players.push_back(makePlayer(
                             "Player " + std::to_string(u.players.size()), "Somebody", 9));
                 }});
    return s;
}

}  // namespace

Universe scriptUniverse() {
    Universe u = Universe::basic();
    PlayerRecord jane = makePlayer("Jane Doe", "Jane", 1);
    jane.fighters = 100;
    jane.mines = 5;
    jane.holds = 100;
    jane.ore = 20;
    // The cloak at 12500 and the protection at 27500 take 40000 of this, which leaves 25000 for
    // the other purchases in the trading script.
    jane.credits = 65000;
    jane.lastPlayed = kYesterday;
    PlayerRecord bob = makePlayer("Bob Roe", "Bob", 1);
    bob.fighters = 50;
    bob.mines = 2;
    bob.holds = 30;
    bob.turns = 100;
    bob.credits = 500;
    bob.lastPlayed = kYesterday;
    // The order matters: Jane must land on kJane and Bob on kBob.
    u.players.push_back(jane);
    u.players.push_back(bob);
    return u;
}

const std::vector<SessionScript>& sessionScripts() {
    // Built at the first call and kept, so the reference stays good. makeScripts reads kLogin and
    // kQuit, which must be constructed by then, so this is not for another file's static
    // initialisers.
    static const std::vector<SessionScript> scripts = makeScripts();
    return scripts;
}

ClockReading scriptTime(const SessionScript& script) {
    // 2026-03-05 is a Thursday.
    return ClockReading{2026, 3,  script.day, static_cast<uint8_t>((4 + script.day - 5) % 7),
                        12,   34, 56,         78};
}

// Old files go first, so nothing from an earlier script is left. setUp has to run before save, as
// it changes only the universe in memory.
void setUpGame(MemoryGame& game, const SessionScript& script) {
    for (const std::string& name : game.files.list()) game.files.remove(name);
    Universe u = scriptUniverse();
    script.setUp(u);
    u.save(game.files);
    for (const std::string& flag : script.flagFiles) game.files.put(flag, "");
}

int playScript(MemoryGame& game, const SessionScript& script, int hangUpAfter) {
    // Splits at the first space: "Jane Doe" gives Jane and Doe. A caller without a space would
    // have the whole name used for both parts.
    auto blank = script.caller.find(' ');
    std::string drop =
        dropFileText(script.caller.substr(0, blank), script.caller.substr(blank + 1), 1, 1, 30);
    // After the last key the caller stays on the line: a session that needs no more keys ends
    // on its own, one that does ends at the idle limit.
    game.hangUpWhenDrained = false;
    return game.play(drop, script.keys, scriptTime(script), hangUpAfter);
}

}  // namespace vex::test
