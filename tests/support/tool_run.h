// Runs a built program in a directory and collects its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace vex::test {

struct ToolRun {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error
};

// Runs program (a path) with no arguments in dir, standard input from /dev/null. With
// onTerminal, standard output and standard error go to a pseudo-terminal and both land in out.
ToolRun runTool(const std::string& program, const std::string& dir, bool onTerminal = false);
// The same with arguments.
ToolRun runTool(const std::string& program, const std::string& dir,
                const std::vector<std::string>& args, bool onTerminal = false);

// The path of a built program, from the build's bin directory.
std::string builtProgram(const std::string& name);

}  // namespace vex::test
