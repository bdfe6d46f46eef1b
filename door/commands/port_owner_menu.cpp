// The owner's menu at his own port: goods and credits between his ship and his port.
#include <algorithm>
#include <string>

#include "common/byte_order.h"
#include "door/commands/port_trading.h"
#include "door/commands/question.h"
#include "door/world/caps.h"

namespace vex {
namespace {

// Lets a captain move goods and credits between his ship and the port he owns, one key at a time,
// until he leaves. Each pass reloads the state, reads a key and hands it to a helper that changes
// door.here and then saves both ship and port. The amounts of goods are set by ownerTakeUnits and
// unloadInto, the latter also used for planets with another cap. Goods move without payment here;
// credits have their own two keys.
constexpr char kTooMuch[] = "You'll have to get rid of some first!";

void saveShipAndPort(Door& door) {
    saveShip(door);
    door.records.write(door.caller.currentPort, door.here.port);
}

void takeGoods(Door& door, Product product) {
    PlayerRecord& me = door.here.ship;
    PortProduct& stock = door.here.port.product(product);
    uint16_t free = freeHolds(me);
    // Only full holds are refused. An empty stock goes on with 0 units and is still saved and
    // reported as done.
    if (free == 0) {
        door.print("\r\nYou don't have any free holds!");
        return;
    }
    uint16_t units = ownerTakeUnits(stock.qty, free);
    me.cargo(product) = static_cast<uint16_t>(me.cargo(product) + units);
    stock.qty = static_cast<uint16_t>(stock.qty - units);
    saveShipAndPort(door);
    door.printDone();
}

// Moves all credits of one side to the other, unless the receiving side would pass 65535.
void moveCredits(Door& door, uint16_t& to, uint16_t& from) {
    // The sum is made in 32 bits so that it cannot wrap: 40000 and 30000 give 70000 and are
    // refused with both balances untouched, while exactly 65535 passes.
    if (uint32_t{to} + from > 65535) {
        door.colour(4);
        door.print(std::string("\r\n") + kTooMuch);
        return;
    }
    to = static_cast<uint16_t>(to + from);
    from = 0;
    saveShipAndPort(door);
    door.printDone();
}

void unloadAll(Door& door) {
    PlayerRecord& me = door.here.ship;
    for (Product p : kProducts) {
        PortProduct& stock = door.here.port.product(p);
        Unloaded after = unloadInto(stock.qty, me.cargo(p), kPortStockCap);
        stock.qty = after.stock;
        me.cargo(p) = after.cargo;
    }
    saveShipAndPort(door);
    door.printDone();
}

}  // namespace

Unloaded unloadInto(uint16_t stock, uint16_t cargo, uint16_t cap) {
    // Without this test a stock above the cap would be cut down to it by the last line. With a cap
    // of 1000, a stock of 900 and a cargo of 250 give 1000 and 150, but a stock of 1200 keeps its
    // 1200.
    if (stock >= cap) return {stock, cargo};
    uint32_t total = uint32_t{stock} + cargo;
    if (total <= cap) return {static_cast<uint16_t>(total), 0};
    return {cap, static_cast<uint16_t>(total - cap)};
}

uint16_t ownerTakeUnits(uint16_t qty, uint16_t freeHolds) {
    // The result never exceeds the stock, so the subtraction in takeGoods cannot wrap.
    return std::min<uint16_t>({qty, freeHolds, kOwnerTakeCap});
}

// Every key works on the ship and the port as they are once it is typed; the port stays the
// owner's until his ship is destroyed.
After portOwnerMenu(Door& door) {
    for (;;) {
        if (!reloadState(door)) return After::LoopTop;
        door.colour(7);
        if (!door.print("\r\nPort command? (?=Help): ")) return After::LoopTop;
        door.colour(15);
        auto key = Question(door).key();
        if (!key) return After::LoopTop;
        PlayerRecord& me = door.here.ship;
        PortRecord& port = door.here.port;
        switch (*key) {
            case '\r':
                // showPort gives nothing for a lost line as well as for a failed read, and either
                // ends the menu.
                if (!showPort(door, door.caller.currentPort)) return After::LoopTop;
                break;
            case 'L':
                return After::LoopTop;
            case '?':
                door.colour(10);
                door.print(
                    "\r\n1 - Take ore\r\n2 - Take organics\r\n3 - Take equipment\r\n"
                    "4 - Take credits\r\nT - Transfer ore, org, equ to port\r\n"
                    "L - Leave the port\r\nC - Put credits into port\r\n");
                break;
            case '1':
            case '2':
            case '3':
                takeGoods(door, static_cast<Product>(*key - '1'));
                break;
            case '4':
                // The receiving side comes first: this key empties the port's credits into the
                // ship, and 'C' swaps the two.
                moveCredits(door, me.credits, port.credits);
                break;
            case 'T':
                unloadAll(door);
                break;
            case 'C':
                moveCredits(door, port.credits, me.credits);
                break;
            default:
                door.printBadCommand();
                break;
        }
    }
}

}  // namespace vex
