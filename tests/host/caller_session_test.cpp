// Callers' sessions in-process on stand-in links: the login as the caller sees it, the limits
// on guesses, the password and key choices, and the waiting line.
#include "host/caller_session.h"

#include <gtest/gtest.h>

#include "host/accounts/public_key.h"
#include "tests/host/session_rig.h"

namespace vex::host::test {
namespace {

const std::string kGreeting =
    "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\n";
// What a host without an SSH port offers; with one, the first line offers adding a key as well.
const std::string kChoices = "To change your password, press P.\r\nDo you want colour (Y/N)? ";

// Types the name and password at the first question, and waits for the choices.
bool logIn(SessionRig& rig, const std::shared_ptr<Line>& line, const std::string& name,
           const std::string& password) {
    if (!rig.shows(line, "What is your first name? ")) return false;
    // Only the first blank splits the name: "Mary Ann Smith" is typed as "Mary" and "Ann Smith".
    // The name must have one: without it find gives npos, npos + 1 wraps to 0, and the whole name
    // would be typed at both questions.
    std::size_t blank = name.find(' ');
    // Taken before any key is typed, so the waits below look only at what this login adds to the
    // screen.
    std::size_t from = line->screen.size();
    line->keys += name.substr(0, blank) + "\r\n" + name.substr(blank + 1) + "\r\n";
    if (!rig.shows(line, "Password: ", from)) return false;
    line->keys += password + "\r\n";
    // Waits for the end of the choices only, so it serves hosts with and without the SSH key
    // choice.
    return rig.shows(line, "Do you want colour (Y/N)? ", from);
}

// The blanks typed, and where the caller divides his name between the two questions, must not
// matter. He types "Mary  Ann " and "  Smith", yet the game gets "Mary" and "Ann Smith", divided
// at the first blank of the account's name.
TEST(CallerSession, TheGameKnowsTheCallerByTheAccountHoweverItsBlanksWereTyped) {
    SessionRig rig;
    rig.addAccount("Mary Ann Smith", "right one");
    auto line = rig.connect("10.0.0.1");
    ASSERT_TRUE(rig.shows(line, "What is your first name? "));
    line->keys = "Mary  Ann \r\n  Smith\r\n";
    // The account is found, not a new one offered; the password is asked for it.
    ASSERT_TRUE(rig.shows(line, "Password: "));
    line->keys = "right one\r\n";
    ASSERT_TRUE(rig.shows(line, "(Y/N)? "));
    line->keys = "n";
    ASSERT_TRUE(rig.shows(line, "Ann Smith"));
    const std::string login = kGreeting +
                              "What is your first name? Mary  Ann \r\nWhat is your last name?   "
                              "Smith\r\nPassword: \r\n" +
                              kChoices + "N\r\n";
    // The whole login is compared from the first byte: the blanks are echoed as typed, the
    // password leaves no trace, and the "n" comes back as "N".
    EXPECT_EQ(line->screen.substr(0, login.size()), login);
    // The drop file the door shows: the game joins these with one blank, as the account's name.
    const std::string door = line->screen.substr(login.size());
    // The line ends on both sides make this match a whole line, so "Mary Ann" as the first name
    // would fail.
    EXPECT_NE(door.find("\nMary\r"), std::string::npos) << door;
    EXPECT_NE(door.find("\nAnn Smith\r"), std::string::npos) << door;
    EXPECT_NE(rig.log().find("logged in as Mary Ann Smith\n"), std::string::npos) << rig.log();
}

TEST(CallerSession, AGuessWhoseCallerHangsUpStillHoldsTheNextFromItsAddress) {
    SessionRig rig([](HostOptions& o) { o.contact = "Mail sysop@example.org."; });
    // The address listed with the account is the owner's own: a right password from there is not
    // held up by the guesses made elsewhere.
    rig.addAccount("Ann Smith", "right one", {"10.0.0.3"});
    auto guesser = rig.connect("10.0.0.2");
    ASSERT_TRUE(rig.shows(guesser, "first name? "));
    guesser->keys = "Ann\r\nSmith\r\nguess one\r\n";
    ASSERT_TRUE(rig.shows(guesser, "Wrong password.\r\nMail sysop@example.org.\r\nPassword: "));
    guesser->keys = "guess two\r\n";
    // The condition holds from the start, so this does not wait for the answer to the second
    // guess.
    rig.runUntil([] { return true; });
    guesser->hungUp = true;  // gone before the answer
    // The guesser's session must be gone before the next caller connects. What holds that caller
    // back is then the count kept for the address, not anything in the old session.
    ASSERT_TRUE(rig.runUntil([&] { return rig.sessions.empty(); }));
    // The next caller from the address, with the right password, waits out the address's
    // wait (2 s after two failures) before it is checked; the owner from his own does not.
    auto next = rig.connect("10.0.0.2"), other = rig.connect("10.0.0.3");
    auto start = SteadyClock::now();
    // Both type their passwords before either answer is awaited, so the two checks are pending
    // together and one start time serves for both.
    for (const auto& line : {next, other}) {
        ASSERT_TRUE(rig.shows(line, "first name? "));
        line->keys = "Ann\r\nSmith\r\nright one\r\n";
    }
    ASSERT_TRUE(rig.shows(other, kChoices));
    // The limit of 1.5 s lies between the two outcomes. The owner is answered at once, and the
    // other caller after what is left of the 2 s. The wait began before start was taken: had 0.3 s
    // gone by then, 1.7 s would remain, still above the limit.
    EXPECT_LT(SteadyClock::now() - start, 1500ms);
    ASSERT_TRUE(rig.shows(next, kChoices));
    EXPECT_GE(SteadyClock::now() - start, 1500ms);
    // Neither line was lost: the first wrong password logged, the second counted.
    rig.checks.report(rig.now(), true);
    // Only the first wrong password gets a line with the caller's address and port. The second
    // shows up in the summary, which report is asked for here rather than waited for.
    EXPECT_NE(rig.log().find("10.0.0.2:4000 wrong password for Ann Smith\n"), std::string::npos);
    EXPECT_NE(rig.log().find("1 more wrong password for Ann Smith, from 1 address, since "),
              std::string::npos)
        << rig.log();
}

TEST(CallerSession, APlayerChangesHisPasswordAfterTheOldOne) {
    SessionRig rig;
    rig.addAccount("Ann Smith", "right one");
    // A copy of the hash, to compare with after the accounts have been refreshed.
    const std::string before = rig.accounts.find("Ann Smith")->hash;
    auto line = rig.connect("10.0.0.4");
    ASSERT_TRUE(logIn(rig, line, "Ann Smith", "right one"));
    // A wrong old password changes nothing, and is a wrong guess like any other.
    std::size_t from = line->screen.size();
    // The choice is a single key without Enter, so "p" picks the change and "not it" is the old
    // password. Either case will do, and the echo is "P".
    line->keys = "pnot it\r\n";
    ASSERT_TRUE(rig.shows(line, "Wrong password.\r\n" + kChoices, from));
    // After a wrong old password the player is back at the choices, without having been asked for
    // a new one.
    EXPECT_EQ(line->screen.substr(from), "P\r\nOld password: \r\nWrong password.\r\n" + kChoices);
    std::string error;
    ASSERT_TRUE(rig.accounts.refresh(error));
    EXPECT_EQ(rig.accounts.find("Ann Smith")->hash, before);
    // The failure counts against the address even though the caller is already logged in.
    EXPECT_TRUE(rig.limits.failing("10.0.0.4"));
    from = line->screen.size();
    // The choice and the answers to all three questions are sent in one go; the old password comes
    // first, then the new one twice.
    line->keys = "Pright one\r\nnew secret\r\nnew secret\r\n";
    ASSERT_TRUE(rig.shows(line, "changed.\r\n" + kChoices, from));
    EXPECT_EQ(line->screen.substr(from),
              "P\r\nOld password: \r\nNew password: \r\nType it again: \r\nYour password has been "
              "changed.\r\n" +
                  kChoices);
    ASSERT_TRUE(rig.accounts.refresh(error));
    // The stored text is a hash, so the new password is checked against it instead of being
    // compared with an expected string.
    EXPECT_TRUE(passwordMatches(rig.accounts.find("Ann Smith")->hash, "new secret"));
    EXPECT_NE(rig.log().find("new password for Ann Smith"), std::string::npos);
    // The colour question is still open after the change, and answering it starts the game as
    // usual.
    line->keys = "y";
    EXPECT_TRUE(rig.shows(line, "\nAnn\r", from));
}

TEST(CallerSession, APlayerAddsHisSshKeyWhereTheHostTakesThem) {
    // Setting the SSH port is what brings the K choice into the prompt; the rig's other options
    // are left alone.
    SessionRig rig([](HostOptions& o) { o.sshPort = "2222"; });
    rig.addAccount("Ann Smith", "right one");
    auto line = rig.connect("10.0.0.5");
    ASSERT_TRUE(logIn(rig, line, "Ann Smith", "right one"));
    const std::string choices =
        "To change your password, press P; to add an SSH key, press K.\r\nDo you want colour "
        "(Y/N)? ";
    ssh_key made = nullptr;
    ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &made), SSH_OK);
    const std::string key = publicKeyText(made);
    ssh_key_free(made);
    std::size_t from = line->screen.size();
    // As with P, the K takes no Enter, and the rest of the line is the key. A line that is no key
    // gets the reason, then the choices again.
    line->keys = "Kssh-ed25519 nonsense\r\n";
    ASSERT_TRUE(rig.shows(line, ".pub file.\r\n" + choices, from));
    from = line->screen.size();
    line->keys = "k" + key + " ann@laptop\r\n";
    ASSERT_TRUE(rig.shows(line, "your account.\r\n" + choices, from));
    std::string error;
    ASSERT_TRUE(rig.accounts.refresh(error));
    // Exactly one key, without the "ann@laptop" that was typed after it; the nonsense line has
    // added nothing.
    EXPECT_EQ(rig.accounts.find("Ann Smith")->keys, std::vector<std::string>{key});
    from = line->screen.size();
    // Typed without the comment this time. It still counts as the same key, since the comment was
    // not kept with the first one.
    line->keys = "K" + key + "\r\n";
    EXPECT_TRUE(rig.shows(line, "Your account has this key already.\r\n" + choices, from));
}

