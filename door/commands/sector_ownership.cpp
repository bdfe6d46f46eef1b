// Buying sectors and ports, collecting their credits, stationing forces and the arrival toll.
#include "door/commands/sector_ownership.h"

#include <optional>
#include <string>

#include "common/byte_order.h"
#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/question.h"
#include "door/world/caps.h"

namespace vex {
namespace {

// A lost caller gives no key and so counts as a no.
bool answeredYes(Door& door) {
    auto key = Question(door).key();
    return key && *key == 'Y';
}

void refuse(Door& door, unsigned colour, std::string_view text) {
    door.colour(colour);
    door.print(std::string("\r\n") + std::string(text));
}

// Moves the credits of every port or planet the player owns to the ship, in record order;
// false when the ship's credits reached the cap, which ends the collection.
template <typename Record>
bool collectFrom(Door& door, std::optional<Record> (RecordStore::*read)(uint16_t)) {
    RecordStore& r = door.records;
    PlayerRecord& me = door.here.ship;
    // Until the file ends, or after record 65535 of a file damaged to that length.
    std::optional<Record> held;
    // The 16-bit counter wraps from 65535 to 0, which is why the loop also tests for 0; without
    // that test a file of full length would be walked again from record 1.
    for (uint16_t n = 1; n != 0 && (held = (r.*read)(n)); ++n) {
        if (held->owner != door.caller.ownPlayer || held->credits == 0) continue;
        door.print(held->name.text() + "\r\n");
        const CreditTransfer t = transferCredits(me.credits, held->credits);
        me.credits = t.ship;
        held->credits = t.source;
        // Ship and source are both written in each round, so what earlier records paid in stays
        // collected when a later one reaches the cap.
        saveShip(door);
        r.write(n, *held);
        if (t.capped) return false;
    }
    return true;
}

// Pointers to members pick the fields of one kind of force, so that deployCommand serves mines and
// fighters with the same steps. The limit applies to what is left in the sector, not to what stays
// aboard.
struct ForceKind {
    uint16_t SectorRecord::*count;
    uint16_t SectorRecord::*owner;
    uint16_t PlayerRecord::*aboard;
    uint16_t limit;
    const char* limitMessage;
};

constexpr ForceKind kMineKind{&SectorRecord::mines, &SectorRecord::minesOwner, &PlayerRecord::mines,
                              kMinesCap, "You are limited to 500 per sector."};
constexpr ForceKind kFighterKind{&SectorRecord::fighters, &SectorRecord::fightersOwner,
                                 &PlayerRecord::fighters, kFightersCap,
                                 "You are limited to 25000 per sector."};

bool sectorIsFree(const SectorRecord& sector, uint16_t self) {
    return sector.owner == kNobody || sector.owner == self;
}

// With a count of 0 the owner field means nothing: deployCommand writes the player's number there
// even when he leaves none, so the count has to be tested first.
bool forcesAreFree(const SectorRecord& sector, const ForceKind& kind, uint16_t self) {
    return sector.*kind.count == 0 || sector.*kind.owner == self;
}

// The forces of the kind in the sector and aboard together, as they are.
std::optional<uint16_t> totalHere(const Door& door, const ForceKind& kind) {
    return deploymentTotal(door.here.sector.*kind.count, door.here.ship.*kind.aboard);
}

// The answer is the number that shall be in the sector afterwards, not a number to add. With 30
// here and 20 aboard the total is 50; the answer 10 leaves 10 here and puts 40 aboard, so the same
// command also picks forces up.
After deployCommand(Door& door, const ForceKind& kind) {
    const uint16_t self = door.caller.ownPlayer;
    // Only changed figures lead round again; each other way through the body returns.
    for (;;) {
        SectorRecord& sector = door.here.sector;
        PlayerRecord& me = door.here.ship;
        if (!sectorIsFree(sector, self)) {
            refuse(door, 12, "You don't own this sector!");
            return After::LoopTop;
        }
        if (!forcesAreFree(sector, kind, self)) {
            refuse(door, 12, "The ones already here aren't yours!");
            return After::LoopTop;
        }
        const auto total = totalHere(door, kind);
        if (!total) {
            // More than a count can hold: nothing is moved.
            refuse(door, 12, kind.limitMessage);
            return After::Prompt;
        }
        if (*total == 0) {
            refuse(door, 12, "You don't have any to leave here!");
            return After::Prompt;
        }
        door.print("\r\nYou have " + putNumber5(*total) + " total. Leave how many here? ");
        Question q(door);
        // The three checks read door.here when the verdict is asked for, after the question has
        // reloaded it. The total is copied into the last check, because it has to be compared with
        // the number the caller was shown.
        q.subject([&door, self] { return sectorIsFree(door.here.sector, self); },
                  "The sector has changed hands.");
        q.subject([&door, &kind, self] { return forcesAreFree(door.here.sector, kind, self); },
                  "Another captain's forces are here now.");
        q.figures([&door, &kind, shown = *total] { return totalHere(door, kind) == shown; },
                  "The forces here have changed.");
        auto line = q.line();
        if (!line) return After::Prompt;
        const uint16_t n = parseNumber(*line);
        if (n > kind.limit) {
            refuse(door, 12, kind.limitMessage);
            return After::Prompt;
        }
        // More than there are here and aboard: the command ends without a message and nothing
        // moves.
        if (n > *total) return After::Prompt;
        const Verdict verdict = q.verdict();
        if (verdict == Verdict::Void) return After::Prompt;
        if (verdict == Verdict::AskAgain) continue;
        // Both references point into door.here, so these lines change the state as reloaded after
        // the answer. The verdict has just confirmed that the total is still the one shown.
        sector.*kind.count = n;
        sector.*kind.owner = self;
        // Cannot go below 0, since n was checked against the total above.
        me.*kind.aboard = static_cast<uint16_t>(*total - n);
        if (!saveShip(door) || !door.records.write(door.caller.currentSector, sector))
            return After::Prompt;
        door.printDone();
        return After::Prompt;
    }
}

}  // namespace

// Quantities of 1000, 500 and 250 make 1750 units and a price of 3500. The result is 32 bits wide
// because doubling can pass 65535: 40000 units cost 80000, which no ship's credits can reach.
uint32_t portPrice(const PortRecord& port) {
    uint32_t units = 0;
    for (Product p : kProducts) units += port.product(p).qty;
    return 2 * units;
}

// With 65000 aboard and 1000 in the source the sum is 66000: the ship gets 65535, the source keeps
// 465 and the transfer is capped. A sum of exactly 65535 still fits and is not reported as capped,
// so a collection goes on to the next record.
CreditTransfer transferCredits(uint16_t ship, uint16_t source) {
    const uint32_t sum = uint32_t{ship} + source;
    if (sum <= 65535) return {static_cast<uint16_t>(sum), 0, false};
    return {65535, static_cast<uint16_t>(sum - 65535), true};
}

// Added in 32 bits so that an overflow is seen instead of wrapping: 40000 and 30000 would make
// 70000, which gives none.
std::optional<uint16_t> deploymentTotal(uint16_t inSector, uint16_t aboard) {
    const uint32_t total = uint32_t{inSector} + aboard;
    if (total > 65535) return std::nullopt;
    return static_cast<uint16_t>(total);
}

// A free sector is offered first. Any key but Y there moves on to the port, so a player who wants
// just the port declines the sector.
After buyCommand(Door& door) {
    RecordStore& r = door.records;
    Surroundings& here = door.here;
    const uint16_t self = door.caller.ownPlayer;
    if (here.sector.owner == kNobody) {
        door.colour(9);
        door.print("\r\nBuy this sector for 10000 credits? ");
        Question q(door);
        q.subject([&here] { return here.sector.owner == kNobody; },
                  "Another captain has just bought this sector.");
        auto key = q.key();
        if (!key) return After::Prompt;
        if (*key == 'Y') {
            // Void is the one verdict besides Holds that can come here, as no figures are
            // registered. The credits are compared after it, with the ship as it was reloaded.
            if (q.verdict() == Verdict::Void) return After::Prompt;
            if (here.ship.credits < kSectorPrice) {
                refuse(door, 4, "You can't afford to buy it!");
                return After::Prompt;
            }
            here.sector.owner = self;
            here.ship.credits = static_cast<uint16_t>(here.ship.credits - kSectorPrice);
            saveShip(door);
            r.write(door.caller.currentSector, here.sector);
            door.appendLog("Purchased ", "sector " + putNumber3(door.caller.currentSector));
            door.printDone();
            return After::Prompt;
        }
    }
    if (here.sector.port == 0) {
        refuse(door, 20, "There is no port in this sector!");
        return After::Prompt;
    }
    door.colour(9);
    door.print("\r\nBuy this port? ");
    if (!answeredYes(door)) return After::Prompt;
    const uint16_t portNumber = here.sector.port;
    // The port is read after the answer, so its owner and price are those of now. No further
    // question follows before the write, which is why no verdict is needed here.
    std::optional<PortRecord> port = r.readPort(portNumber);
    if (!port) return After::Prompt;
    if (port->owner != kNobody) {
        refuse(door, 12, "Sorry, but it's already owned by another player.");
        return After::Prompt;
    }
    const uint32_t price = portPrice(*port);
    door.print("\r\nIt will cost " + putNumber5(price) + " credits.\r\n");
    if (price > here.ship.credits) {
        refuse(door, 4, "You can't afford to buy it!");
        return After::Prompt;
    }
    // The price is at most the ship's credits at this point, so the narrowing loses nothing.
    here.ship.credits = static_cast<uint16_t>(here.ship.credits - price);
    port->owner = self;
    // The port's credits are wiped on purchase; the buyer does not get them with the port.
    port->credits = 0;
    r.write(portNumber, *port);
    saveShip(door);
    door.appendLog("Purchased ", port->name.text());
    door.printDone();
    return After::Prompt;
}

// Ports come before planets. When the ship reaches the cap at a port, the planets are not visited
// and nothing is reported as done.
After collectCommand(Door& door) {
    door.colour(14);
    if (!collectFrom(door, &RecordStore::readPort)) return After::Prompt;
    if (!collectFrom(door, &RecordStore::readPlanet)) return After::Prompt;
    door.printDone();
    return After::Prompt;
}

After deployMinesCommand(Door& door) {
    return deployCommand(door, kMineKind);
}
After deployFightersCommand(Door& door) {
    return deployCommand(door, kFighterKind);
}

void payToll(Door& door) {
    const uint16_t self = door.caller.ownPlayer;
    const uint16_t owner = door.here.sector.owner;
    if (owner == kNobody || owner == self) return;
    // The reload brings the ship up to date before it is charged. A ship without credits passes
    // free, which also keeps the subtraction below from wrapping to 65535.
    if (!reloadState(door) || door.here.ship.credits == 0) return;
    door.here.ship.credits -= 1;
    // The mover's payment is saved before the owner's record is touched, so a failed save never
    // gives the owner a credit that nobody paid.
    if (!saveShip(door)) return;
    door.colour(18);
    door.print("\r\nPay 1 credit toll to sector owner.\r\n");
    std::optional<PlayerRecord> paid = door.records.readPlayer(owner);
    if (!paid) return;
    paid->credits = addCapped(paid->credits, 1);
    door.records.write(owner, *paid);
}

}  // namespace vex
