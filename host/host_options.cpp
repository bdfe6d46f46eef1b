// The host's command line: where it listens, which game it offers, for how long and to how many
// callers at once, and the web page beside telnet.
#include "host/host_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vex::host {
namespace {

// The whole text must be one decimal number: from_chars takes no leading blanks or plus sign and
// reports overflow through ec, and the comparison of end with the end of the text refuses what is
// left over. "80" gives 80; "80x" stops at the x and gives nullopt, as does an empty text.
std::optional<int> number(const std::string& text, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// A host name (letters, digits, hyphens and dots, a "*." first label standing for any one) or
// a numeric address, as a browser's Host header names the host.
bool hostName(const std::string& text) {
    // The wildcard is cut off before the checks, so "*.example.org" is judged as "example.org" and
    // a bare "*." leaves an empty name, which is refused. A star anywhere else fails the character
    // test.
    std::string name = text.rfind("*.", 0) == 0 ? text.substr(2) : text;
    // The colon is there for IPv6 addresses such as "::1"; square brackets are refused, so such an
    // address is given without them. The cast to unsigned char is needed because isalnum is
    // undefined for negative values.
    auto allowed = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':';
    };
    return !name.empty() && name.size() <= 253 && name.front() != '.' && name.front() != '-' &&
           std::all_of(name.begin(), name.end(), allowed);
}

}  // namespace

std::string usageText() {
    // The defaults and ranges are typed out in this text. A change to kDefaultCallers,
    // kMostCallers, kDefaultStopGrace, kLongestStopGrace or the defaults in HostOptions has to be
    // made here as well.
    return "usage: zarnhost [--address ADDRESS] [--port PORT] [--ssh PORT] [--minutes MINUTES]\n"
           "                [--game DIRECTORY] [--door PROGRAM] [--no-register] [--contact TEXT]\n"
           "                [--accounts-per-address N] [--accounts-per-day N]\n"
           "                [--shared [--callers N] [--no-talk]]\n"
           "                [--web PORT [--web-cert FILE --web-key FILE] [--web-root DIRECTORY]\n"
           "                 [--web-proxy ADDRESS] [--web-host NAME]...]\n"
           "                [--log FILE] [--stop-grace SECONDS] [--user NAME]\n"
           "       zarnhost account list [--game DIRECTORY]\n"
           "       zarnhost account add|remove|release|reset NAME [--game DIRECTORY]\n"
           "       zarnhost account key add NAME FILE [--game DIRECTORY]\n"
           "       zarnhost who|drain [--game DIRECTORY]\n"
           "Offers the game over telnet, ssh and a web page, to one caller at a time (or several\n"
           "with --shared), each with an account.\n"
           "  --address  address to listen on (default 127.0.0.1; 0.0.0.0 or :: for all)\n"
           "  --port     TCP port (default 2323; 0 picks a free one)\n"
           "  --ssh      also offers ssh on this TCP port (0 picks a free one)\n"
           "  --minutes  time each caller gets, 1-999 (default 30; the game allows 30 at most)\n"
           "  --game     game directory holding the data files (default: current directory)\n"
           "  --door     the game program (default: zarn beside zarnhost)\n"
           "  --no-register           no new accounts; the sysop adds them\n"
           "  --contact  a line for callers with a wrong password or no account (whom to ask)\n"
           "  --accounts-per-address  new accounts from one address in 24 hours (default 3)\n"
           "  --accounts-per-day      new accounts from everywhere in 24 hours (default 20)\n"
           "  --shared   callers play the game together, each door started with --shared\n"
           "  --callers  callers who play at once in the shared game, 1-64 (default 8)\n"
           "  --no-talk  captains in the shared game cannot send each other lines of talk\n"
           "  --web       also serves the web page on this TCP port (0 picks a free one)\n"
           "  --web-cert  TLS certificate chain (PEM): HTTPS, and plain HTTP redirects\n"
           "  --web-key   the certificate's private key (PEM)\n"
           "  --web-root  the page's files (default: share/vexmoor/web beside zarnhost's bin)\n"
           "  --web-proxy a reverse proxy's address: its X-Forwarded-For names the caller\n"
           "  --web-host  a host name the page is served under (again for each; default: the\n"
           "              address listened on, localhost and the certificate's names)\n"
           "  --log         appends the log to FILE, opened again on SIGHUP (default: standard\n"
           "                error)\n"
           "  --stop-grace  seconds a stopped host gives its callers to go, 0-3600 (default 10)\n"
           "  --user        started as root: runs as NAME once the ports are bound\n"
           "  account    lists the accounts; adds, removes or sets the password of the account "
           "NAME\n"
           "             (\"First Last\"), releases the name of a removed one, adds ssh keys to "
           "it\n"
           "  who        lists the callers of the host running on the game directory\n"
           "  drain      has that host take no new callers and end when the last has left\n";
}

