// Callers who take their time, as real ones do: at every question of a command they think 1 to 5
// seconds, at the command prompt half a second to 2, and then answer.
#include "bench/thinking_players.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace vex::bench {
namespace {

// The screen after `from` with the colour sequences at its end taken off.
std::string tailOf(const std::string& out, std::size_t from) {
    std::string t = out.substr(from);
    for (;;) {
        const std::size_t esc = t.rfind('\x1b');
        if (esc == std::string::npos || t.back() != 'm' ||
            t.find_first_not_of("0123456789;[", esc + 1) != t.size() - 1)
            return t;
        t.erase(esc);
    }
}

// The door waits for its caller once its screen ends in a question: "? " or ": ".
bool waiting(const std::string& tail) {
    return tail.ends_with("? ") || tail.ends_with(": ");
}

enum class Outcome { Waiting, Ended, Stalled };

// Reads until the door waits again, giving the screen since `from`; or until it ends (a ship
// destroyed ends the session) or stalls.
Outcome nextQuestion(test::ChildProcess& p, std::size_t from, std::string& screen) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (p.output().size() > from) {
            screen = tailOf(p.output(), from);
            if (waiting(screen)) return Outcome::Waiting;
        }
        if (const std::optional<int> code = p.wait(0))
            return *code == 0 ? Outcome::Ended : Outcome::Stalled;
        if (Clock::now() > deadline) return Outcome::Stalled;
        p.readSome(50);
    }
}

class Player {
  public:
    Player(BenchNode& node, unsigned seed) : door_(*node.door), random_(seed) {}

    // Plays until the time is up and then back to the command prompt, or until the session ends
    // (the ship destroyed); false when the door stalled or failed.
    bool play(Clock::time_point until) {
        std::string screen = kPrompt;
        for (int after = 0; after < 20;) {
            const bool atPrompt = screen.ends_with(kPrompt);
            if (Clock::now() >= until) {
                if (atPrompt) return true;
                ++after;
            } else {
                pause(atPrompt ? 500 : 1000, atPrompt ? 2000 : 5000);
            }
            const std::string keys = answer(screen, Clock::now() < until);
            const std::size_t from = door_.output().size();
            const auto sent = Clock::now();
            door_.send(keys);
            const Outcome next = nextQuestion(door_, from, screen);
            if (next == Outcome::Ended) ended_ = true;
            if (next != Outcome::Waiting) return next == Outcome::Ended;
            (atPrompt ? atPrompt_ : atQuestion_).push_back(Ms(Clock::now() - sent).count());
        }
        return false;
    }
    std::vector<double> atPrompt_, atQuestion_;
    int unplaced_ = 0;
    bool ended_ = false;

  private:
    void pause(int fromMs, int toMs) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(fromMs, toMs)(random_)));
    }
    bool chance(int percent) { return static_cast<int>(random_() % 100) < percent; }

    // A command at the prompt: mostly moves, then port visits, landings, the computer, the
    // sheet, the purchase of a sector and attacks.
    std::string command() {
        const int r = static_cast<int>(random_() % 100);
        if (r < 35) return "M";
        if (r < 50) return "P";
        if (r < 60) return "L";
        if (r < 70) return "C";
        if (r < 80) return "I";
        if (r < 90) return "$";
        return "A";
    }
    // One of the warps of the last sector shown.
    std::string warp() {
        const std::string& out = door_.output();
        const std::size_t at = out.rfind("Warps: ");
        if (at == std::string::npos || at + 18 > out.size()) return "0\r";
        std::string w = out.substr(at + 7 + 4 * (random_() % 3), 3);
        w.erase(0, w.find_first_not_of(' '));
        return w + "\r";
    }
    std::string answer(const std::string& screen, bool playOn) {
        auto is = [&screen](const char* end) { return screen.ends_with(end); };
        if (is(kPrompt.c_str())) {
            computerKeys_ = 0;
            return command();
        }
        if (is("Move to what sector? ")) return warp();
        if (is("Do you accept? ")) return playOn && chance(50) ? "Y" : "N";
        if (is("X to exit: ")) return "X";
        if (is("Press [ENTER] to continue: ")) return "\r";
        if (is("Computer command? (?=Help): ")) {
            const char* keys[] = {"D", "F", "P"};
            return computerKeys_++ == 0 && playOn ? keys[random_() % 3] : "Q";
        }
        if (is("Planet command? (?=Help): ") || is("Port command? (?=Help): ")) return "L";
        if (is("how many? ") || is("how many here? ")) return "0\r";
        if (is("? ")) return "N";
        ++unplaced_;
        return "\r";
    }

    test::ChildProcess& door_;
    std::mt19937 random_;
    int computerKeys_ = 0;
};

}  // namespace

ThinkingFigures playThinking(int nodes, std::chrono::seconds length, unsigned seed, bool journal) {
    ThinkingFigures f;
    BenchGame game;
    if (!game.made()) return f;
    std::vector<std::unique_ptr<BenchNode>> all;
    for (int n = 0; n < nodes; ++n) {
        all.push_back(std::make_unique<BenchNode>(game.dir(), n, journal));
        if (!all.back()->logIn(n)) return f;
    }
    std::vector<std::unique_ptr<Player>> players;
    for (int n = 0; n < nodes; ++n)
        players.push_back(std::make_unique<Player>(*all[n], seed + static_cast<unsigned>(n)));
    const auto until = Clock::now() + length;
    std::vector<std::thread> threads;
    std::vector<char> done(players.size(), 0);
    for (std::size_t n = 0; n < players.size(); ++n)
        threads.emplace_back([&, n] { done[n] = players[n]->play(until); });
    for (std::thread& t : threads) t.join();
    f.played = std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
    for (std::size_t n = 0; n < all.size(); ++n) {
        all[n]->leave();
        const ProbeReport r = all[n]->report();
        f.worst.longestWait = std::max(f.worst.longestWait, r.longestWait);
        f.worst.longestHold = std::max(f.worst.longestHold, r.longestHold);
        f.releases += r.releases;
        const Player& p = *players[n];
        f.atPrompt.insert(f.atPrompt.end(), p.atPrompt_.begin(), p.atPrompt_.end());
        f.atQuestion.insert(f.atQuestion.end(), p.atQuestion_.begin(), p.atQuestion_.end());
        f.unplaced += p.unplaced_;
        f.destroyed += p.ended_ ? 1 : 0;
    }
    std::sort(f.atPrompt.begin(), f.atPrompt.end());
    std::sort(f.atQuestion.begin(), f.atQuestion.end());
    return f;
}

}  // namespace vex::bench
