// Planets and asteroids: the planet menu and display, and the rules of moving things to and fro.
#pragma once

#include <cstdint>
#include <optional>

#include "common/records.h"
#include "door/commands/commands.h"

namespace vex {

// Planet numbers from here on are asteroids (the outposts and the ones players build).
inline constexpr uint16_t kFirstAsteroid = 11;

// A transfer between ship and planet: the receiving side fills up to the limit and the source
// keeps the rest; a receiving side already above the limit hands its surplus back. Nothing
// (refused) when the two together pass 65535.
struct Transfer {
    uint16_t destination = 0;
    uint16_t source = 0;
};
std::optional<Transfer> planetTransfer(uint16_t destination, uint16_t source, uint32_t limit);

// What the Federation pays for an asteroid: 5000 plus its goods, fighters and mines.
uint32_t asteroidPayment(const PlanetRecord& asteroid);
// Turns a sold asteroid into a Federation Outpost; its credits, name bytes after the text and
// sector stay.
void makeFederationOutpost(PlanetRecord& asteroid);

// The planet display; prints nothing further when the planet cannot be read.
void showPlanet(Door& door, uint16_t planet);
// The menu on the planet of the current sector, for whoever has landed; ends with a full view.
After planetMenu(Door& door);

}  // namespace vex
