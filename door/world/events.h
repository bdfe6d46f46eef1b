// The calendar and chance: ion storms, alien days, the aliens' deployment and withdrawal, and the
// Federation's daily expansion.
#pragma once

#include <cstdint>
#include <vector>

#include "common/records.h"
#include "door/session/door.h"

namespace vex {

// The 3rd, 7th, 11th, ... of a month: the day of the month AND 3 equals 3.
bool isAlienDay(uint16_t today);
// Picks the day's eight storm sectors into door.world.stormSectors.
void chooseIonStorms(Door& door);
// True for a storm sector, after printing "*** ION STORM ***" in colour 20 and a line end.
bool inIonStorm(Door& door, uint16_t sector);
// Alien days: the day's alien faction floods empty even-numbered sectors.
void alienDeployment(Door& door);
// Other days: alien forces leave the sectors nobody owns.
void alienWithdrawal(Door& door);
// The Federation takes one empty sector, drawn from the clock, with its planet and port.
void federationExpansion(Door& door);

// The rules behind those steps.

// Two bits at a time from a small generator seeded from the clock.
class TwoBitSource {
  public:
    explicit TwoBitSource(uint32_t seed);
    uint8_t next();

  private:
    uint32_t state_;
};
uint32_t clockSeed(const ClockReading& t);

// The Venusians on even weekdays (Sunday = 0), the Martians on odd ones.
uint16_t alienFaction(uint8_t weekday);
// The sectors an alien deployment visits: steps of 2, 4, 6 or 8 from 0 while below 201.
std::vector<uint16_t> alienVisits(TwoBitSource& source);
// No fighters, no mines and no owner.
bool isUntouched(const SectorRecord& s);
void occupyByAliens(SectorRecord& s, uint16_t faction);
// Removes Venusian and Martian fighters and mines from a sector nobody owns; true when
// anything was removed.
bool withdrawAliens(SectorRecord& s);
// Where the expansion's draws start: the hundredths of a second into the current minute, mod 256.
// Any start can be drawn again unchanged (minute and hundredths 0), so every sector can come up;
// from 0 the first draw could reach no higher than 59 + 99.
uint8_t expansionStart(uint8_t second, uint8_t hundredths);
// One draw of the expansion's sector: ((v OR minute) + hundredths) mod 256.
uint8_t expansionDraw(uint8_t v, uint8_t minute, uint8_t hundredths);
void occupyByFederation(SectorRecord& s);

}  // namespace vex