// Room for four callers leaves places free, so the second login can be refused only because the
// account's ship is in play, not because the game is full.
TEST(CallerSession, ASecondLoginToAShipInPlayIsTurnedAwayBeforeTheColourQuestion) {
    SessionRig rig([](HostOptions& o) {
        o.shared = true;
        o.callers = 4;
    });
    rig.addAccount("Ann Smith", "right one");
    auto first = rig.connect("10.0.0.6");
    ASSERT_TRUE(logIn(rig, first, "Ann Smith", "right one"));
    first->keys = "n";
    ASSERT_TRUE(rig.shows(first, "\nAnn\r"));
    auto second = rig.connect("10.0.0.7");
    ASSERT_TRUE(rig.shows(second, "first name? "));
    // The name in small letters still leads to the same account, and so to the same ship.
    second->keys = "ann\r\nsmith\r\nright one\r\n";
    ASSERT_TRUE(rig.runUntil([&] { return second->finished; }));
    // Everything after the password is compared, so the choices and the colour question cannot
    // have been shown in between.
    EXPECT_EQ(second->screen.substr(second->screen.find("Password: ")),
              "Password: \r\n\r\nYour ship is in play on another node right now. Please try "
              "again in a few minutes.\r\n");
    EXPECT_NE(rig.log().find("closed: the caller's ship is in play on another node"),
              std::string::npos)
        << rig.log();
    // The refusal must not disturb the caller who is playing.
    EXPECT_FALSE(first->finished);
}

