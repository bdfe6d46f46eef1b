// Callers' sessions in-process, as the host's loop runs them: each on a stand-in link that the
// test types into and reads from, with the real account store, password checks and game slots
// around them, and a clock the test can move on.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/accounts/password_hash.h"
#include "host/caller_session.h"
#include "tests/support/fake_platform.h"

namespace vex::host::test {

using namespace std::chrono_literals;

// What passes on one stand-in link: the keys the test types, the screen the session sends.
struct Line {
    std::string keys;
    std::string screen;
    bool hungUp = false;
    bool finished = false;  // the session has told the caller its last words
};

// The link to one caller, as a transport would make it, without a socket.
class StandInLink : public CallerLink {
  public:
    StandInLink(std::shared_ptr<Line> line, std::string address, std::optional<std::string> account)
        : CallerLink(address, address + ":4000"), line_(std::move(line)), account_(account) {}
    const char* transport() const override { return account_ ? "ssh" : "telnet"; }
    std::optional<std::string> account() const override { return account_; }
    std::string& keys() override {
        if (!line_->finished) keys_ += std::exchange(line_->keys, "");
        return keys_;
    }
    void send(std::string_view bytes) override {
        if (!line_->finished) line_->screen.append(bytes);
    }
    std::size_t unsent() const override { return 0; }
    SteadyClock::time_point lastSent() const override { return SteadyClock::now(); }
    void finish() override { line_->finished = true; }
    bool gone() const override { return line_->hungUp || line_->finished; }
    const std::string& goneReason() const override { return reason_; }

  private:
    std::shared_ptr<Line> line_;
    std::optional<std::string> account_;
    std::string keys_;
    std::string reason_ = "the caller hung up";
};

// A door that shows its drop file, then waits for a line from the caller and ends.
inline constexpr char kDoorScript[] = "#!/bin/sh\nfor last; do :; done\ncat \"$last\"\nread line\n";

class SessionRig {
  public:
    explicit SessionRig(const std::function<void(HostOptions&)>& set = {})
        : options(optionsFor(game, set)), slots(options.shared ? options.callers : 1) {
        std::string error;
        EXPECT_TRUE(nodes.prepare(error)) << error;
        EXPECT_TRUE(accounts.refresh(error)) << error;
        answers.watch(checks.fd(), POLLIN);
        loop.afterRound([this] { afterRound(); });
    }
    ~SessionRig() { sessions.clear(); }

    // Makes the account name with password, logged in to from the addresses given before.
    void addAccount(const std::string& name, const std::string& password,
                    const std::vector<std::string>& from = {}) {
        std::string error;
        Account a{name, hashPassword(password), 1, "-"};
        a.recent = from;
        ASSERT_TRUE(accounts.add(a, true, error)) << error;
    }
    // A caller connecting from address; with account, one whose transport has checked it.
    std::shared_ptr<Line> connect(const std::string& address,
                                  std::optional<std::string> account = std::nullopt) {
        auto line = std::make_shared<Line>();
        std::uint64_t id = ++lastId;
        sessions.emplace(id, std::make_unique<CallerSession>(
                                 context, std::make_unique<StandInLink>(line, address, account), id,
                                 false, now()));
        due.push_back(id);
        return line;
    }
    // Runs the loop until done() holds, for at most limit of real time; whether it holds. Every
    // session is stepped first, for what the test has typed or moved on since.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        for (const auto& [id, session] : sessions) due.push_back(id);
        done_ = done;
        Timer giveUp(loop, [this] { loop.stop(); });
        giveUp.at(SteadyClock::now() + limit);
        loop.run();
        done_ = nullptr;
        return done();
    }
    // Runs the loop until line's screen holds text after position from.
    bool shows(const std::shared_ptr<Line>& line, const std::string& text, std::size_t from = 0,
               std::chrono::milliseconds limit = 20s) {
        return runUntil([&] { return line->screen.find(text, from) != std::string::npos; }, limit);
    }
    // The clock the sessions see, moved on by the test.
    SteadyClock::time_point now() const { return SteadyClock::now() + ahead; }
    std::string log() const { return logText.str(); }

    static HostOptions optionsFor(const vex::test::TempDir& game,
                                  const std::function<void(HostOptions&)>& set) {
        game.write("door", kDoorScript);
        chmod(game.file("door").c_str(), 0755);
        HostOptions o;
        o.gameDirectory = game.path();
        o.door = game.file("door");
        if (set) set(o);
        return o;
    }

  private:
    // What the host does after each round: the sessions something happened to are stepped,
    // and the held password checks' next moment is set.
    void afterRound() {
        while (!due.empty()) {
            std::vector<std::uint64_t> ids = std::exchange(due, {});
            for (std::uint64_t id : ids) {
                auto it = sessions.find(id);
                if (it == sessions.end()) continue;
                it->second->step(now());
                if (it->second->over()) sessions.erase(it);
            }
        }
        farewells.sweep(now());
        if (auto at = checks.due(now())) checksDue.at(*at - ahead);
        if (done_ && done_()) loop.stop();
    }
    void deliver() {
        for (const auto& answer : checks.settle(now()))
            for (auto& [id, session] : sessions)
                if (session->takeAnswer(answer, now())) {
                    due.push_back(id);
                    break;
                }
    }
    std::function<bool()> done_;

  public:
    vex::test::TempDir game;
    HostOptions options;
    GameSlots slots;
    EventLoop loop;
    std::ostringstream logText;
    HostLog hostLog{logText};
    NodeDirectories nodes{game.path()};
    AccountStore accounts{game.path()};
    PasswordWorker worker;
    GuessLimiter limits;
    PasswordChecks checks{worker, limits, hostLog};
    IoWatch answers{loop, [this](short) { deliver(); }};
    Timer checksDue{loop, [this] { checks.pump(now()); }};
    Farewells farewells{loop};
    std::vector<std::uint64_t> due;
    HostContext context{loop,
                        options,
                        hostLog,
                        slots,
                        nodes,
                        accounts,
                        checks,
                        farewells,
                        [this](std::uint64_t id) { due.push_back(id); },
                        [this] {
                            for (std::uint64_t id : slots.line()) due.push_back(id);
                        }};
    std::map<std::uint64_t, std::unique_ptr<CallerSession>> sessions;
    std::uint64_t lastId = 0;
    SteadyClock::duration ahead{};
};

}  // namespace vex::host::test
