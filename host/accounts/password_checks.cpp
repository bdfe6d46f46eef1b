// The login's password checks and new hashes, on the password worker under the limits: a check
// waits until its address, and its account, have served their wait (GuessLimiter); only a few
// are on the worker at once, the callers whose addresses have no failures first, so that a
// flood of guesses never starves a real login; and a wrong guess counts whether or not its
// caller is still there to hear the answer. Wrong passwords are logged once per account and
// period, the rest summed up.
#include "host/accounts/password_checks.h"

#include <algorithm>

#include "host/accounts/caller_details.h"
#include "host/accounts/password_hash.h"
#include "host/base/log_summary.h"

namespace vex::host {
namespace {

constexpr auto kLogPeriod = std::chrono::minutes(10);
// Addresses told apart in one summary; past it the count says "at least".
constexpr std::size_t kCountedAddresses = 10000;

bool isCheck(const PasswordChecks::Request& r) {
    return !r.hash.empty();
}

std::string clockTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

}  // namespace

PasswordChecks::~PasswordChecks() {
    for (Waiting& w : waiting_) wipe(w.request.password);
}

std::uint64_t PasswordChecks::request(Request request, Clock::time_point now) {
    std::uint64_t ticket = ++lastTicket_;
    waiting_.push_back({ticket, std::move(request)});
    pump(now);
    return ticket;
}

void PasswordChecks::cancel(std::uint64_t ticket) {
    auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                [ticket](const Waiting& w) { return w.ticket == ticket; });
    if (waiting != waiting_.end()) {
        wipe(waiting->request.password);
        waiting_.erase(waiting);
    } else if (inFlight_.contains(ticket)) {
        cancelled_.insert(ticket);
    }
}

int PasswordChecks::rank(const Request& r) const {
    if (!isCheck(r)) return 1;
    if (limits_.excused(r.address, r.known)) return 0;
    return limits_.failing(r.address) ? 2 : 1;
}

bool PasswordChecks::mayStart(const Request& r, Clock::time_point now) const {
    for (const auto& [ticket, on] : inFlight_) {
        if (on.address == r.address) return false;
        // One check at a time for an account, but from an address the account's wait excuses.
        if (isCheck(r) && isCheck(on) && !limits_.excused(r.address, r.known) &&
            !limits_.excused(on.address, on.known) && sameAccountName(on.account, r.account))
            return false;
    }
    return !isCheck(r) || now >= limits_.checkAt(r.address, r.account, r.known);
}

void PasswordChecks::pump(Clock::time_point now) {
    while (inFlight_.size() < kInFlight) {
        auto best = waiting_.end();
        for (auto w = waiting_.begin(); w != waiting_.end(); ++w)
            if (mayStart(w->request, now) &&
                (best == waiting_.end() || rank(w->request) < rank(best->request)))
                best = w;
        if (best == waiting_.end()) return;
        Request& r = best->request;
        worker_.submit({best->ticket, std::move(r.password), r.hash});
        wipe(r.password);
        inFlight_.emplace(best->ticket, std::move(r));
        waiting_.erase(best);
    }
}

std::vector<PasswordChecks::Answer> PasswordChecks::settle(Clock::time_point now) {
    std::vector<Answer> answers;
    for (PasswordWorker::Answer& done : worker_.take()) {
        auto on = inFlight_.find(done.ticket);
        if (on == inFlight_.end()) continue;
        const Request& r = on->second;
        Answer answer{done.ticket, done.matches, std::move(done.hash), now};
        if (isCheck(r) && !done.matches) {
            limits_.failed(r.address, r.account, now);
            tally(r.account, "wrong password|for " + r.account, r.address, r.peer,
                  "wrong password for " + r.account, now);
            answer.answerAt = limits_.checkAt(r.address, r.account, r.known);
        }
        if (!cancelled_.erase(done.ticket)) answers.push_back(std::move(answer));
        inFlight_.erase(on);
    }
    pump(now);
    return answers;
}

std::optional<PasswordChecks::Clock::time_point> PasswordChecks::due(Clock::time_point now) const {
    std::optional<Clock::time_point> first;
    for (const Waiting& w : waiting_) {
        if (!isCheck(w.request)) continue;
        auto at = limits_.checkAt(w.request.address, w.request.account, w.request.known);
        if (at > now && (!first || at < *first)) first = at;
    }
    return first;
}

PasswordChecks::Clock::time_point PasswordChecks::refuse(const std::string& address,
                                                         const std::string& peer,
                                                         const std::string& why,
                                                         Clock::time_point now) {
    limits_.failed(address, "", now);
    tally("", "login|to a name without an account", address, peer, why, now);
    return limits_.checkAt(address, "", false);
}

void PasswordChecks::tally(const std::string& key, const std::string& words,
                           const std::string& address, const std::string& peer,
                           const std::string& line, Clock::time_point now) {
    auto t = tallies_.find(key);
    if (t != tallies_.end() && now - t->second.start >= kLogPeriod) {
        summarise(t->second);
        tallies_.erase(t);
        t = tallies_.end();
    }
    if (t == tallies_.end()) {
        tallies_.emplace(key, Tally{words, now, std::time(nullptr), 0, {}});
        log_.line(peer, line);
        return;
    }
    ++t->second.unlogged;
    if (t->second.addresses.size() < kCountedAddresses) t->second.addresses.insert(address);
}

void PasswordChecks::summarise(const Tally& t) {
    if (t.unlogged == 0) return;
    std::size_t bar = t.words.find('|');
    std::size_t addresses = t.addresses.size();
    log_.line("", moreOf(t.unlogged, t.words.substr(0, bar)) + " " + t.words.substr(bar + 1) +
                      ", from " + (addresses >= kCountedAddresses ? "at least " : "") +
                      std::to_string(addresses) + (addresses == 1 ? " address" : " addresses") +
                      ", since " + clockTime(t.since));
}

void PasswordChecks::report(Clock::time_point now, bool stopping) {
    for (auto t = tallies_.begin(); t != tallies_.end();) {
        if (!stopping && now - t->second.start < kLogPeriod) {
            ++t;
            continue;
        }
        summarise(t->second);
        t = tallies_.erase(t);
    }
    limits_.forget(now);
}

}  // namespace vex::host