// The game is not shared here, so Ann plays and the others wait. The line holds eight: Bob and the
// seven after him. The tenth name finds it full.
TEST(CallerSession, OnePlaceInLinePerAccountAndAPlaceThatLapsesUnlessEnterComes) {
    SessionRig rig;
    const std::string names[] = {"Ann Smith", "Bob Jones", "Cy Young", "Di Lane", "Ed Wood",
                                 "Fay Ray",   "Gus Grom",  "Hal Lum",  "Ida Ott", "Jo Lee"};
    for (const std::string& name : names) rig.addAccount(name, "right one");
    auto player = rig.connect("10.0.1.1");
    ASSERT_TRUE(logIn(rig, player, "Ann Smith", "right one"));
    player->keys = "n";
    ASSERT_TRUE(rig.shows(player, "\nAnn\r"));
    auto bob = rig.connect("10.0.1.2");
    ASSERT_TRUE(logIn(rig, bob, "Bob Jones", "right one"));
    std::size_t from = bob->screen.size();
    bob->keys = "n";
    ASSERT_TRUE(rig.shows(bob, "line.\r\n", from));
    EXPECT_EQ(bob->screen.substr(from),
              "N\r\n\r\nAnother caller is playing right now. You are next. The game starts when "
              "it is\r\nyour turn; press Q to leave the line.\r\n");
    // Bob's account on another connection has no second place.
    auto again = rig.connect("10.0.1.3");
    // Bob may log in a second time; it is the second place that is refused, once he has answered
    // the colour question.
    ASSERT_TRUE(logIn(rig, again, "Bob Jones", "right one"));
    from = again->screen.size();
    again->keys = "n";
    ASSERT_TRUE(rig.runUntil([&] { return again->finished; }));
    EXPECT_EQ(again->screen.substr(from),
              "N\r\n\r\nAnother caller is playing right now, and your account waits in line on "
              "another connection.\r\nThe game starts there when it is your turn.\r\n");
    // Seven more fill the line; the next is told so in one sentence.
    for (std::size_t i = 2; i < std::size(names); ++i) {
        auto line = rig.connect("10.0.2." + std::to_string(i));
        ASSERT_TRUE(logIn(rig, line, names[i], "right one"));
        from = line->screen.size();
        line->keys = "n";
        // True for i = 2 to 8, the callers who take places 2 to 8 behind Bob. For i = 9, Jo Lee, i
        // + 1 equals the ten names, so the code below expects the refusal.
        if (i + 1 < std::size(names)) {
            ASSERT_TRUE(rig.shows(line, "in line.", from)) << names[i];
            continue;
        }
        ASSERT_TRUE(rig.runUntil([&] { return line->finished; }));
        EXPECT_EQ(line->screen.substr(from),
                  "N\r\n\r\nAnother caller is playing right now, and the line of callers waiting "
                  "is full.\r\nPlease try again in a few minutes.\r\n");
    }
    // Bob's place lasts while he presses Enter when told; without it, it goes.
    from = bob->screen.size();
    // Moves the rig's clock on instead of waiting. A place lasts 15 minutes: the notice comes
    // after 14, and the place goes a minute later.
    rig.ahead += 14min;
    const std::string notice =
        "\r\nYour place in line goes in a minute; press Enter to keep it.\r\n";
    ASSERT_TRUE(rig.shows(bob, notice, from));
    bob->keys = "\r";
    ASSERT_TRUE(rig.shows(bob, "You keep your place in line.\r\n", from));
    // Enter started the 15 minutes afresh, so the next notice is again 14 minutes away.
    rig.ahead += 14min;
    // The search starts at the end of the screen as it is now, so the first notice cannot be taken
    // for the second.
    ASSERT_TRUE(rig.shows(bob, notice, bob->screen.size() - 1));
    rig.ahead += 1min;
    ASSERT_TRUE(rig.runUntil([&] { return bob->finished; }));
    // Still measured from before the first notice, so this is all Bob was shown: two notices, one
    // place kept, and the end.
    EXPECT_EQ(bob->screen.substr(from),
              notice + "You keep your place in line.\r\n" + notice +
                  "\r\nYour place in line has gone, since Enter did not come. Please try again "
                  "later.\r\n");
    EXPECT_NE(rig.log().find("closed: the place in line ran out"), std::string::npos);
}

