// The rules that keep one address, or a crowd of them, from taking over the login: how many
// new accounts a day, how long a caller waits after wrong passwords, and how many callers may
// be at the login questions at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/accounts/account_store.h"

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

// Wrong passwords per address. Each failure from an address makes its callers wait longer
// before the next answer (1 s, 2 s, 4 s, ... at most a minute); an address without failures
// for a quarter of an hour starts afresh.
class GuessLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    static std::chrono::seconds delayAfter(int failures);

    // Counts a wrong password from address; the wait before its caller hears the answer.
    std::chrono::seconds failed(const std::string& address, Clock::time_point now);
    // Forgets addresses quiet for long enough.
    void forget(Clock::time_point now);

  private:
    struct Record {
        int failures = 0;
        Clock::time_point last;
    };
    std::map<std::string, Record> byAddress_;
};

}  // namespace vex::host
