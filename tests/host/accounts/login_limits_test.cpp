#include "host/accounts/login_limits.h"

#include <gtest/gtest.h>

#include "host/base/log_summary.h"
#include "host/game/game_slots.h"

namespace vex::host {
namespace {

using namespace std::chrono_literals;

TEST(LoginLimits, NewAccountsPerAddressAndPerDay) {
    const std::int64_t now = 1'800'000'000, day = 24 * 3600;
    auto made = [&](std::int64_t ago, const std::string& address) {
        return Account{"X Y", "h", now - ago, address};
    };
    const std::vector<Account> accounts = {
        made(10, "a"),
        made(day - 1, "a"),
        made(day, "a"),  // the last is a day old: gone
        made(5, "b"),
        made(-5, "a"),                    // from the future: not counted
        {"Kept Name", "", now - 3, "a"},  // a removed account's name
    };
    struct Case {
        RegistrationLimits limits;
        std::string address;
        std::optional<std::string> problem;
    };
    const std::string fromAddress = "No more new accounts can be made from your address today.";
    const Case cases[] = {
        {{true, 3, 20}, "a", std::nullopt},
        {{true, 2, 20}, "a", fromAddress},
        {{true, 2, 20}, "c", std::nullopt},
        {{true, 9, 3}, "c", "No more new accounts can be made today."},
        {{true, 9, 4}, "c", std::nullopt},
        {{false, 9, 9}, "c", "This host takes no new accounts."},
        {{true, 0, 9}, "c", fromAddress},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registrationProblem(accounts, c.address, now, c.limits), c.problem)
            << c.address << " " << c.limits.perAddress << " " << c.limits.perDay;
}

TEST(LoginLimits, WrongPasswordsWaitLongerFromTheSameAddress) {
    const int failures[] = {0, 1, 2, 3, 4, 6, 7, 100};
    const int seconds[] = {0, 1, 2, 4, 8, 32, 60, 60};
    for (std::size_t i = 0; i < std::size(failures); ++i)
        EXPECT_EQ(GuessLimiter::delayAfter(failures[i]).count(), seconds[i]) << failures[i];
    GuessLimiter g;
    auto t = GuessLimiter::Clock::time_point{} + 1h;
    g.failed("a", "Ann Smith", t);
    EXPECT_EQ(g.checkAt("a", "Bob Jones", false), t + 1s);
    g.failed("a", "Bob Jones", t + 10s);
    EXPECT_EQ(g.checkAt("a", "Cy Young", false), t + 12s);
    EXPECT_EQ(g.checkAt("b", "Cy Young", false), GuessLimiter::Clock::time_point{});
    EXPECT_TRUE(g.failing("a"));
    EXPECT_FALSE(g.failing("b"));
    // A quarter of an hour without failures starts afresh.
    g.failed("a", "Cy Young", t + 10s + 16min);
    EXPECT_EQ(g.checkAt("a", "Di Lane", false), t + 10s + 16min + 1s);
}

TEST(LoginLimits, AnAccountsWaitHoldsEveryAddressButTheOwnersOwn) {
    GuessLimiter g;
    auto t = GuessLimiter::Clock::time_point{} + 1h;
    // One guess each from four fresh addresses: the account waits 1, 2, 4, 8 s.
    for (int i = 0; i < 4; ++i) g.failed("fresh" + std::to_string(i), "Ann Smith", t);
    struct Case {
        std::string address, account;
        bool known;
        GuessLimiter::Clock::time_point at;
    };
    const Case cases[] = {
        {"new", "ann  SMITH", false, t + 8s},    // the account's wait, whatever the spelling
        {"new", "Ann Smith", true, {}},          // the owner, from where he logged in before
        {"fresh0", "Ann Smith", true, t + 8s},   // ... but not from an address with failures
        {"new", "Bob Jones", false, {}},         // another account is not held
        {"fresh3", "Bob Jones", false, t + 1s},  // but the address is
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.checkAt(c.address, c.account, c.known), c.at) << c.address << " " << c.account;
    EXPECT_TRUE(g.excused("new", true));
    EXPECT_FALSE(g.excused("fresh1", true));
    EXPECT_FALSE(g.excused("new", false));
}

TEST(LogSummary, TheFirstFewOfAPeriodGetALineTheRestACount) {
    LogSummary s(1min, 2);
    auto t = LogSummary::Clock::time_point{} + 1h;
    std::vector<bool> lines;
    for (int i = 0; i < 5; ++i) lines.push_back(s.note("x", t + std::chrono::seconds(i)));
    lines.push_back(s.note("y", t));
    EXPECT_EQ(lines, (std::vector<bool>{true, true, false, false, false, true}));
    EXPECT_TRUE(s.due(t + 59s).empty());
    using Due = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(s.due(t + 1min), (Due{{"x", 3}}));
    EXPECT_TRUE(s.due(t + 2min).empty());
    // A period that ends with a new event is counted all the same.
    for (int i = 0; i < 3; ++i) s.note("z", t);
    EXPECT_TRUE(s.note("z", t + 61s));
    EXPECT_EQ(s.due(t + 62s), (Due{{"z", 1}}));
    // The count's line.
    EXPECT_EQ(moreOf(1, "wrong password"), "1 more wrong password");
    EXPECT_EQ(moreOf(3, "connection"), "3 more connections");
}

TEST(GameSlots, OneNodeAndAFairLine) {
    using Join = GameSlots::Join;
    GameSlots slots(1, 2);
    EXPECT_EQ(slots.claim(1, "Ann Smith"), 1);
    EXPECT_EQ(slots.claim(2, "Bob Jones"), 0);
    EXPECT_EQ(slots.join(2, "Bob Jones"), Join::Joined);
    // One place per account, however its name is typed; its game on a node does not count.
    EXPECT_EQ(slots.join(6, "bob  JONES"), Join::AccountWaits);
    EXPECT_EQ(slots.join(3, "Cy Young"), Join::Joined);
    EXPECT_EQ(slots.join(2, "Bob Jones"), Join::Joined);  // already in line
    EXPECT_EQ(slots.join(4, "Di Lane"), Join::Full);
    EXPECT_EQ(slots.place(6), 0u);
    EXPECT_EQ(slots.place(3), 2u);
    slots.release(1);
    EXPECT_EQ(slots.claim(3, "Cy Young"), 0);  // not first in line
    EXPECT_EQ(slots.claim(2, "Bob Jones"), 1);
    EXPECT_EQ(slots.place(2), 0u);
    EXPECT_EQ(slots.place(3), 1u);
    slots.leave(3);
    slots.release(1);
    EXPECT_EQ(slots.claim(5, "Di Lane"), 1);
}

TEST(GameSlots, SeveralNodesKnowWhoseShipsTheyPlay) {
    GameSlots three(3);
    EXPECT_EQ(three.claim(1, "Ann Smith"), 1);
    EXPECT_EQ(three.claim(2, "Bob Jones"), 2);
    // As the game compares names: case does not count, the whole name does.
    EXPECT_TRUE(three.inPlay("ann  SMITH"));
    EXPECT_FALSE(three.inPlay("Ann Smit"));
    EXPECT_FALSE(three.inPlay("Cy Young"));
    three.release(1);
    EXPECT_FALSE(three.inPlay("Ann Smith"));
    EXPECT_TRUE(three.inPlay("Bob Jones"));
    EXPECT_EQ(three.claim(3, "Cy Young"), 1);
    EXPECT_EQ(three.claim(4, "Di Lane"), 3);
    EXPECT_EQ(three.claim(5, "Ed Wood"), 0);  // all three taken
    three.release(0);                         // no such node
    three.release(4);
    EXPECT_EQ(three.claim(5, "Ed Wood"), 0);
    EXPECT_TRUE(three.inPlay("Di Lane"));
}

}  // namespace
}  // namespace vex::host