// Both callers, from one address with a limit of one, get as far as repeating the password while
// no account exists yet. A limit looked at only before that point would let both through, so it
// has to hold at the moment of adding.
TEST(CallerSession, TheLimitsOnNewAccountsHoldWhereTheAccountIsAdded) {
    SessionRig rig([](HostOptions& o) { o.registration.perAddress = 1; });
    std::vector<std::shared_ptr<Line>> lines;
    for (const char* last : {"One", "Two"}) {
        auto line = rig.connect("10.0.3.1");
        ASSERT_TRUE(rig.shows(line, "first name? "));
        line->keys = std::string("Bot\r\n") + last + "\r\nnew secret\r\n";
        ASSERT_TRUE(rig.shows(line, "Type it again: "));
        lines.push_back(line);
    }
    // Both answer at once: one account is made, the other is refused at the limit.
    for (const auto& line : lines) line->keys = "new secret\r\n";
    // Which of the two comes first is left open. Only the refused caller is hung up on, so the
    // finished line tells them apart.
    ASSERT_TRUE(rig.runUntil([&] { return lines[0]->finished || lines[1]->finished; }));
    const auto& refused = lines[0]->finished ? lines[0] : lines[1];
    const auto& made = lines[0]->finished ? lines[1] : lines[0];
    EXPECT_EQ(refused->screen.substr(refused->screen.rfind("Type it again: ")),
              "Type it again: \r\nNo more new accounts can be made from your address "
              "today.\r\nGoodbye.\r\n");
    // The refusal itself depends on the other account having been counted, so that caller's
    // success is expected on his screen by now.
    EXPECT_NE(made->screen.find("Your account has been made.\r\n"), std::string::npos);
    // The refused name must not have been stored either.
    EXPECT_EQ(rig.accounts.accounts().size(), 1u);
}

}  // namespace
}  // namespace vex::host::test
