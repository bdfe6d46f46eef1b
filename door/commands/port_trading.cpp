// The P command: a visitor's walk through a port's offers, and the port display.
#include "door/commands/port_trading.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "common/byte_order.h"
#include "common/text.h"
#include "door/commands/question.h"
#include "door/world/caps.h"

namespace vex {
namespace {

// Handles a call at a port: portCommand spends a turn, shows the port, and sends its owner to
// portOwnerMenu and other captains through a Visit. A visit runs in a fixed order, first the goods
// the port buys, then those it sells, then the extra sales when kFederation owns it. For goods, an
// offer is worked out from the current records, confirmed by Visit::offer, applied by a settle
// function and saved. Selling to the port first can free holds and bring in credits that the later
// offers count on.
constexpr const char* kBuyLabels[3] = {"Buying ore: ", "Buying org: ", "Buying equ: "};
constexpr const char* kSellLabels[3] = {"Selling ore:", "Selling org:", "Selling equ:"};
constexpr const char* kRowNames[3] = {"Ore", "Org", "Equ"};

// The member pointer names the ship's counter that a purchase raises, so one loop can serve all
// three items.
struct FederationItem {
    const char* label;
    uint16_t unitPrice;
    uint16_t limit;
    uint16_t PlayerRecord::*field;
};

constexpr FederationItem kFederationItems[3] = {
    {"Selling fighters:", 100, kFightersCap, &PlayerRecord::fighters},
    {"Selling holds:", 250, kHoldsCap, &PlayerRecord::holds},
    {"Selling mines:", 500, kMinesCap, &PlayerRecord::mines},
};

// Product's values index the label and row tables, so the order of those tables must follow the
// enum.
std::size_t index(Product p) {
    return static_cast<std::size_t>(p);
}

// The offers of a visit, made from the ship and the port as they are; nothing when there is
// none to make.
std::optional<Offer> buyOffer(const Surroundings& here, Product product) {
    const PortProduct& wanted = here.port.product(product);
    // Testing all three here keeps an offer of 0 units from being put to the captain.
    if (wanted.mode != 'B' || here.ship.cargo(product) == 0 || wanted.qty == 0) return std::nullopt;
    return portBuyOffer(here.ship.cargo(product), wanted);
}

std::optional<Offer> sellOffer(const Surroundings& here, Product product) {
    const PortProduct& stock = here.port.product(product);
    if (stock.mode != 'S') return std::nullopt;
    const Offer offer = portSellOffer(freeHolds(here.ship), here.ship.credits, stock);
    // Full holds, an empty stock or too few credits for a single unit all bring the units to 0.
    if (offer.units == 0) return std::nullopt;
    return offer;
}

std::optional<Offer> federationOffer(const PlayerRecord& me, const FederationItem& item) {
    const uint16_t units = federationUnits(me.credits, me.*item.field, item.unitPrice, item.limit);
    if (units == 0) return std::nullopt;
    // The units are at most credits / unitPrice, so the product never exceeds the captain's
    // credits and fits in 16 bits.
    return Offer{units, static_cast<uint16_t>(units * item.unitPrice)};
}

constexpr char kOfferChanged[] = "The port's offer has changed.";

// One visit to a port the player does not own.
class Visit {
  public:
    explicit Visit(Door& door) : door_(door) {}

    void portBuys(Product product);
    void portSells(Product product);
    void federationSales();
    unsigned offersMade() const { return offersMade_; }

  private:
    struct Answer {
        enum { Accepted, Declined, Lost } kind;
        Offer offer;
    };
    // Makes the offer that `deal` gives and reads the answer. An offer that another captain's
    // trade changed meanwhile is made again with the new figures, and one that has gone counts
    // as declined.
    Answer offer(unsigned colour, const char* label,
                 const std::function<std::optional<Offer>()>& deal);

