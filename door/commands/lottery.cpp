// The lottery offered at login: a number to guess, a shrinking jackpot and a turn prize.
#include "door/commands/lottery.h"

#include "common/byte_order.h"
#include "common/text.h"
#include "door/commands/question.h"

namespace vex {
namespace {

constexpr uint16_t kLastJackpot = 2501;

}  // namespace

uint16_t lotteryNumber(const ClockReading& t) {
    uint16_t date = static_cast<uint16_t>(t.year ^ ((t.month << 8) | t.day));
    uint16_t time =
        static_cast<uint16_t>(((t.hour << 8) | t.minute) ^ ((t.second << 8) | t.hundredths));
    return static_cast<uint16_t>((date ^ time) & 511);
}

uint16_t nextJackpot(uint16_t jackpot) {
    return static_cast<uint16_t>((jackpot + 2500u) / 2);
}
bool lotteryOver(uint16_t jackpot) {
    return jackpot < kLastJackpot;
}
uint16_t nextTurnPrize(uint16_t prize) {
    return static_cast<uint16_t>(prize / 4);
}

bool lottery(Door& door) {
    const uint16_t winning = lotteryNumber(door.platform.clock().now());
    uint16_t jackpot = kFirstJackpot;
    uint16_t turnPrize = kFirstTurnPrize;
    PlayerRecord& me = door.here.ship;
    for (;;) {
        if (me.turns == 0) return true;
        if (me.credits < kLotteryStake) {
            door.colour(3);
            return door.print("\r\nYou don't have 10 credits to play the lottery.");
        }
        door.colour(13);
        if (!door.print("\r\n" + fillTemplate("##### credits are now in the jackpot", {jackpot}) +
                        "\r\n"))
            return false;
        door.colour(2);
        if (!door.print("Play the lottery for 10 credits? ")) return false;
        // Nobody else spends the caller's credits or turns: the stake is there still once the
        // answer is in, and every change is made to the ship as it is then.
        auto key = Question(door).key();
        if (!key) return false;
        if (*key != 'Y') return true;
        me.credits -= kLotteryStake;
        me.turns -= 1;
        if (!saveShip(door)) return false;
        door.colour(9);
        if (!door.print("What do you think the winning number is? (0-511): ")) return false;
        auto line = Question(door).line();
        if (!line) return false;
        door.colour(12);
        const uint16_t guess = parseNumber(*line);
        if (guess == winning) {
            // The prize is paid even when the line drops during the announcement.
            bool shown = door.print("\r\nYou got it right! You won the jackpot!");
            door.appendLog(me.alias.text(), " won the lottery");
            me.credits = addCapped(me.credits, jackpot);
            me.turns = addCapped(me.turns, turnPrize);
            return saveShip(door) && shown;
        }
        if (!door.print(guess > winning ? "\r\nYou're guess was too high!"
                                        : "\r\nYou're guess was too low!"))
            return false;
        jackpot = nextJackpot(jackpot);
        if (lotteryOver(jackpot)) return true;
        turnPrize = nextTurnPrize(turnPrize);
    }
}

}  // namespace vex
