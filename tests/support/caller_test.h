// A test of one caller's commands on a hand-made universe in a real game directory: the test
// edits the universe first, then start() writes it and opens the session as the caller.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/file_names.h"
#include "door/commands/commands.h"
#include "tests/support/door_fixture.h"

namespace vex::test {

class CallerTest : public ::testing::Test {
  protected:
    DoorFixture fx;
    Universe u = Universe::basic();

    // Adds a human player's ship (real name "<alias> Real") at the end of the player file.
    void addPlayer(const std::string& alias, uint16_t sector) {
        u.players.push_back(makePlayer(alias + " Real", alias, sector));
    }
    PlayerRecord& player(uint16_t n) { return u.players[n]; }

    // Writes the universe and opens the session as the caller, with the line kept up after the
    // typed keys and what start-up printed taken away.
    Door& start(uint16_t caller = kFirstShip) {
        u.save(fx.dir);
        fx.platform.line.hangUpWhenDrained = false;
        fx.open();
        fx.playAs(caller);
        fx.takeOutput();
        return *fx.door;
    }
    // Types the keys and runs the command.
    After run(After (*command)(Door&), std::string_view keys) {
        fx.type(keys);
        return command(*fx.door);
    }
    std::string log() const { return fx.dir.read(kLogFile); }
    // Runs the command as the caller with the keys typed, and returns what it printed from the
    // first marker on (all of it when the marker never came).
    std::string runFrom(After (*command)(Door&), std::string_view keys, std::string_view marker,
                        After expected) {
        start();
        EXPECT_EQ(run(command, keys), expected);
        std::string out = fx.takeOutput();
        std::size_t at = out.find(marker);
        return at == std::string::npos ? out : out.substr(at);
    }
};

}  // namespace vex::test
