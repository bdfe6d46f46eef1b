// The sysop's command for the accounts, run on the machine itself: zarnhost account list, add,
// remove, release and reset NAME (a new password typed twice, not echoed on a terminal), and
// key add NAME FILE.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vex::host {

// args: what follows "account" on the command line. Passwords are read from in, a line each
// (with echo off when in is the terminal); messages go to out and err. The exit code.
int accountCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace vex::host
