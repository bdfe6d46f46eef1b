// zarninit's command line: without arguments it makes a new universe; --help tells how it is used.
#pragma once

#include <span>
#include <string_view>

namespace vex {

enum class InitCommand { Generate, Help, Wrong };

// What the arguments (without the program's name) ask for; anything but none or one --help (or
// -h) is wrong.
InitCommand initCommand(std::span<const std::string_view> arguments);

// The usage text, for standard output after --help and standard error after a wrong argument.
inline constexpr char kInitUsage[] =
    "usage: zarninit [--help]\n"
    "Makes a new universe in the current directory, the game directory, and starts the game\n"
    "over: ZARN.DAT, SECTORS.DAT, PLANETS.DAT and PORTS.DAT are written anew and ZARN.LOG is\n"
    "removed. The game it replaces is kept in the folder ZARNINIT.OLD there, in place of the one\n"
    "kept before; copy its files back to undo the run.\n";

}  // namespace vex
