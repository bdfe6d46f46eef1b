// The planet menu: goods, forces and credits between the ship and the planet, and the claim.
#include <algorithm>
#include <string>

#include "common/text.h"
#include "door/commands/planets.h"
#include "door/commands/port_trading.h"
#include "door/commands/question.h"
#include "door/world/caps.h"

namespace vex {
namespace {

// Runs the menu a captain works from while landed on a planet. Each pass reloads the state, reads
// one key and lets its handler change the ship and planet held in door.here before writing them to
// the record store. Goods go through takeFromPlanet and unloadToPlanet, while fighters, mines and
// credits go through transfer, whose arithmetic is in planetTransfer. The right to use the planet
// is checked again with the key, before any handler runs. Leaving, a lost line, a failed reload or
// a planet that changed hands all return After::LoopTop.
constexpr uint32_t kCreditsCap = 65535;

constexpr const char* kHelp =
    "\r\n1 - Take ore\r\n2 - Take organics\r\n3 - Take equipment\r\n4 - Take fighters\r\n"
    "5 - Take mines\r\n6 - Take credits\r\nT - Transfer ore, org & equ to planet\r\n"
    "C - Transfer credits to planet\r\nF - Transfer fighters to planet\r\n"
    "M - Transfer mines to planet\r\nL - Leave the planet\r\n! - Claim the planet\r\n";

// Two separate statements, so the planet is written even when the ship's write fails; joined by &&
// the second write would be skipped.
bool saveShipAndPlanet(Door& door) {
    bool ship = saveShip(door);
    bool planet = door.records.write(door.caller.currentPlanet, door.here.planet);
    return ship && planet;
}

// Both counts are references into door.here, so the order of the arguments sets the direction. The
// limit binds only the receiving side.
void transfer(Door& door, uint16_t& destination, uint16_t& source, uint32_t limit) {
    auto moved = planetTransfer(destination, source, limit);
    if (!moved) {
        door.colour(4);
        door.print("\r\nYou'll have to get rid of some first!");
        return;
    }
    destination = moved->destination;
    source = moved->source;
    saveShipAndPlanet(door);
    door.printDone();
}

void takeFromPlanet(Door& door, Product product) {
    PlayerRecord& me = door.here.ship;
    uint16_t& stock = door.here.planet.stock(product);
    // With 80 in stock and 30 free holds, 30 move and 50 stay. When either is 0 nothing moves, but
    // the records are still saved.
    uint16_t units = std::min(stock, freeHolds(me));
    me.cargo(product) = static_cast<uint16_t>(me.cargo(product) + units);
    stock = static_cast<uint16_t>(stock - units);
    if (saveShipAndPlanet(door)) door.printDone();
}

void unloadToPlanet(Door& door) {
    PlayerRecord& me = door.here.ship;
    // What does not fit under the cap stays in the hold. A stock already at the cap or above is
    // left alone here, whereas planetTransfer would hand its surplus back.
    for (Product p : kProducts) {
        uint16_t& stock = door.here.planet.stock(p);
        Unloaded after = unloadInto(stock, me.cargo(p), kPlanetStockCap);
        stock = after.stock;
        me.cargo(p) = after.cargo;
    }
    if (saveShipAndPlanet(door)) door.printDone();
}

// Whether the caller may still use the planet's menu: it is the planet he landed on, and it is his
// or nobody's.
bool mayUse(const Door& door, uint16_t planet) {
    const uint16_t owner = door.here.planet.owner;
    return door.caller.currentPlanet == planet &&
           (owner == door.caller.ownPlayer || owner == kNobody);
}

// Claims the planet for the player; false when the claim could not be recorded.
bool claim(Door& door) {
    PlanetRecord& planet = door.here.planet;
    // Only the owner changes: goods and credits stay on the planet, unlike a conquest in
    // landCommand, which empties them.
    planet.owner = door.caller.ownPlayer;
    if (!door.records.write(door.caller.currentPlanet, planet)) return false;
    if (!door.appendLog("Conquered the planet ", planet.name.text())) return false;
    door.printDone();
    return true;
}

}  // namespace

std::optional<Transfer> planetTransfer(uint16_t destination, uint16_t source, uint32_t limit) {
    // Summed in 32 bits, because two 16-bit counts can reach 131070.
    uint32_t total = uint32_t{destination} + source;
    if (total > 65535) return std::nullopt;
    // With a limit of 9999, 9000 and 3000 become 9999 and 2001. A receiving side of 12000 with a
    // source of 500 drops to 9999 and the source rises to 2501.
    if (total > limit)
        return Transfer{static_cast<uint16_t>(limit), static_cast<uint16_t>(total - limit)};
    return Transfer{static_cast<uint16_t>(total), 0};
}

void showPlanet(Door& door, uint16_t number) {
    door.colour(2);
    // Reads its own copy of the record, so the figures do not depend on door.here, which
    // planetMenu reloads only after the display.
    const std::optional<PlanetRecord> read = door.records.readPlanet(number);
    if (!read) return;
    const PlanetRecord& p = *read;
    std::string text = std::string("\r\n") +
                       (number >= kFirstAsteroid ? "Asteroid: " : "Planet: ") + p.name.text() +
                       "\r\n\r\n" + col(9) + "Product   Qty    Daily\r\n" + col(1) +
                       "=======   ====   =====\r\n" + col(12);
    text += fillTemplate("Ore       ####    ####\r\n", {p.ore, p.oreDaily});
    text += fillTemplate("Org       ####    ####\r\n", {p.organics, p.organicsDaily});
    text += fillTemplate("Equ       ####    ####\r\n", {p.equipment, p.equipmentDaily});
    text += fillTemplate("Fighters  ####    ####\r\n", {p.fighters, p.fightersDaily});
    text += fillTemplate("Mines     ####    ####\r\n", {p.mines, p.minesDaily});
    text += fillTemplate("Credits  #####      5%\r\n", {p.credits});
    door.print(text);
}

After planetMenu(Door& door) {
    // True for the first pass and again after Enter; other keys bring back the prompt without the
    // planet's figures.
    bool show = true;
    for (;;) {
        if (show) showPlanet(door, door.caller.currentPlanet);
        show = false;
        if (!reloadState(door)) return After::LoopTop;
        // A ship destroyed on the way in has no sector and so no planet to work on.
        if (door.caller.currentPlanet == 0) return After::LoopTop;
        door.colour(7);
        if (!door.print("\r\nPlanet command? (?=Help): ")) return After::LoopTop;
        door.colour(15);
        // Each key works on the ship and the planet as they are once it is typed; a planet taken
        // by another captain meanwhile is left.
        Question q(door);
        // The planet number is copied when the question is made, so a ship that is no longer at
        // that planet when the key arrives voids the answer as surely as a new owner does.
        q.subject([&door, planet = door.caller.currentPlanet] { return mayUse(door, planet); },
                  "The planet has changed hands.");
        auto key = q.key();
        if (!key || q.verdict() == Verdict::Void) return After::LoopTop;
        PlayerRecord& me = door.here.ship;
        PlanetRecord& planet = door.here.planet;
        switch (*key) {
            case 'L':
                return After::LoopTop;
            case '\r':
                show = true;
                break;
            case '?':
                door.colour(10);
                door.print(kHelp);
                break;
            case '!':
                if (!claim(door)) return After::LoopTop;
                break;
            case 'T':
                unloadToPlanet(door);
                break;
            case '1':
            case '2':
            case '3':
                // The keys '1' to '3' become 0 to 2, so the menu's order must match the order of
                // Product.
                takeFromPlanet(door, static_cast<Product>(*key - '1'));
                break;
            case '4':
                transfer(door, me.fighters, planet.fighters, kFightersCap);
                break;
            case '5':
                transfer(door, me.mines, planet.mines, kMinesCap);
                break;
            case '6':
                // The limit equals the largest total planetTransfer accepts, so credits move
                // entirely or are refused; no remainder is left at the source.
                transfer(door, me.credits, planet.credits, kCreditsCap);
                break;
            case 'C':
                transfer(door, planet.credits, me.credits, kCreditsCap);
                break;
            case 'F':
                transfer(door, planet.fighters, me.fighters, kFightersCap);
                break;
            case 'M':
                transfer(door, planet.mines, me.mines, kMinesCap);
                break;
            default:
                door.printBadCommand();
                break;
        }
    }
}

}  // namespace vex
