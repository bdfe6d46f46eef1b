// The login's password checks and new hashes, on the password worker under the limits: a check
// waits until its address, and its account, have served their wait (GuessLimiter); only a few
// are on the worker at once, the callers whose addresses have no failures first, so that a
// flood of guesses never starves a real login; and a wrong guess counts whether or not its
// caller is still there to hear the answer. Wrong passwords are logged once per account and
// period, the rest summed up.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/accounts/login_limits.h"
#include "host/accounts/password_worker.h"
#include "host/base/host_log.h"

namespace vex::host {

class PasswordChecks {
  public:
    using Clock = std::chrono::steady_clock;
    // Jobs on the worker at once: the one it works on and the next.
    static constexpr std::size_t kInFlight = 2;

    struct Request {
        std::string address;   // the caller's, for the limits
        std::string peer;      // the caller's connection, for the log
        std::string account;   // the account's name as stored; for a new hash, the name
        bool known = false;    // the account has logged in from address before
        std::string password;  // wiped once used
        std::string hash;      // to check against; empty: make a new hash instead
    };
    struct Answer {
        std::uint64_t ticket = 0;
        bool matches = false;  // a check: the password is the account's
        std::string hash;      // a new hash (empty when it could not be made)
        // A wrong password: when the caller may hear so, and ask again.
        Clock::time_point answerAt{};
    };

    PasswordChecks(PasswordWorker& worker, GuessLimiter& limits, HostLog& log)
        : worker_(worker), limits_(limits), log_(log) {}
    ~PasswordChecks();
    PasswordChecks(const PasswordChecks&) = delete;
    PasswordChecks& operator=(const PasswordChecks&) = delete;

    // A check (or a new hash) for a caller, started as soon as the limits let it; its ticket.
    std::uint64_t request(Request request, Clock::time_point now);
    // The caller has gone: a request still waiting is dropped; one on the worker still counts.
    void cancel(std::uint64_t ticket);
    // Starts the waiting requests that may start now.
    void pump(Clock::time_point now);
    // Readable while the worker has answers.
    int fd() const { return worker_.fd(); }
    // Takes the worker's answers, counts the wrong passwords among them, and gives back those
    // whose callers still wait, in the order they came.
    std::vector<Answer> settle(Clock::time_point now);
    // When pump() has a waiting request to start, if one waits for its time after now rather
    // than for the worker; nullopt when none does.
    std::optional<Clock::time_point> due(Clock::time_point now) const;

    // A login refused before any check (a name the transport was given that has no account):
    // counted as a wrong password from the caller's address, logged as why once per period;
    // when the caller may hear the answer.
    Clock::time_point refuse(const std::string& address, const std::string& peer,
                             const std::string& why, Clock::time_point now);
    // Logs the summaries of periods that are over (all of them when the host stops).
    void report(Clock::time_point now, bool stopping = false);
    // Whether every wrong password has been logged or summed up.
    bool reported() const { return tallies_.empty(); }

  private:
    struct Waiting {
        std::uint64_t ticket;
        Request request;
    };
    // The wrong passwords of one kind (for one account) in a period of the log.
    struct Tally {
        std::string words;  // what they were: "wrong passwords for Ann Smith"
        Clock::time_point start;
        std::time_t since = 0;
        int unlogged = 0;
        std::set<std::string> addresses;  // of those not logged
    };
    // The order in which waiting requests take the worker: 0 first.
    int rank(const Request& r) const;
    bool mayStart(const Request& r, Clock::time_point now) const;
    // A wrong password of the kind key: the first of a period gets the line, the rest a count.
    void tally(const std::string& key, const std::string& words, const std::string& address,
               const std::string& peer, const std::string& line, Clock::time_point now);
    void summarise(const Tally& t);

    PasswordWorker& worker_;
    GuessLimiter& limits_;
    HostLog& log_;
    std::uint64_t lastTicket_ = 0;
    std::vector<Waiting> waiting_;               // in the order they came
    std::map<std::uint64_t, Request> inFlight_;  // on the worker (passwords wiped)
    std::set<std::uint64_t> cancelled_;          // on the worker, their callers gone
    std::map<std::string, Tally> tallies_;       // wrong passwords per account, for the log
};

}  // namespace vex::host
