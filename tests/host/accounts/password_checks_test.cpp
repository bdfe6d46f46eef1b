#include "host/accounts/password_checks.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <sstream>

#include "host/accounts/password_hash.h"

namespace vex::host {
namespace {

using namespace std::chrono_literals;
using Clock = PasswordChecks::Clock;

const std::string& rightHash() {
    static const std::string hash = hashPassword("right one");
    return hash;
}

// Password checks on a worker of their own, at a clock the test sets.
struct Checks {
    std::ostringstream logText;
    HostLog log{logText};
    PasswordWorker worker;
    GuessLimiter limits;
    PasswordChecks checks{worker, limits, log};
    Clock::time_point now = Clock::time_point{} + 1h;

    std::uint64_t guess(const std::string& address, const std::string& password, bool known = false,
                        const std::string& account = "Ann Smith") {
        return checks.request({address, address + ":1", account, known, password, rightHash()},
                              now);
    }
    // The answers given back once there are atLeast, or the limit has passed.
    std::vector<PasswordChecks::Answer> answers(std::size_t atLeast = 1,
                                                std::chrono::milliseconds limit = 20s) {
        std::vector<PasswordChecks::Answer> all;
        for (auto end = Clock::now() + limit; all.size() < atLeast && Clock::now() < end;) {
            pollfd p{checks.fd(), POLLIN, 0};
            poll(&p, 1, 100);
            for (auto& a : checks.settle(now)) all.push_back(std::move(a));
        }
        return all;
    }
    // Whether the worker has anything to answer within a while.
    bool idle() {
        pollfd p{checks.fd(), POLLIN, 0};
        return poll(&p, 1, 1000) == 0;
    }
};

TEST(PasswordChecks, AWrongGuessHoldsTheNextCheckFromItsAddressHoweverItsCallerLeaves) {
    Checks c;
    auto first = c.guess("a", "guess one");
    auto answered = c.answers();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].ticket, first);
    EXPECT_FALSE(answered[0].matches);
    EXPECT_EQ(answered[0].answerAt, c.now + 1s);
    // A guess whose caller hangs up once it is on the worker counts all the same.
    auto second = c.guess("a", "guess two");
    EXPECT_TRUE(c.idle());  // held: the address's wait is not over
    c.now += 1s;
    c.checks.pump(c.now);
    c.checks.cancel(second);
    EXPECT_TRUE(c.answers(1, 1s).empty());
    // A guess dropped while it waits is never checked, and costs nothing.
    c.checks.cancel(c.guess("a", "guess three"));
    // The right password from the address now waits 2 s; from the owner's own it goes at once.
    auto owner = c.guess("a", "right one");
    auto elsewhere = c.guess("b", "right one", true);
    answered = c.answers();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].ticket, elsewhere);
    EXPECT_TRUE(answered[0].matches);
    c.now += 2s;
    c.checks.pump(c.now);
    answered = c.answers();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].ticket, owner);
    EXPECT_TRUE(answered[0].matches);
    EXPECT_TRUE(c.idle());
}

TEST(PasswordChecks, ACrowdOfAddressesIsHeldByTheAccountsWaitButNotItsOwner) {
    Checks c;
    // Four fresh addresses, one guess each, each as soon as it may go.
    for (int i = 0; i < 4; ++i) {
        c.guess("fresh" + std::to_string(i), "guess");
        ASSERT_EQ(c.answers().size(), 1u) << i;
        c.now += GuessLimiter::delayAfter(i + 1);
    }
    // The fifth waits out the account's wait (8 s from the fourth): not a second sooner.
    c.now -= 1s;
    auto fifth = c.guess("fresh4", "guess");
    EXPECT_TRUE(c.idle());
    // The owner, from an address he has logged in from, goes at once.
    auto owner = c.guess("home", "right one", true);
    auto answered = c.answers();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].ticket, owner);
    EXPECT_TRUE(answered[0].matches);
    c.now += 1s;
    c.checks.pump(c.now);
    answered = c.answers();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].ticket, fifth);
    // The first wrong password is logged, the others summed up, with their addresses.
    c.checks.report(c.now, true);
    const std::string log = c.logText.str();
    EXPECT_NE(log.find(" fresh0:1 wrong password for Ann Smith\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("fresh1:1"), std::string::npos) << log;
    EXPECT_NE(log.find(" 4 more wrong passwords for Ann Smith, from 4 addresses, since "),
              std::string::npos)
        << log;
}

TEST(PasswordChecks, TheWorkerTakesAFewAtATimeAndCallersWithoutFailuresFirst) {
    Checks c;
    // Four addresses that have guessed wrong (each for an account of its own), then a check
    // from each of them and one from a clean address.
    const std::string failing[] = {"w", "x", "y", "z"};
    for (const std::string& address : failing) c.guess(address, "guess", false, address);
    ASSERT_EQ(c.answers(4).size(), 4u);
    c.now += 1s;
    std::vector<std::uint64_t> tickets;
    for (const std::string& address : failing)
        tickets.push_back(c.guess(address, "guess", false, "Other " + address));
    auto clean = c.guess("clean", "right one");
    // Two were on the worker before the clean caller asked; his goes next.
    std::vector<std::uint64_t> order;
    for (const auto& a : c.answers(5)) order.push_back(a.ticket);
    EXPECT_EQ(order,
              (std::vector<std::uint64_t>{tickets[0], tickets[1], clean, tickets[2], tickets[3]}));
}

}  // namespace
}  // namespace vex::host
