// The names of the trading ports, by port number.
#include "init/port_names.h"

namespace vex {

// A constant table looked up by position: the index is the port number, so inserting or moving a
// name renames the ports after it. Index 2 gives Halcyon Reach and index 50 Frostmere. A name too
// many does not compile, but one too few does and leaves an empty view at the end.
const std::array<std::string_view, 51> kPortNames = {
    "Unused",         // never shown: record 0 lies in no sector
    "Federation HQ",  //
    "Halcyon Reach", "Ironwake",       "Sable Dock",      "Corvane",    "Tessaly Point",
    "Brightwater",   "Kestrel Yard",   "Ostrava Gate",    "Embersgate", "Nadir Station",
    "Quillon",       "Ravensmark",     "Solace Drift",    "Thornbury",  "Umbra Relay",
    "Vantage",       "Wyvern Hold",    "Zephyr Crossing", "Amberline",  "Bulwark Nine",
    "Cinderhook",    "Driftmoor",      "Eastlight",       "Farhaven",   "Greystone",
    "Hollowmere",    "Islehurst",      "Jadeport",        "Kingsreach", "Lodestar",
    "Marrowgate",    "Northspire",     "Oldhelm",         "Pellucid",   "Quarrymoor",
    "Redwater",      "Starfall Depot", "Tidecross",       "Underreach", "Valecrest",
    "Whitlock",      "Yarrow Point",   "Zenith Wharf",    "Ashgrove",   "Blackmantle",
    "Coldwick",      "Duskwater",      "Everstead",       "Frostmere",
};

}  // namespace vex