// Reads the arguments from left to right into a local HostOptions and returns at the first problem
// with a message and no options. args starts with the first option, not the program's name. An
// option given twice keeps its last value, except --web-host, which adds a name each time.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    HostOptions o;
    bool callersGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Help leaves options empty just as an error does, so a caller tells the two apart by
            // this flag. A mistake before --help on the line is reported instead, since parsing
            // has ended by then.
            parsed.help = true;
            parsed.message = usageText();
            return parsed;
        }
        // The options without a value are handled first and skip the rest of the loop, so that the
        // argument after them is not swallowed as their value.
        if (arg == "--no-register") {
            o.registration.open = false;
            continue;
        }
        if (arg == "--shared") {
            o.shared = true;
            continue;
        }
        if (arg == "--no-talk") {
            o.talk = false;
            continue;
        }
        // For the web options that are kept as plain text, this points at the field to fill and so
        // also marks the option as known. It stays null for the others, --web-host included, as
        // that one is checked and collected in a list.
        std::string* web = arg == "--web"         ? &o.web.port
                           : arg == "--web-cert"  ? &o.web.certificate
                           : arg == "--web-key"   ? &o.web.key
                           : arg == "--web-root"  ? &o.web.root
                           : arg == "--web-proxy" ? &o.web.proxy
                                                  : nullptr;
        // This list has to agree with the chain of branches below. The last branch there takes
        // whatever is left as --door, so an option added here without a branch of its own would
        // overwrite the door.
        if (!web && arg != "--web-host" && arg != "--address" && arg != "--port" &&
            arg != "--ssh" && arg != "--minutes" && arg != "--game" && arg != "--door" &&
            arg != "--accounts-per-address" && arg != "--accounts-per-day" && arg != "--callers" &&
            arg != "--contact" && arg != "--log" && arg != "--stop-grace" && arg != "--user") {
            parsed.message = "zarnhost: unknown option " + arg + "\n" + usageText();
            return parsed;
        }
        if (i + 1 >= args.size()) {
            parsed.message = "zarnhost: " + arg + " needs a value\n";
            return parsed;
        }
        // Advancing i here makes the loop go on after the value. The value is taken whatever it
        // looks like, so "--log --shared" names a log file "--shared" and does not turn on the
        // shared game.
        const std::string& value = args[++i];
        if (web) {
            // The port is checked as a number but kept as text, because an empty string stands for
            // no web page while "0" asks for a free port. number() refuses an empty value, so
            // web.port is empty later just when --web was not given.
            if (web == &o.web.port && !number(value, 0, 65535)) {
                parsed.message = "zarnhost: --web takes a port number from 0 to 65535\n";
                return parsed;
            }
            *web = value;
        } else if (arg == "--web-host") {
            if (!hostName(value)) {
                parsed.message = "zarnhost: --web-host takes a host name or an address\n";
                return parsed;
            }
            o.web.hosts.push_back(value);
        } else if (arg == "--address") {
            o.address = value;
        } else if (arg == "--port" || arg == "--ssh") {
            // The same holds for these two: the text is kept once it has passed the range check,
            // and an empty --ssh is refused instead of quietly meaning no ssh.
            if (!number(value, 0, 65535)) {
                parsed.message = "zarnhost: " + arg + " takes a number from 0 to 65535\n";
                return parsed;
            }
            (arg == "--port" ? o.port : o.sshPort) = value;
        } else if (arg == "--minutes") {
            auto m = number(value, 1, 999);
            if (!m) {
                parsed.message = "zarnhost: --minutes takes a number from 1 to 999\n";
                return parsed;
            }
            o.minutes = *m;
        } else if (arg == "--accounts-per-address" || arg == "--accounts-per-day") {
            auto n = number(value, 0, 9999);
            if (!n) {
                parsed.message = "zarnhost: " + arg + " takes a number from 0 to 9999\n";
                return parsed;
            }
            (arg == "--accounts-per-day" ? o.registration.perDay : o.registration.perAddress) = *n;
        } else if (arg == "--callers") {
            auto n = number(value, 1, kMostCallers);
            if (!n) {
                parsed.message = "zarnhost: --callers takes a number from 1 to " +
                                 std::to_string(kMostCallers) + "\n";
                return parsed;
            }
            o.callers = *n;
            // Remembered apart from the number, since "--callers 8" leaves o.callers equal to its
            // default and could not be told from no --callers at all in the check after the loop.
            callersGiven = true;
        } else if (arg == "--stop-grace") {
            auto n = number(value, 0, kLongestStopGrace);
            if (!n) {
                parsed.message = "zarnhost: --stop-grace takes a number from 0 to " +
                                 std::to_string(kLongestStopGrace) + "\n";
                return parsed;
            }
            o.stopGrace = *n;
        } else if ((arg == "--log" || arg == "--user") && value.empty()) {
            // An empty logFile or user means that the option was not given, so an empty value is
            // refused here, ahead of the branches that store the two.
            parsed.message = "zarnhost: " + arg + " needs a value\n";
            return parsed;
        } else if (arg == "--log") {
            o.logFile = value;
        } else if (arg == "--user") {
            o.user = value;
        } else if (arg == "--contact") {
            // Line breaks, control characters and bytes outside ASCII fail this test, whether char
            // is signed or not. An empty text passes it and leaves the host without a contact
            // line.
            bool printable = std::all_of(value.begin(), value.end(),
                                         [](char c) { return c >= 0x20 && c <= 0x7E; });
            if (!printable || value.size() > kLongestContact) {
                parsed.message = "zarnhost: --contact takes one line of at most " +
                                 std::to_string(kLongestContact) + " plain characters\n";
                return parsed;
            }
            o.contact = value;
        } else if (arg == "--game") {
            o.gameDirectory = value;
        } else {
            // What remains at this point is --door, by the list of known options above.
            o.door = value;
        }
    }
    // Rules between options are checked after the loop, so their order on the command line does
    // not matter: "--callers 4 --shared" is as good as the other way round.
    if (callersGiven && !o.shared) {
        parsed.message =
            "zarnhost: --callers needs --shared (without it one caller plays at a time)\n";
        return parsed;
    }
    if (!o.talk && !o.shared) {
        parsed.message = "zarnhost: --no-talk needs --shared (only captains there talk)\n";
        return parsed;
    }
    // The two empty() results differ just when one of the pair was given without the other; both
    // or neither pass.
    if (o.web.certificate.empty() != o.web.key.empty()) {
        parsed.message = "zarnhost: --web-cert and --web-key go together\n";
        return parsed;
    }
    // Any of these without a port would have no effect, so it is reported as a mistake. The key
    // needs no mention, as the check before has tied it to the certificate.
    bool webDetails = !o.web.certificate.empty() || !o.web.root.empty() || !o.web.proxy.empty() ||
                      !o.web.hosts.empty();
    if (o.web.port.empty() && webDetails) {
        parsed.message = "zarnhost: the --web-... options need --web PORT\n";
        return parsed;
    }
    // This is the one place that fills options, so a caller who finds them set knows that every
    // check has passed.
    parsed.options = o;
    return parsed;
}

// Options that came through parseOptions() have talk turned off only together with shared, so
// --no-talk does not reach a door alone. With the defaults the list is empty.
std::vector<std::string> doorOptions(const HostOptions& options) {
    std::vector<std::string> out;
    if (options.shared) out.push_back("--shared");
    if (!options.talk) out.push_back("--no-talk");
    return out;
}

}  // namespace vex::host
