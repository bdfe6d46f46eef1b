// The one way the game waits for its caller: the command prompt and every question, menu
// prompt, offer, pause and yes/no of the commands and the login.
#include "door/commands/question.h"

#include "door/commands/captains.h"
#include "door/commands/login.h"

namespace vex {

// The files are let go before the output is sent, so that a slow line never holds them, and
// taken again whatever became of the answer, so that the command's way out of a lost answer
// still has them. A caller whose ship is not yet known (the new player's dialog) has no state to
// reload.
bool Question::wait(const std::function<bool()>& read) {
    Door& door = door_;
    const bool inPlay = door.caller.ownPlayer != 0 && door.here.ship.sector != 0;
    door.releaseFiles();
    // What the other captains do meanwhile is shown as it comes.
    const NoticesWhileWaiting shown(door, inPlay, lostCode_);
    const bool answered = read();
    door.takeFiles(lostCode_, door.waitNotice);
    if (answered && door.shared && door.caller.ownPlayer != 0) {
        if (!reloadState(door)) door.endSession(exitcode::kSession);
        if (inPlay) killedCheck(door);
    }
    return answered;
}

std::optional<uint8_t> Question::key() {
    std::optional<uint8_t> key;
    wait([&] { return (key = door_.term().readKey()).has_value(); });
    return key;
}

std::optional<std::string> Question::line() {
    std::optional<std::string> line;
    wait([&] { return (line = door_.term().readLine()).has_value(); });
    return line;
}

bool Question::enter() {
    return wait([&] { return door_.term().pressEnter(); });
}

Question& Question::expect(std::function<bool()> holds, std::function<std::string()> changed,
                           Verdict otherwise) {
    expected_.push_back({std::move(holds), std::move(changed), otherwise});
    return *this;
}

Question& Question::figures(std::function<bool()> stillHold, std::function<std::string()> changed) {
    return expect(std::move(stillHold), std::move(changed), Verdict::AskAgain);
}

Question& Question::figures(std::function<bool()> stillHold, std::string changed) {
    return expect(
        std::move(stillHold), [line = std::move(changed)] { return line; }, Verdict::AskAgain);
}

Question& Question::subject(std::function<bool()> stillHolds,
                            std::function<std::string()> changed) {
    return expect(std::move(stillHolds), std::move(changed), Verdict::Void);
}

Question& Question::subject(std::function<bool()> stillHolds, std::string changed) {
    return expect(
        std::move(stillHolds), [line = std::move(changed)] { return line; }, Verdict::Void);
}

Verdict Question::verdict() {
    if (!door_.shared) return Verdict::Holds;
    for (Verdict kind : {Verdict::Void, Verdict::AskAgain}) {
        for (const Expectation& e : expected_) {
            if (e.otherwise != kind || e.holds()) continue;
            door_.colour(12);
            door_.print("\r\n" + e.changed());
            return kind;
        }
    }
    return Verdict::Holds;
}

void killedCheck(Door& door) {
    if (door.here.ship.sector != 0) return;
    door.colour(12);
    door.print("\r\nYOU'VE JUST BEEN KILLED!");
    door.colour(20);
    if (!door.print(std::string("\r\n") + kCantPlayAgain)) door.endSession(exitcode::kSession);
    normalEnd(door);
}

}  // namespace vex
