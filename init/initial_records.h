// The records a new game starts from: the reserved players, sectors, planets and ports.
#pragma once

#include <array>
#include <vector>

#include "common/records.h"
#include "init/random_source.h"
#include "init/universe_geometry.h"

namespace vex {

// "nobody" (the new-player template, in Earth's sector) and the three factions.
std::array<PlayerRecord, 4> initialPlayers(uint16_t earthSector);

// Sector s with its warps, planet, port and the guards of the faction and planet sectors.
SectorRecord initialSector(const Geometry& g, uint16_t s);

PlanetRecord initialPlanet(const Geometry& g, uint16_t planet);

// The product modes of the ports in turn: "BBSS" rotated left by one after every port.
class ModePattern {
  public:
    // The modes of ore, organics and equipment for the next port; then rotates.
    std::array<uint8_t, 3> next();

  private:
    std::array<uint8_t, 4> pattern_ = {'B', 'B', 'S', 'S'};
};

// Port p, taking the next modes. Draws its three daily amounts (also for port 1, which then takes
// 950 of each).
PortRecord initialPort(const Geometry& g, uint16_t port, ModePattern& modes, RandomSource& random);

}  // namespace vex
