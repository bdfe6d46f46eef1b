// The rules that keep one address, or a crowd of them, from taking over the login: how many
// new accounts a day, how long a caller waits after wrong passwords, and how many callers may
// be at the login questions at once.
#include "host/accounts/login_limits.h"

#include <algorithm>

namespace vex::host {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr auto kQuietPeriod = std::chrono::minutes(15);
constexpr int kLongestDelay = 60;

}  // namespace

std::optional<std::string> registrationProblem(const std::vector<Account>& accounts,
                                               const std::string& address, std::int64_t now,
                                               const RegistrationLimits& limits) {
    if (!limits.open) return "This host takes no new accounts.";
    int fromAddress = 0, recent = 0;
    for (const Account& a : accounts) {
        if (a.created <= now - kDay || a.created > now) continue;
        ++recent;
        if (a.address == address) ++fromAddress;
    }
    if (fromAddress >= limits.perAddress)
        return "No more new accounts can be made from your address today.";
    if (recent >= limits.perDay) return "No more new accounts can be made today.";
    return std::nullopt;
}

std::chrono::seconds GuessLimiter::delayAfter(int failures) {
    if (failures <= 0) return std::chrono::seconds(0);
    int shift = std::min(failures - 1, 6);
    return std::chrono::seconds(std::min(1 << shift, kLongestDelay));
}

std::chrono::seconds GuessLimiter::failed(const std::string& address, Clock::time_point now) {
    forget(now);
    Record& r = byAddress_[address];
    ++r.failures;
    r.last = now;
    return delayAfter(r.failures);
}

void GuessLimiter::forget(Clock::time_point now) {
    std::erase_if(byAddress_,
                  [now](const auto& entry) { return now - entry.second.last > kQuietPeriod; });
}

}  // namespace vex::host
