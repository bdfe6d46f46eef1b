// The signals that end a program from outside, held back while it does what must not be cut short.
#pragma once

namespace vex {

// Hang-up, interrupt, quit, termination and a console pipe closed by its reader (SIGPIPE: a write
// then fails instead) are held back for the object's life. One that came meanwhile takes its
// usual effect, ending the program, when the object goes.
class HeldSignals {
  public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

    // Whether one of them has come and is waiting.
    bool pending() const;
};

}  // namespace vex
