// The four fixed-length record layouts of the data files and their explicit encoding.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/text_field.h"

namespace vex {

// Player numbers with a fixed meaning in every owner field.
inline constexpr uint16_t kNobody = 0;
inline constexpr uint16_t kFederation = 1;
inline constexpr uint16_t kVenusians = 2;
inline constexpr uint16_t kMartians = 3;
// Ships take the player numbers from here to kLastShip, both included, so one owner field can hold
// either a ship or one of the powers above.
inline constexpr uint16_t kFirstShip = 4;
inline constexpr uint16_t kLastShip = 200;
inline constexpr uint16_t kSectorCount = 200;

// The three goods, in the order every rule walks them.
enum class Product : uint8_t { Ore = 0, Organics = 1, Equipment = 2 };
inline constexpr std::array<Product, 3> kProducts = {Product::Ore, Product::Organics,
                                                     Product::Equipment};

struct PlayerRecord {
    // Two 36-byte names and ten 16-bit numbers: 72 + 20 = 92. A field added or dropped must change
    // this size, and decode and encode with it.
    static constexpr std::size_t kSize = 92;

    TextField realName;
    TextField alias;
    uint16_t sector = 0;
    uint16_t fighters = 0;
    uint16_t mines = 0;
    uint16_t holds = 0;
    uint16_t turns = 0;
    uint16_t lastPlayed = 0;
    uint16_t credits = 0;
    uint16_t ore = 0;
    uint16_t organics = 0;
    uint16_t equipment = 0;

    uint16_t& cargo(Product p);
    uint16_t cargo(Product p) const;

    void decode(std::span<const uint8_t, kSize> in);
    void encode(std::span<uint8_t, kSize> out) const;
    // Compares the names byte for byte, so two records that show the same alias still differ when
    // the bytes after its NUL do.
    bool operator==(const PlayerRecord&) const = default;
};

struct SectorRecord {
    // Three warps and seven more 16-bit numbers: 6 + 14 = 20.
    static constexpr std::size_t kSize = 20;

    std::array<uint16_t, 3> warps{};
    uint16_t planet = 0;
    uint16_t port = 0;
    uint16_t fighters = 0;
    uint16_t fightersOwner = 0;
    uint16_t mines = 0;
    uint16_t minesOwner = 0;
    uint16_t owner = 0;

    void decode(std::span<const uint8_t, kSize> in);
    void encode(std::span<uint8_t, kSize> out) const;
    bool operator==(const SectorRecord&) const = default;
};

struct PlanetRecord {
    // One 36-byte name and thirteen 16-bit numbers: 36 + 26 = 62.
    static constexpr std::size_t kSize = 62;

    TextField name;
    uint16_t owner = 0;
    uint16_t ore = 0;
    uint16_t organics = 0;
    uint16_t equipment = 0;
    uint16_t oreDaily = 0;
    uint16_t organicsDaily = 0;
    uint16_t equipmentDaily = 0;
    uint16_t fighters = 0;
    uint16_t fightersDaily = 0;
    uint16_t mines = 0;
    uint16_t minesDaily = 0;
    uint16_t sector = 0;
    uint16_t credits = 0;

    uint16_t& stock(Product p);
    uint16_t stock(Product p) const;
    uint16_t& daily(Product p);
    uint16_t daily(Product p) const;

    void decode(std::span<const uint8_t, kSize> in);
    void encode(std::span<uint8_t, kSize> out) const;
    bool operator==(const PlanetRecord&) const = default;
};

struct PortProduct {
    // Three 16-bit numbers and the mode byte: 6 + 1 = 7. The struct in memory may be padded to 8,
    // so sizeof is no substitute.
    static constexpr std::size_t kSize = 7;

    uint16_t qty = 0;
    uint16_t price = 0;
    uint16_t daily = 0;
    uint8_t mode = 0;  // 'B': the port buys from players, 'S': it sells to them

    // Takes a bare pointer, unlike the records' fixed-extent spans: the compiler can't check the
    // length, so the caller must have kSize bytes there.
    void decode(const uint8_t* in);
    void encode(uint8_t* out) const;
    bool operator==(const PortProduct&) const = default;
};

struct PortRecord {
    // Name, sector, three products of 7, then owner and credits: 36 + 2 + 21 + 4 = 63.
    static constexpr std::size_t kSize = 63;

    TextField name;
    uint16_t sector = 0;
    PortProduct ore;
    PortProduct organics;
    PortProduct equipment;
    uint16_t owner = 0;
    uint16_t credits = 0;

    PortProduct& product(Product p);
    const PortProduct& product(Product p) const;

    void decode(std::span<const uint8_t, kSize> in);
    void encode(std::span<uint8_t, kSize> out) const;
    bool operator==(const PortRecord&) const = default;
};

// A ship that the Federation's forces no longer spare.
inline bool isBigShip(const PlayerRecord& p) {
    // Either count is enough by itself, and the round numbers are still spared: 5000 fighters with
    // 100 mines is not big, no fighters with 101 mines is.
    return p.fighters >= 5001 || p.mines >= 101;
}

}  // namespace vex
