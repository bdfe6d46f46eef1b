// The Federation's services for the day: a cloak, protection and a bribe, each a daily flag.
#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/question.h"
#include "door/data/daily_flags.h"

namespace vex {
namespace {

struct Service {
    uint16_t price;
    char flag;
    uint8_t bit;
    const char* alreadyBought;
    const char* question;
};

constexpr Service kCloak = {12500, 'C', kFlagCloak, "You've already got a cloak for today!",
                            "Purchase a day's cloak for 12500 credits? "};
constexpr Service kProtection = {27500, 'P', kFlagProtection,
                                 "You've already got Federation protection for today!",
                                 "Pay the Federation 27500 credits to protect you today? "};
constexpr Service kBribe = {45000, 'B', kFlagBribe,
                            "You've already bribed the Federation to leave you alone today!",
                            "Bribe the Federation to leave you alone? "};

// Not offered to a player who cannot pay; refused to one who has it already; charged only once
// its flag file is made. Nobody but the player spends his credits or buys his services, so
// nothing offered changes while he decides.
void offer(Door& door, const Service& s) {
    PlayerRecord& me = door.here.ship;
    const uint16_t own = door.caller.ownPlayer;
    if (me.credits < s.price) return;
    if (door.flagsOf(own) & s.bit) {
        door.colour(4);
        door.print(std::string("\r\n") + s.alreadyBought);
        return;
    }
    door.colour(2);
    if (!door.print(std::string("\r\n") + s.question)) return;
    auto key = Question(door).key();
    if (!key || *key != 'Y') return;
    if (!door.setFlag(own, s.flag)) return;
    me.credits -= s.price;
    saveShip(door);
}

}  // namespace

void offerCloak(Door& door) {
    offer(door, kCloak);
}

void offerProtection(Door& door) {
    if (reloadState(door)) offer(door, kProtection);
}

void offerBribe(Door& door) {
    if (reloadState(door)) offer(door, kBribe);
}

}  // namespace vex
