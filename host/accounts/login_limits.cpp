// The rules that keep one address, or a crowd of them, from taking over the login: how many
// new accounts a day, and how long the next password check waits after wrong ones, per address
// and per account.
#include "host/accounts/login_limits.h"

#include <algorithm>

#include "host/accounts/caller_details.h"

namespace vex::host {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr auto kQuietPeriod = std::chrono::minutes(15);
constexpr int kLongestDelay = 60;

// "ann  lee" and "Ann Lee" both give "ANN LEE", so spelling a name differently does not start a
// fresh count.
std::string accountKey(const std::string& name) {
    std::string key = canonicalName(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

}  // namespace

std::optional<std::string> registrationProblem(const std::vector<Account>& accounts,
                                               const std::string& address, std::int64_t now,
                                               const RegistrationLimits& limits) {
    if (!limits.open) return "This host takes no new accounts.";
    int fromAddress = 0, recent = 0;
    for (const Account& a : accounts) {
        // An account made exactly 24 hours ago no longer counts. Reserved names and creation times
        // in the future are passed over.
        if (a.reserved() || a.created <= now - kDay || a.created > now) continue;
        ++recent;
        if (a.address == address) ++fromAddress;
    }
    // With a limit of 3 the third account is still made and the fourth refused. The address is
    // tested first, so its message wins when both limits are reached.
    if (fromAddress >= limits.perAddress)
        return "No more new accounts can be made from your address today.";
    if (recent >= limits.perDay) return "No more new accounts can be made today.";
    return std::nullopt;
}

std::chrono::seconds GuessLimiter::delayAfter(int failures) {
    if (failures <= 0) return std::chrono::seconds(0);
    // The bound keeps the shift within an int however many failures there are. Six failures give
    // 32 seconds; seven give 64, cut to 60.
    int shift = std::min(failures - 1, 6);
    return std::chrono::seconds(std::min(1 << shift, kLongestDelay));
}

// True as long as a record exists, even when its wait has run out; only forget removes records.
bool GuessLimiter::failing(const std::string& address) const {
    return byAddress_.contains(address);
}

bool GuessLimiter::excused(const std::string& address, bool known) const {
    return known && !failing(address);
}

GuessLimiter::Clock::time_point GuessLimiter::checkAt(const std::string& address,
                                                      const std::string& account,
                                                      bool known) const {
    // The clock's epoch stands for no wait. Otherwise the later of the two waits holds, they are
    // not added up.
    Clock::time_point at{};
    if (auto a = byAddress_.find(address); a != byAddress_.end()) at = a->second.until;
    if (excused(address, known)) return at;
    if (auto a = byAccount_.find(accountKey(account)); a != byAccount_.end())
        at = std::max(at, a->second.until);
    return at;
}

void GuessLimiter::count(Record& r, Clock::time_point now) {
    ++r.failures;
    r.last = now;
    // The wait runs from this failure and replaces the earlier one, so the counter has to be
    // raised first.
    r.until = now + delayAfter(r.failures);
}

void GuessLimiter::failed(const std::string& address, const std::string& account,
                          Clock::time_point now) {
    // Stale records go first, so that a failure after a quiet spell counts as the first again and
    // waits 1 second.
    forget(now);
    count(byAddress_[address], now);
    if (!account.empty()) count(byAccount_[accountKey(account)], now);
}

void GuessLimiter::forget(Clock::time_point now) {
    auto quiet = [now](const auto& entry) {
        return now - entry.second.last > kQuietPeriod && now >= entry.second.until;
    };
    std::erase_if(byAddress_, quiet);
    std::erase_if(byAccount_, quiet);
}

}  // namespace vex::host
