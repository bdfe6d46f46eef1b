// The O and # commands: building an asteroid in an empty sector and selling one to the Federation.
#include <optional>
#include <string>

#include "common/byte_order.h"
#include "door/commands/planets.h"
#include "door/commands/question.h"

namespace vex {
namespace {

constexpr uint16_t kAsteroidPrice = 10000;

// Another captain may build in the sector while the caller decides or names his asteroid.
void expectEmptySector(Question& q, Door& door, const char* changed) {
    q.subject([&door] { return door.caller.currentPlanet == 0; }, changed);
}

// Asks for the asteroid's name until the player accepts one; nothing when the line is gone, or
// when another captain has built in the sector meanwhile (`built` is set then).
std::optional<std::string> askName(Door& door, bool& built) {
    for (;;) {
        door.colour(3);
        door.print("\r\nWhat do you want to call it? ");
        door.colour(7);
        auto name = Question(door).line();
        if (!name) return std::nullopt;
        if (name->empty()) continue;
        door.colour(13);
        door.print(*name);
        door.colour(15);
        door.print(" <-- Use this? ");
        Question q(door);
        expectEmptySector(q, door,
                          "Another captain has just built an asteroid here; your 10000 credits "
                          "are returned.");
        auto key = q.key();
        if (!key) return std::nullopt;
        if (*key != 'Y') continue;
        built = q.verdict() == Verdict::Void;
        if (built) return std::nullopt;
        return name;
    }
}

}  // namespace

uint32_t asteroidPayment(const PlanetRecord& a) {
    return 5000u + a.ore + a.organics + a.equipment + a.fighters + a.mines;
}

void makeFederationOutpost(PlanetRecord& a) {
    a.name.assign("Federation Outpost");
    a.ore = a.organics = a.equipment = a.fighters = 0;
    a.mines = 500;
    a.oreDaily = a.organicsDaily = a.equipmentDaily = a.fightersDaily = a.minesDaily = 0;
    a.owner = kFederation;
}

After buildAsteroidCommand(Door& door) {
    RecordStore& r = door.records;
    Surroundings& here = door.here;
    if (door.caller.currentPlanet != 0) {
        reloadState(door);
        door.colour(4);
        door.print("\r\nThere is already a planet or asteroid here!");
        return After::Prompt;
    }
    if (here.ship.credits < kAsteroidPrice) {
        door.colour(4);
        door.print("\r\nYou can't afford to buy it!");
        return After::Prompt;
    }
    door.colour(2);
    door.print("\r\nConstruct an asteroid here for 10000 credits? ");
    Question q(door);
    expectEmptySector(q, door, "Another captain has just built an asteroid here.");
    auto key = q.key();
    if (!key || *key != 'Y' || q.verdict() == Verdict::Void) return After::Prompt;
    // Paid at once: hanging up while naming it loses the credits.
    here.ship.credits = static_cast<uint16_t>(here.ship.credits - kAsteroidPrice);
    saveShip(door);
    bool built = false;
    auto name = askName(door, built);
    if (built) {
        here.ship.credits = addCapped(here.ship.credits, kAsteroidPrice);
        saveShip(door);
    }
    if (!name) return After::Prompt;

    // The new record is built over the last planet the search read (the bytes after the NUL of
    // its name are that planet's).
    PlanetRecord a;
    uint16_t number = kFirstAsteroid;
    for (std::optional<PlanetRecord> p; number < 65535 && (p = r.readPlanet(number)); ++number)
        a = *p;
    a.name.assign(*name);
    a.owner = door.caller.ownPlayer;
    a.ore = a.organics = a.equipment = 0;
    a.oreDaily = a.organicsDaily = a.equipmentDaily = 0;
    a.fighters = a.fightersDaily = a.mines = a.minesDaily = 0;
    a.credits = 0;
    a.sector = door.caller.currentSector;
    here.sector.planet = number;
    // The sector is pointed at the asteroid only once the asteroid is there.
    if (r.append(number, a)) r.write(door.caller.currentSector, here.sector);
    door.appendLog(here.ship.alias.text(), " bought an asteroid");
    return After::LoopTop;
}

After sellAsteroidCommand(Door& door) {
    if (!reloadState(door)) return After::Prompt;
    Surroundings& here = door.here;
    const uint16_t number = door.caller.currentPlanet;
    if (number == 0 || here.planet.owner == kNobody) {
        door.colour(20);
        door.print("\r\nThere is no planet in this sector!");
        return After::LoopTop;
    }
    if (here.planet.owner != door.caller.ownPlayer) {
        door.colour(20);
        door.print("\r\nIt doesn't belong to you!");
        return After::Prompt;
    }
    door.colour(20);
    door.print("\r\nAre you sure? ");
    door.colour(2);
    // What the Federation pays is reckoned from the asteroid as it is once the answer is in.
    Question q(door);
    q.subject(
        [&door, number] {
            return door.caller.currentPlanet == number &&
                   door.here.planet.owner == door.caller.ownPlayer;
        },
        "The asteroid is no longer yours.");
    auto key = q.key();
    if (!key || *key != 'Y' || q.verdict() == Verdict::Void) return After::Prompt;
    if (number < kFirstAsteroid) {
        door.colour(2);
        door.print("\r\nYou can only sell asteroids!");
        return After::Prompt;
    }
    uint32_t payment = asteroidPayment(here.planet);
    makeFederationOutpost(here.planet);
    here.ship.credits = addCapped(here.ship.credits, payment);
    if (!saveShip(door)) return After::LoopTop;
    if (!door.records.write(number, here.planet)) return After::LoopTop;
    door.printDone();
    return After::LoopTop;
}

}  // namespace vex
