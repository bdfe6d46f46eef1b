// zarnchek's command line: nothing for the report alone, --map FILE for a picture beside it.
#include "check/check_options.h"

namespace vex {

std::string checkUsage() {
    return "usage: zarnchek [--map FILE.svg | --map -]\n"
           "Lists the sectors of the game in the current directory that the warps do not reach\n"
           "from Earth's sector.\n"
           "  --map  also draws the universe as an SVG picture into FILE.svg; with - it goes to\n"
           "         standard output, and the list to standard error\n";
}

// Stops at the first argument it cannot take and leaves options empty, so a caller looks at help
// first and then at options. No arguments at all is valid and gives an empty map.
ParsedCheckOptions parseCheckOptions(const std::vector<std::string>& args) {
    ParsedCheckOptions parsed;
    CheckOptions o;
    bool mapGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Arguments are judged in order: "--map a.svg --help" gives the usage text, but "--bad
        // --help" reports the unknown option.
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            parsed.message = checkUsage();
            return parsed;
        }
        if (arg != "--map") {
            parsed.message = "zarnchek: unknown option " + arg + "\n" + checkUsage();
            return parsed;
        }
        if (mapGiven) {
            parsed.message = "zarnchek: --map is given twice\n" + checkUsage();
            return parsed;
        }
        // Only an absent or empty name is refused; in "--map --help" the second word is taken as
        // the file name.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            parsed.message =
                "zarnchek: --map needs a file name (- for standard output)\n" + checkUsage();
            return parsed;
        }
        // The increment steps over the name, so the loop does not read it as an option.
        o.map = args[++i];
        mapGiven = true;
    }
    parsed.options = o;
    return parsed;
}

}  // namespace vex