    Door& door_;
    unsigned offersMade_ = 0;
};

Visit::Answer Visit::offer(unsigned colour, const char* label,
                           const std::function<std::optional<Offer>()>& deal) {
    // The deal is worked out afresh on each round. If 50 units were shown and a trade elsewhere
    // leaves only 20, a Y to the 50 is not taken and the question comes again for 20.
    for (std::optional<Offer> made = deal(); made; made = deal()) {
        ++offersMade_;
        door_.print(col(colour) + "\r\n" + label + " " + putNumber4(made->units) + " units for " +
                    putNumber5(made->price) + " credits." + col(9) + " Do you accept? ");
        Question q(door_);
        // The shown figures are copied into the check, which compares units and price with what
        // the deal gives at that moment.
        q.figures([&deal, shown = *made] { return deal() == shown; }, kOfferChanged);
        const auto key = q.key();
        if (!key) return {Answer::Lost, {}};
        // A refusal ends the offer whether or not the figures changed; only a Y needs them to
        // hold.
        if (*key != 'Y') return {Answer::Declined, {}};
        if (q.verdict() == Verdict::Holds) return {Answer::Accepted, *made};
    }
    return {Answer::Declined, {}};
}

void Visit::portBuys(Product product) {
    Surroundings& here = door_.here;
    const Answer a =
        offer(2, kBuyLabels[index(product)], [&here, product] { return buyOffer(here, product); });
    if (a.kind != Answer::Accepted) return;
    // An accepted offer still matches the ship and port in door.here, so the units to subtract are
    // covered by both the cargo and the quantity wanted.
    settlePortBuys(here.ship, here.port, product, a.offer);
    // The port is written only after the ship has been saved.
    if (saveShip(door_)) door_.records.write(door_.caller.currentPort, here.port);
}

void Visit::portSells(Product product) {
    Surroundings& here = door_.here;
    const Answer a = offer(14, kSellLabels[index(product)],
                           [&here, product] { return sellOffer(here, product); });
    if (a.kind != Answer::Accepted) return;
    settlePortSells(here.ship, here.port, product, a.offer);
    if (saveShip(door_)) door_.records.write(door_.caller.currentPort, here.port);
}

void Visit::federationSales() {
    PlayerRecord& me = door_.here.ship;
    for (const FederationItem& item : kFederationItems) {
        const Answer a = offer(12, item.label, [&me, &item] { return federationOffer(me, item); });
        // A lost line stops everything that follows, including the three offers after the loop,
        // while a refusal just moves on to the next item.
        if (a.kind == Answer::Lost) return;
        if (a.kind == Answer::Accepted) {
            me.*item.field = static_cast<uint16_t>(me.*item.field + a.offer.units);
            me.credits = static_cast<uint16_t>(me.credits - a.offer.price);
            // Only the ship is saved, as these sales change nothing in the port's record. One
            // purchase ends the round, so the remaining items and the three later offers are
            // reached only by declining or not qualifying.
            saveShip(door_);
            return;
        }
    }
    offerCloak(door_);
    offerProtection(door_);
    offerBribe(door_);
}

}  // namespace

Offer portBuyOffer(uint16_t cargo, const PortProduct& product) {
    uint16_t units = std::min(cargo, product.qty);
    uint32_t price = uint32_t{units} * product.price;
    // The price is held to what 16 bits can carry: 1000 units at 90 come to 90000 and are paid as
    // 65535.
    return {units, static_cast<uint16_t>(std::min<uint32_t>(price, 65535))};
}

Offer portSellOffer(uint16_t freeHolds, uint16_t credits, const PortProduct& product) {
    uint16_t units = std::min(freeHolds, product.qty);
    // A price of 0 would divide by zero, so then only holds and stock limit the units. With 100
    // free holds, 80 in stock, a price of 30 and 2000 credits, 80 is cut to 66 and the price is
    // 1980.
    if (product.price != 0) units = std::min<uint16_t>(units, credits / product.price);
    return {units, static_cast<uint16_t>(uint32_t{units} * product.price)};
}

uint16_t federationUnits(uint16_t credits, uint16_t aboard, uint16_t unitPrice, uint16_t limit) {
    // Must come before the subtraction below, which would go negative for a ship already over the
    // limit. With 2600 credits, 95 aboard, a unit price of 250 and a limit of 100, the money buys
    // 10 but only 5 fit. The unit price must not be 0.
    if (aboard >= limit) return 0;
    return std::min<uint16_t>(credits / unitPrice, limit - aboard);
}

void settlePortBuys(PlayerRecord& ship, PortRecord& port, Product product, Offer offer) {
    ship.cargo(product) = static_cast<uint16_t>(ship.cargo(product) - offer.units);
    port.product(product).qty = static_cast<uint16_t>(port.product(product).qty - offer.units);
    // portBuyOffer does not look at either side's credits, so plain arithmetic could wrap both
    // ways: the ship's sum past 65535 and the port's below 0.
    ship.credits = addCapped(ship.credits, offer.price);
    port.credits = subFloor(port.credits, offer.price);
}

void settlePortSells(PlayerRecord& ship, PortRecord& port, Product product, Offer offer) {
    ship.cargo(product) = static_cast<uint16_t>(ship.cargo(product) + offer.units);
    port.product(product).qty = static_cast<uint16_t>(port.product(product).qty - offer.units);
    // Plain subtraction is enough here because portSellOffer keeps the price within the ship's
    // credits; the port's balance has no such bound and is added with a cap.
    ship.credits = static_cast<uint16_t>(ship.credits - offer.price);
    port.credits = addCapped(port.credits, offer.price);
}

std::optional<PortRecord> showPort(Door& door, uint16_t portNumber) {
    RecordStore& r = door.records;
    const std::optional<PortRecord> read = r.readPort(portNumber);
    if (!read) return std::nullopt;
    const PortRecord& port = *read;
    // The owner's record is needed for his alias, so a failure to read it gives up the whole
    // display.
    const std::optional<PlayerRecord> owner = r.readPlayer(port.owner);
    if (!owner) return std::nullopt;
    std::string text = "\r\n" + col(11) + "Welcome to starport " + port.name.text() +
                       "\r\nOwned and operated by " + owner->alias.text() + "\r\n\r\n" + col(9) +
                       "Product   B/S   $    Qty    Daily\r\n" + col(2) +
                       "=======   ===   ==   ====   =====" + col(4);
    for (Product p : kProducts) {
        const PortProduct& prod = port.product(p);
        std::string row = std::string(kRowNames[index(p)]) + "        " +
                          static_cast<char>(prod.mode) + "    ##   ####    ####";
        if (p != Product::Equipment) row += ' ';
        text += "\r\n" + fillTemplate(row, {prod.price, prod.qty, prod.daily});
    }
    // The port's credits are shown to its owner only.
    if (port.owner == door.caller.ownPlayer)
        text += "\r\n" + fillTemplate("Credits:  #####", {port.credits}) + "\r\n";
    if (!door.print(text)) return std::nullopt;
    return port;
}

After portCommand(Door& door) {
    // Tested before useTurn, so asking for a port where there is none costs no turn.
    if (door.caller.currentPort == 0) {
        door.colour(20);
        door.print("\r\nThere is no port in this sector!");
        return After::LoopTop;
    }
    if (!useTurn(door)) {
        door.colour(20);
        door.print("\r\nYou don't have any turns left!");
        return After::Prompt;
    }
    // The world's step before the turn may have destroyed the ship.
    if (door.here.ship.sector == 0) return After::LoopTop;
    // showPort returns its own copy of the port; the reload brings door.here up to date, which the
    // owner test and the visit work from.
    if (!showPort(door, door.caller.currentPort) || !reloadState(door)) return After::Prompt;
    if (door.here.port.owner == door.caller.ownPlayer) return portOwnerMenu(door);

    Visit visit(door);
    for (Product p : kProducts) visit.portBuys(p);
    for (Product p : kProducts) visit.portSells(p);
    if (door.here.port.owner == kFederation) visit.federationSales();
    // A declined offer counts as made, so this appears only when no goods or Federation item could
    // be offered at all.
    if (visit.offersMade() == 0) {
        door.colour(10);
        door.print("\r\nNeither one of you have anything the other wants!");
    }
    return After::LoopTop;
}

}  // namespace vex
