// Runs one of the built programs as the BBS would: in a game directory, keys on a pipe.
#pragma once

#include <string>

namespace vex::test {

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not exit by itself
    std::string output;
    bool timedOut = false;
};

// Starts the program in dir with no controlling terminal, writes input to its standard input and
// keeps that open until the program ends, and collects its standard output. A program still
// running after timeoutSeconds is killed.
ProgramRun runProgram(const std::string& program, const std::string& dir, const std::string& input,
                      int timeoutSeconds = 30);

}  // namespace vex::test
