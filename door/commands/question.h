// The one way the game waits for its caller: the command prompt and every question, menu
// prompt, offer, pause and yes/no of the commands and the login.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/session/door.h"

namespace vex {

// What becomes of a command once the answer is in.
enum class Verdict {
    Holds,     // everything it showed or decided on still holds: it goes on as it would have
    AskAgain,  // the figures it showed have changed: it asks again with the new ones
    Void,      // what it asked about is gone: it ends (at the prompt or the loop top)
};

// A question to the caller. In the shared game the files are let go while the caller thinks, so
// the other nodes play on; once the answer is in they are taken again, the caller's state is
// reloaded (Door::here) and a ship destroyed meanwhile ends the session. What the command showed
// or decided on before asking is registered with `figures` or `subject` (before or after the
// answer, as long as it is before `verdict`), and `verdict` finds each again in the files before
// the command acts on the answer: a command decides on the values it read, asks, and applies
// only what still holds. Outside the shared game nobody else writes meanwhile: nothing is let go
// and everything holds.
//
// Whatever is to happen while a caller thinks (notices of what other captains do, say) belongs in
// `wait`, the one place where a caller is waited for, with the files let go.
class Question {
  public:
    // `lostCode` ends the session when the caller is found gone while waiting for the files after
    // the answer (the code the command ends with when the answer is lost).
    explicit Question(Door& door, int lostCode = exitcode::kSession)
        : door_(door), lostCode_(lostCode) {}

    // The answer: a key (upper-cased and echoed), a line of at most 35 characters, or Enter at
    // "Press [ENTER] to continue: "; nothing (false) when the caller is gone.
    std::optional<uint8_t> key();
    std::optional<std::string> line();
    bool enter();

    // Figures the question showed, found again by `stillHold`: when they have changed, the
    // caller is told `changed` (a line, or what makes it from the files as they are now) and the
    // command asks again with the new ones.
    Question& figures(std::function<bool()> stillHold, std::function<std::string()> changed);
    Question& figures(std::function<bool()> stillHold, std::string changed);
    // What the question is about (the target, the sector, the planet): when it is gone, the
    // caller is told `changed` and the command ends.
    Question& subject(std::function<bool()> stillHolds, std::function<std::string()> changed);
    Question& subject(std::function<bool()> stillHolds, std::string changed);
    // Once the answer is in, before the command acts on it: Holds, or what to do instead, told
    // to the caller in one line (a lost subject before changed figures).
    Verdict verdict();

  private:
    struct Expectation {
        std::function<bool()> holds;
        std::function<std::string()> changed;
        Verdict otherwise;
    };
    bool wait(const std::function<bool()>& read);
    Question& expect(std::function<bool()> holds, std::function<std::string()> changed,
                     Verdict otherwise);

    Door& door_;
    int lostCode_;
    std::vector<Expectation> expected_;
};

// A ship destroyed since the caller's state was last loaded ends the session: "YOU'VE JUST BEEN
// KILLED!" and the orderly end.
void killedCheck(Door& door);

}  // namespace vex
