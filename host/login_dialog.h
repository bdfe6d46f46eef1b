// The host's questions before the game: first name, last name and colour, with the host
// echoing and editing the caller's typing.
#pragma once

#include <string>
#include <string_view>

#include "host/caller_details.h"

namespace vex::host {

class LoginDialog {
  public:
    // The greeting and the first question.
    std::string start();
    // Takes the caller's decoded keys; gives back what the caller is to see (echo, messages,
    // the next question). Keys after the last answer are left unread in rest().
    std::string feed(std::string_view keys);

    bool done() const { return stage_ == Stage::Done; }
    // The caller gave unusable names too often.
    bool refused() const { return stage_ == Stage::Refused; }
    const CallerDetails& details() const { return details_; }
    // Keys typed after the dialog ended, for the game.
    std::string& rest() { return rest_; }

  private:
    enum class Stage { FirstName, LastName, Colour, Done, Refused };
    std::string lineEnded();
    std::string question() const;

    Stage stage_ = Stage::FirstName;
    std::string line_;
    bool afterCr_ = false;
    int badNames_ = 0;
    CallerDetails details_;
    std::string rest_;
};

}  // namespace vex::host
