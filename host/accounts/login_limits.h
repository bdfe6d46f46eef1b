// The rules that keep one address, or a crowd of them, from taking over the login: how many
// new accounts a day, and how long the next password check waits after wrong ones, per address
// and per account.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/accounts/account.h"

namespace vex::host {

struct RegistrationLimits {
    bool open = true;    // --no-register closes it
    int perAddress = 3;  // new accounts from one address in 24 hours
    int perDay = 20;     // new accounts from everywhere in 24 hours
};

// Why no new account may be made now from address, in words for the caller; nullopt when one
// may. now is seconds since the epoch; accounts count for 24 hours after they were made.
std::optional<std::string> registrationProblem(const std::vector<Account>& accounts,
                                               const std::string& address, std::int64_t now,
                                               const RegistrationLimits& limits);

// Wrong passwords per address and per account. Each failure makes the next check of a password
// from that address, and for that account, wait longer (1 s, 2 s, 4 s, ... at most a minute);
// the wait holds however the caller's connection ends, since it is kept here and not on it. An
// address or account without failures for a quarter of an hour starts afresh.
//
// The account's wait holds checks from every address but one that is excused: an address
// without failures from which the account has logged in before. So a crowd of fresh addresses
// cannot outrun the account's wait, and it cannot keep the owner out either where he plays.
class GuessLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    static std::chrono::seconds delayAfter(int failures);

    // Whether address has had wrong passwords lately.
    bool failing(const std::string& address) const;
    // Whether a check from address skips the account's wait (known: the account has logged in
    // from address before).
    bool excused(const std::string& address, bool known) const;
    // When a check of a password for account from address may begin at the earliest.
    Clock::time_point checkAt(const std::string& address, const std::string& account,
                              bool known) const;
    // Counts a wrong password for account from address (account empty: a name without one).
    void failed(const std::string& address, const std::string& account, Clock::time_point now);
    // Forgets addresses and accounts quiet for long enough.
    void forget(Clock::time_point now);

  private:
    struct Record {
        int failures = 0;
        Clock::time_point last;   // the latest failure
        Clock::time_point until;  // no check before
    };
    static void count(Record& r, Clock::time_point now);
    std::map<std::string, Record> byAddress_;
    std::map<std::string, Record> byAccount_;  // by the name's canonical form in capitals
};

}  // namespace vex::host
