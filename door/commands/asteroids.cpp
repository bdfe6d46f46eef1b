// The O and # commands: building an asteroid in an empty sector and selling one to the Federation.
#include <optional>
#include <string>

#include "common/byte_order.h"
#include "door/commands/planets.h"

namespace vex {
namespace {

constexpr uint16_t kAsteroidPrice = 10000;

// Asks for the asteroid's name until the player accepts one; nothing when the line is gone.
std::optional<std::string> askName(Door& door) {
    for (;;) {
        door.colour(3);
        door.print("\r\nWhat do you want to call it? ");
        door.colour(7);
        auto name = door.term().readLine();
        if (!name) return std::nullopt;
        if (name->empty()) continue;
        door.colour(13);
        door.print(*name);
        door.colour(15);
        door.print(" <-- Use this? ");
        auto key = door.term().readKey();
        if (!key) return std::nullopt;
        if (*key == 'Y') return name;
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
    if (door.caller.currentPlanet != 0) {
        reloadState(door);
        door.colour(4);
        door.print("\r\nThere is already a planet or asteroid here!");
        return After::Prompt;
    }
    if (r.player.credits < kAsteroidPrice) {
        door.colour(4);
        door.print("\r\nYou can't afford to buy it!");
        return After::Prompt;
    }
    door.colour(2);
    door.print("\r\nConstruct an asteroid here for 10000 credits? ");
    auto key = door.term().readKey();
    if (!key || *key != 'Y') return After::Prompt;
    // Paid at once: hanging up while naming it loses the credits.
    r.player.credits = static_cast<uint16_t>(r.player.credits - kAsteroidPrice);
    r.writePlayer(door.caller.ownPlayer);
    auto name = askName(door);
    if (!name) return After::Prompt;

    uint16_t number = kFirstAsteroid;
    while (number < 65535 && r.readPlanet(number)) ++number;
    // The new record is built in the planet buffer, over whatever the last read left there.
    PlanetRecord& a = r.planet;
    a.name.assign(*name);
    a.owner = door.caller.ownPlayer;
    a.ore = a.organics = a.equipment = 0;
    a.oreDaily = a.organicsDaily = a.equipmentDaily = 0;
    a.fighters = a.fightersDaily = a.mines = a.minesDaily = 0;
    a.credits = 0;
    a.sector = door.caller.currentSector;
    r.sector.planet = number;
    // The sector is pointed at the asteroid only once the asteroid is there.
    if (r.appendPlanet(number)) r.writeSector(door.caller.currentSector);
    door.appendLog(r.player.alias.text(), " bought an asteroid");
    return After::LoopTop;
}

After sellAsteroidCommand(Door& door) {
    if (!reloadState(door)) return After::Prompt;
    RecordStore& r = door.records;
    const uint16_t number = door.caller.currentPlanet;
    if (number == 0 || r.planet.owner == kNobody) {
        door.colour(20);
        door.print("\r\nThere is no planet in this sector!");
        return After::LoopTop;
    }
    if (r.planet.owner != door.caller.ownPlayer) {
        door.colour(20);
        door.print("\r\nIt doesn't belong to you!");
        return After::Prompt;
    }
    door.colour(20);
    door.print("\r\nAre you sure? ");
    door.colour(2);
    auto key = door.term().readKey();
    if (!key || *key != 'Y') return After::Prompt;
    if (number < kFirstAsteroid) {
        door.colour(2);
        door.print("\r\nYou can only sell asteroids!");
        return After::Prompt;
    }
    uint32_t payment = asteroidPayment(r.planet);
    makeFederationOutpost(r.planet);
    r.player.credits = addCapped(r.player.credits, payment);
    if (!r.writePlayer(door.caller.ownPlayer)) return After::LoopTop;
    if (!r.writePlanet(number)) return After::LoopTop;
    door.printDone();
    return After::LoopTop;
}

}  // namespace vex
