// The host's questions before the game: first name, last name and colour, with the host
// echoing and editing the caller's typing.
#include "host/login_dialog.h"

namespace vex::host {
namespace {

// Turns a caller's keys into answers one character at a time, so input may arrive split anywhere.
// feed() edits and echoes the current line, and a line end passes it to lineEnded(), which stores
// the name and moves the stage on. The colour stage takes a single key without a line end. start()
// supplies the first prompt, and later ones come back from feed().
constexpr std::size_t kLineLimit = 35;
constexpr int kNameTries = 3;

}  // namespace

std::string LoginDialog::question() const {
    switch (stage_) {
        case Stage::FirstName:
            return "What is your first name? ";
        case Stage::LastName:
            return "What is your last name? ";
        case Stage::Colour:
            return "Do you want colour (Y/N)? ";
        default:
            return "";
    }
}

std::string LoginDialog::start() {
    return "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\n" + question();
}

std::string LoginDialog::lineEnded() {
    std::string out = "\r\n";
    if (stage_ == Stage::FirstName) {
        details_.firstName = line_;
        stage_ = Stage::LastName;
    } else {
        details_.lastName = line_;
        // Both names are checked together, so a bad first name is reported only after the last
        // name is entered.
        if (auto problem = nameProblem(details_.firstName, details_.lastName)) {
            out += *problem + "\r\n";
            // Bad pairs one and two restart at the first name; the third ends the dialog.
            if (++badNames_ >= kNameTries) {
                stage_ = Stage::Refused;
                return out + "Goodbye.\r\n";
            }
            stage_ = Stage::FirstName;
        } else {
            stage_ = Stage::Colour;
        }
    }
    line_.clear();
    return out + question();
}

std::string LoginDialog::feed(std::string_view keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (stage_ == Stage::Done || stage_ == Stage::Refused) {
            // After a refusal the remaining keys are dropped.
            if (stage_ == Stage::Done) rest_.append(keys.substr(i));
            break;
        }
        char c = keys[i];
        bool afterCr = afterCr_;
        // Kept in a member because CR and its LF or NUL may arrive in separate calls.
        afterCr_ = c == '\r';
        // The line end of a telnet client is CR LF or CR NUL; a bare LF counts as one too.
        if (afterCr && (c == '\n' || c == '\0')) continue;
        if (stage_ == Stage::Colour) {
            if (c == '\n') c = '\r';
            // Any key but y or Y, Enter included, means no.
            details_.colour = c == 'y' || c == 'Y';
            out += details_.colour ? "Y\r\n" : "N\r\n";
            stage_ = Stage::Done;
            continue;
        }
        if (c == '\r' || c == '\n') {
            out += lineEnded();
        } else if (c == 0x08 || c == 0x7F) {
            // On an empty line nothing is sent, so the prompt is not erased.
            if (!line_.empty()) {
                line_.pop_back();
                out += "\b \b";
            }
        } else if (c >= 0x20 && c <= 0x7E && line_.size() < kLineLimit) {
            line_.push_back(c);
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace vex::host
