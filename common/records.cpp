// The four fixed-length record layouts of the data files and their explicit encoding.
#include "common/records.h"

#include <algorithm>

#include "common/byte_order.h"

namespace vex {
namespace {

// Copies the whole field, with whatever stands behind the text, so decoding and encoding a record
// gives the same bytes back.
void getText(TextField& f, const uint8_t* p) {
    std::copy_n(p, TextField::kSize, f.bytes.begin());
}
void putText(const TextField& f, uint8_t* p) {
    std::copy_n(f.bytes.begin(), TextField::kSize, p);
}

}  // namespace

// Any product other than Ore and Organics gets the equipment field, here and in the planet's and
// port's selectors. The reference lets a caller change the amount in place.
uint16_t& PlayerRecord::cargo(Product p) {
    return p == Product::Ore ? ore : p == Product::Organics ? organics : equipment;
}
uint16_t PlayerRecord::cargo(Product p) const {
    return p == Product::Ore ? ore : p == Product::Organics ? organics : equipment;
}

void PlayerRecord::decode(std::span<const uint8_t, kSize> in) {
    const uint8_t* p = in.data();
    getText(realName, p);
    getText(alias, p + 36);
    // In file order, from byte 72: entry i lies at 72 + 2 * i, so lastPlayed (i = 5) is at 82 and
    // equipment ends the record at byte 91. The list in encode must keep the same order, and both
    // loops the same count.
    uint16_t* fields[] = {&sector,     &fighters, &mines, &holds,    &turns,
                          &lastPlayed, &credits,  &ore,   &organics, &equipment};
    for (int i = 0; i < 10; ++i) *fields[i] = getU16(p + 72 + 2 * i);
}

void PlayerRecord::encode(std::span<uint8_t, kSize> out) const {
    uint8_t* p = out.data();
    putText(realName, p);
    putText(alias, p + 36);
    const uint16_t fields[] = {sector,     fighters, mines, holds,    turns,
                               lastPlayed, credits,  ore,   organics, equipment};
    for (int i = 0; i < 10; ++i) putU16(p + 72 + 2 * i, fields[i]);
}

// The warps have to stay the first six bytes: the journal's sameUniverse compares them there
// without decoding the record.
void SectorRecord::decode(std::span<const uint8_t, kSize> in) {
    const uint8_t* p = in.data();
    for (int i = 0; i < 3; ++i) warps[i] = getU16(p + 2 * i);
    planet = getU16(p + 6);
    port = getU16(p + 8);
    fighters = getU16(p + 10);
    fightersOwner = getU16(p + 12);
    mines = getU16(p + 14);
    minesOwner = getU16(p + 16);
    owner = getU16(p + 18);
}

// Writes each field at the offset decode reads it from; a field moved in one must move in the
// other.
void SectorRecord::encode(std::span<uint8_t, kSize> out) const {
    uint8_t* p = out.data();
    for (int i = 0; i < 3; ++i) putU16(p + 2 * i, warps[i]);
    putU16(p + 6, planet);
    putU16(p + 8, port);
    putU16(p + 10, fighters);
    putU16(p + 12, fightersOwner);
    putU16(p + 14, mines);
    putU16(p + 16, minesOwner);
    putU16(p + 18, owner);
}

uint16_t& PlanetRecord::stock(Product p) {
    return p == Product::Ore ? ore : p == Product::Organics ? organics : equipment;
}
uint16_t PlanetRecord::stock(Product p) const {
    return p == Product::Ore ? ore : p == Product::Organics ? organics : equipment;
}
// Runs parallel to stock: the same product picks the matching daily field, so a change to the
// choice belongs in both.
uint16_t& PlanetRecord::daily(Product p) {
    return p == Product::Ore ? oreDaily : p == Product::Organics ? organicsDaily : equipmentDaily;
}
uint16_t PlanetRecord::daily(Product p) const {
    return p == Product::Ore ? oreDaily : p == Product::Organics ? organicsDaily : equipmentDaily;
}

void PlanetRecord::decode(std::span<const uint8_t, kSize> in) {
    const uint8_t* p = in.data();
    getText(name, p);
    // Thirteen numbers behind the 36 bytes of the name: sector (i = 11) lies at 58 and credits at
    // 60, so the record ends at byte 61.
    uint16_t* fields[] = {&owner,         &ore,           &organics,       &equipment,
                          &oreDaily,      &organicsDaily, &equipmentDaily, &fighters,
                          &fightersDaily, &mines,         &minesDaily,     &sector,
                          &credits};
    for (int i = 0; i < 13; ++i) *fields[i] = getU16(p + 36 + 2 * i);
}

void PlanetRecord::encode(std::span<uint8_t, kSize> out) const {
    uint8_t* p = out.data();
    putText(name, p);
    // The same order as the pointers in decode. An entry swapped in only one of them would still
    // compile and put values into the wrong fields.
    const uint16_t fields[] = {
        owner,    ore,           organics, equipment,  oreDaily, organicsDaily, equipmentDaily,
        fighters, fightersDaily, mines,    minesDaily, sector,   credits};
    for (int i = 0; i < 13; ++i) putU16(p + 36 + 2 * i, fields[i]);
}

// Takes 7 bytes from a bare pointer, so the caller answers for the room. The mode is a single
// byte, unlike the numbers before it.
void PortProduct::decode(const uint8_t* in) {
    qty = getU16(in);
    price = getU16(in + 2);
    daily = getU16(in + 4);
    mode = in[6];
}

void PortProduct::encode(uint8_t* out) const {
    putU16(out, qty);
    putU16(out + 2, price);
    putU16(out + 4, daily);
    out[6] = mode;
}

// Gives the port's own entry and not a copy, so a change of quantity or price through it is a
// change of the record.
PortProduct& PortRecord::product(Product p) {
    return p == Product::Ore ? ore : p == Product::Organics ? organics : equipment;
}
const PortProduct& PortRecord::product(Product p) const {
    return p == Product::Ore ? ore : p == Product::Organics ? organics : equipment;
}

void PortRecord::decode(std::span<const uint8_t, kSize> in) {
    const uint8_t* p = in.data();
    getText(name, p);
    sector = getU16(p + 36);
    // Entries of 7 bytes follow each other without padding, at 38, 45 and 52, which puts organics
    // and owner (59) at odd offsets. getU16 reads byte by byte and needs no alignment.
    ore.decode(p + 38);
    organics.decode(p + 45);
    equipment.decode(p + 52);
    owner = getU16(p + 59);
    credits = getU16(p + 61);
}

// The offsets mirror those in decode; credits fill bytes 61 and 62, the last of the record.
void PortRecord::encode(std::span<uint8_t, kSize> out) const {
    uint8_t* p = out.data();
    putText(name, p);
    putU16(p + 36, sector);
    ore.encode(p + 38);
    organics.encode(p + 45);
    equipment.encode(p + 52);
    putU16(p + 59, owner);
    putU16(p + 61, credits);
}

}  // namespace vex
