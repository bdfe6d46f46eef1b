// Port trading: the offer arithmetic of a visit and the owner's menu.
#pragma once

#include <cstdint>

#include "common/records.h"
#include "door/commands/commands.h"

namespace vex {

// One offer of a visit: how many units change hands and what they cost.
struct Offer {
    uint16_t units = 0;
    uint16_t price = 0;
    bool operator==(const Offer&) const = default;
};

// The port buys what the ship carries, up to the units it still takes; the price stops at 65535.
Offer portBuyOffer(uint16_t cargo, const PortProduct& product);
// The port sells as much as fits the free holds, its stock and the player's credits.
Offer portSellOffer(uint16_t freeHolds, uint16_t credits, const PortProduct& product);
// Units of a Federation item the player can pay for without passing the ship's limit.
uint16_t federationUnits(uint16_t credits, uint16_t aboard, uint16_t unitPrice, uint16_t limit);

// Moves an accepted offer between the ship and the port. A sale to the port pays the player in
// full even when the port's credits run short (they stop at 0).
void settlePortBuys(PlayerRecord& ship, PortRecord& port, Product product, Offer offer);
void settlePortSells(PlayerRecord& ship, PortRecord& port, Product product, Offer offer);

// Goods moved from a ship into a store that holds at most cap: the store fills up to cap, the
// rest stays aboard. A store already at or above cap takes nothing.
struct Unloaded {
    uint16_t stock = 0;
    uint16_t cargo = 0;
};
Unloaded unloadInto(uint16_t stock, uint16_t cargo, uint16_t cap);

// Units an owner takes from his port: the port's stock, the free holds and kOwnerTakeCap at
// most.
uint16_t ownerTakeUnits(uint16_t qty, uint16_t freeHolds);

// The owner's menu at his own port; always ends with a full view.
After portOwnerMenu(Door& door);

}  // namespace vex
