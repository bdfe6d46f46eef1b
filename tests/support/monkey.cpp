// A random caller for random play: one of a handful of names, and bursts of random keys.
#include "tests/support/monkey.h"

#include <iterator>

namespace vex::test {
namespace {

// Supplies random play with callers and input. Each burst strings together 5 to 124 pieces, each
// drawn by a twelve-way choice that favours command and menu keys over answers, numbers and noise.
// Both the keys and the names draw on the same generator, so the order of calls affects what comes
// out.
const char* const kCallers[] = {"Jane Doe", "Bob Roe", "Ann Ash", "Cy Cole", "Di Dee", "Ed Eel"};
constexpr std::string_view kCommands = "ACDFILMNOPQS*#!=$?\r";
constexpr std::string_view kMenuKeys = "123456TCFML!?XRSDPQ\r";

}  // namespace

std::string Monkey::keys() {
    std::string k;
    for (int n = below(120) + 5; n > 0; --n) {
        switch (below(12)) {
            case 0:
            case 1:
            case 2:
                k += pick(kCommands);
                break;
            case 3:
            case 4:
                k += pick(kMenuKeys);
                break;
            case 5:
                k += below(3) == 0 ? 'N' : 'Y';
                break;
            case 6:
                // Three in four are 0 to 209, just past the highest sector, 200; the rest reach
                // 69999, beyond what 16 bits hold.
                k += std::to_string(below(4) == 0 ? below(70000) : below(210)) + "\r";
                break;
            case 7:
                k += static_cast<char>('a' + below(26));
                break;
            case 8:
                k += '\b';
                break;
            case 9:
                // Either 127 to 255 or a control byte, 0 to 31.
                k += static_cast<char>(below(4) == 0 ? 0x7F + below(129) : below(32));
                break;
            case 10:
                k += std::string(below(80) + 1, static_cast<char>('0' + below(75))) + "\r";
                break;
            default:
                k += "\r";
                break;
        }
    }
    return k;
}

std::string Monkey::caller() {
    return kCallers[below(static_cast<int>(std::size(kCallers)))];
}

}  // namespace vex::test
