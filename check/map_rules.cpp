// The universe map's drawing rules, as plain functions of values: colours, the size of forces,
// the kinds of warp line, and the text that goes into labels.
#include "check/map_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vex {
namespace {

// Pale colours, light enough for black text, with the hue carrying who it is; forces in darker
// ones of the same hue.
constexpr double kSaturation = 0.6;
constexpr double kLightness = 0.75;
constexpr double kForcesLightness = 0.42;
// Hues of players after the factions, in degrees from 40 to 320, so that red (0) and its
// neighbours stay the unreached sectors' alone: each the golden section of the range on from the
// one before, so that the players of any stretch of numbers lie well apart.
constexpr double kFirstHue = 40;
constexpr double kHueRange = 280;
constexpr double kGoldenSection = 0.6180339887;

std::string hex(double r, double g, double b) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<int>(std::lround(r * 255)),
                  static_cast<int>(std::lround(g * 255)), static_cast<int>(std::lround(b * 255)));
    return out;
}

// HSL to RGB, the hue in degrees.
std::string fromHsl(double hue, double saturation, double lightness) {
    const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double h = hue / 60;
    const double x = chroma * (1 - std::fabs(std::fmod(h, 2) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1) {
        r = chroma, g = x;
    } else if (h < 2) {
        r = x, g = chroma;
    } else if (h < 3) {
        g = chroma, b = x;
    } else if (h < 4) {
        g = x, b = chroma;
    } else if (h < 5) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    const double m = lightness - chroma / 2;
    return hex(r + m, g + m, b + m);
}

char modeLetter(uint8_t mode) {
    return mode == 'B' || mode == 'S' ? static_cast<char>(mode) : '?';
}

// The hue of a player after the factions.
double playerHue(uint16_t player) {
    return kFirstHue + kHueRange * std::fmod((player - kFirstShip) * kGoldenSection, 1.0);
}

}  // namespace

std::string ownerColour(uint16_t player) {
    switch (player) {
        case kNobody:
            return "";
        case kFederation:
            return "#9ecae1";
        case kVenusians:
            return "#fdd0a2";
        case kMartians:
            return "#c2b5dc";
        default:
            return fromHsl(playerHue(player), kSaturation, kLightness);
    }
}

std::string forcesColour(uint16_t player) {
    switch (player) {
        case kNobody:
            return "#909090";
        case kFederation:
            return "#3182bd";
        case kVenusians:
            return "#d08a1e";
        case kMartians:
            return "#6a51a3";
        default:
            return fromHsl(playerHue(player), kSaturation, kForcesLightness);
    }
}

int forceSteps(uint16_t count) {
    int steps = 0;
    for (unsigned reach = 1; count >= reach && steps < 5; reach *= 10) ++steps;
    return steps;
}

std::string tradeCode(const PortRecord& port) {
    std::string code;
    for (Product p : kProducts) code += modeLetter(port.product(p).mode);
    return code;
}

bool isWormHole(uint16_t from, uint16_t to) {
    return std::abs(from - to) > kLocalReach;
}

std::vector<WarpLine> warpLines(const SectorTable& sectors) {
    auto leads = [&](uint16_t from, uint16_t to) {
        const auto& w = sectors[from].warps;
        return std::find(w.begin(), w.end(), to) != w.end();
    };
    std::vector<WarpLine> lines;
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        const auto& w = sectors[s].warps;
        for (std::size_t slot = 0; slot < w.size(); ++slot) {
            const uint16_t to = w[slot];
            if (to < 1 || to > kSectorCount || to == s) continue;
            if (std::find(w.begin(), w.begin() + slot, to) != w.begin() + slot) continue;
            const bool back = leads(to, s);
            if (back && to < s) continue;  // the pair's line was drawn from the lower sector
            lines.push_back({s, to, back, isWormHole(s, to)});
        }
    }
    return lines;
}

std::string labelText(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\\':  // Graphviz would take "\N" and the like as the node's name
                out += "&#92;";
                break;
            default:
                if (c >= 0x20 && c < 0x7f)
                    out += c;
                else
                    out += "\xef\xbf\xbd";
        }
    }
    return out;
}

std::string shortened(std::string_view text, std::size_t most) {
    if (text.size() <= most) return std::string(text);
    return std::string(text.substr(0, most - 3)) + "...";
}

}  // namespace vex
