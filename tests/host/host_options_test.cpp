/*
 * Runs command lines through parseOptions and checks the outcome: options filled in, or none and a
 * message that can be shown as it stands. The first test covers defaults, values at the ends of
 * their ranges, and what doorOptions passes on to each door. The second goes through lines that
 * must be refused and compares each message in full, so a change of wording in the parser has to
 * be made here as well. Help is a third outcome, with a flag of its own.
 */
#include "host/host_options.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

TEST(HostOptions, DefaultsAndValues) {
    auto none = parseOptions({});
    // An ASSERT, since the lines below read through options and must not run without it.
    ASSERT_TRUE(none.options);
    EXPECT_EQ(none.options->address, "127.0.0.1");
    EXPECT_EQ(none.options->port, "2323");
    EXPECT_EQ(none.options->sshPort, "");
    EXPECT_EQ(none.options->minutes, 30);
    EXPECT_EQ(none.options->gameDirectory, ".");
    EXPECT_EQ(none.options->door, "");
    EXPECT_TRUE(none.options->registration.open);
    EXPECT_EQ(none.options->registration.perAddress, 3);
    EXPECT_EQ(none.options->registration.perDay, 20);
    EXPECT_FALSE(none.options->shared);
    EXPECT_EQ(none.options->web.port, "");
    EXPECT_EQ(none.options->logFile, "");
    EXPECT_EQ(none.options->stopGrace, 10);
    EXPECT_EQ(none.options->user, "");

    // Zero is a value in its own right for the port and for accounts per address, not a sign that
    // the option was left out; 9999 is the highest the account limits take.
    auto all = parseOptions({"--address", "::1", "--port", "0", "--ssh", "2222", "--minutes", "12",
                             "--game", "/srv/game", "--door", "/opt/zarn", "--no-register",
                             "--accounts-per-address", "0", "--accounts-per-day", "9999"});
    ASSERT_TRUE(all.options);
    EXPECT_EQ(all.options->address, "::1");
    EXPECT_EQ(all.options->port, "0");
    EXPECT_EQ(all.options->sshPort, "2222");
    EXPECT_EQ(all.options->minutes, 12);
    EXPECT_EQ(all.options->gameDirectory, "/srv/game");
    EXPECT_EQ(all.options->door, "/opt/zarn");
    EXPECT_FALSE(all.options->registration.open);
    EXPECT_EQ(all.options->registration.perAddress, 0);
    EXPECT_EQ(all.options->registration.perDay, 9999);

    // The shared game: a sensible number of callers unless told, and 1 to 64 when told.
    // Each door is told so, and whether its captains may talk.
    struct Shared {
        std::vector<std::string> args;
        int callers;
        std::vector<std::string> door;
    };
    // The order of the options does not matter: --callers and --no-talk may come before the
    // --shared they depend on, so that can be judged only once the whole line is read. The door
    // gets --shared first however the host was told, and the number of callers is not passed on.
    const Shared shared[] = {{{"--shared"}, 8, {"--shared"}},
                             {{"--callers", "1", "--shared"}, 1, {"--shared"}},
                             {{"--shared", "--callers", "64"}, 64, {"--shared"}},
                             {{"--no-talk", "--shared"}, 8, {"--shared", "--no-talk"}}};
    for (const Shared& c : shared) {
        auto parsed = parseOptions(c.args);
        ASSERT_TRUE(parsed.options) << parsed.message;
        EXPECT_TRUE(parsed.options->shared);
        EXPECT_EQ(parsed.options->callers, c.callers);
        EXPECT_EQ(doorOptions(*parsed.options), c.door);
    }
    // Without --shared the door is given no options at all.
    EXPECT_TRUE(doorOptions(*none.options).empty());
    // The one option repeated here is --web-host, and its values add up in the order given instead
    // of the last one winning. A leading "*." is accepted.
    auto web = parseOptions({"--web", "8080", "--web-cert", "c.pem", "--web-key", "k.pem",
                             "--web-root", "/srv/page", "--web-proxy", "127.0.0.1", "--web-host",
                             "game.example.org", "--web-host", "*.example.net"});
    ASSERT_TRUE(web.options) << web.message;
    EXPECT_EQ(web.options->web.port, "8080");
    EXPECT_EQ(web.options->web.certificate, "c.pem");
    EXPECT_EQ(web.options->web.key, "k.pem");
    EXPECT_EQ(web.options->web.root, "/srv/page");
    EXPECT_EQ(web.options->web.proxy, "127.0.0.1");
    EXPECT_EQ(web.options->web.hosts,
              (std::vector<std::string>{"game.example.org", "*.example.net"}));
    // A grace of 0 is allowed, and 3600 below is the longest; 3601 is among the wrong lines of the
    // next test.
    auto service =
        parseOptions({"--log", "/var/log/zarnhost.log", "--stop-grace", "0", "--user", "vexmoor"});
    ASSERT_TRUE(service.options) << service.message;
    EXPECT_EQ(service.options->logFile, "/var/log/zarnhost.log");
    EXPECT_EQ(service.options->stopGrace, 0);
    EXPECT_EQ(service.options->user, "vexmoor");
    EXPECT_EQ(parseOptions({"--stop-grace", "3600"}).options->stopGrace, 3600);
}

TEST(HostOptions, WrongCommandLinesAreExplained) {
    struct Wrong {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string port = "zarnhost: --port takes a number from 0 to 65535\n";
    const std::string minutes = "zarnhost: --minutes takes a number from 1 to 999\n";
    const std::string callers = "zarnhost: --callers takes a number from 1 to 64\n";
    const std::string pair = "zarnhost: --web-cert and --web-key go together\n";
    const std::string needWeb = "zarnhost: the --web-... options need --web PORT\n";
    const std::string webHost = "zarnhost: --web-host takes a host name or an address\n";
    // Unknown options are answered with the usage text as well; the other mistakes get one line. A
    // number must fill its whole value, so "23x" is refused like 65536. An option without a value
    // takes none from the next word: in "--no-register x" the x is read as an option of its own. A
    // certificate and key given together without --web get the message about --web, not the one
    // about the pair. For --log and --user an empty value counts as none, while --minutes answers
    // it with its range.
    const Wrong wrong[] = {
        {{"--port"}, "zarnhost: --port needs a value\n"},
        {{"--port", "65536"}, port},
        {{"--port", "23x"}, port},
        {{"--port", "-1"}, port},
        {{"--ssh"}, "zarnhost: --ssh needs a value\n"},
        {{"--ssh", "65536"}, "zarnhost: --ssh takes a number from 0 to 65535\n"},
        {{"--minutes", "0"}, minutes},
        {{"--minutes", "1000"}, minutes},
        {{"--minutes", ""}, minutes},
        {{"--bogus"}, "zarnhost: unknown option --bogus\n" + usageText()},
        {{"2323"}, "zarnhost: unknown option 2323\n" + usageText()},
        {{"--accounts-per-day", "-1"},
         "zarnhost: --accounts-per-day takes a number from 0 to 9999\n"},
        {{"--accounts-per-address", "10000"},
         "zarnhost: --accounts-per-address takes a number from 0 to 9999\n"},
        {{"--no-register", "x"}, "zarnhost: unknown option x\n" + usageText()},
        {{"--shared", "--callers", "0"}, callers},
        {{"--shared", "--callers", "65"}, callers},
        {{"--shared", "--callers"}, "zarnhost: --callers needs a value\n"},
        {{"--callers", "4"},
         "zarnhost: --callers needs --shared (without it one caller plays at a time)\n"},
        {{"--no-talk"}, "zarnhost: --no-talk needs --shared (only captains there talk)\n"},
        {{"--web", "http"}, "zarnhost: --web takes a port number from 0 to 65535\n"},
        {{"--web", "8080", "--web-cert", "c.pem"}, pair},
        {{"--web", "8080", "--web-key", "k.pem"}, pair},
        {{"--web-root", "/srv/page"}, needWeb},
        {{"--web-cert", "c.pem", "--web-key", "k.pem"}, needWeb},
        {{"--web-host", "game.example.org"}, needWeb},
        {{"--web", "8080", "--web-host", "game example"}, webHost},
        {{"--web", "8080", "--web-host", "*."}, webHost},
        {{"--web", "8080", "--web-host", ".example.org"}, webHost},
        {{"--web", "8080", "--web-host", "game.example.org/"}, webHost},
        {{"--stop-grace", "3601"}, "zarnhost: --stop-grace takes a number from 0 to 3600\n"},
        {{"--stop-grace", "soon"}, "zarnhost: --stop-grace takes a number from 0 to 3600\n"},
        {{"--log"}, "zarnhost: --log needs a value\n"},
        {{"--log", ""}, "zarnhost: --log needs a value\n"},
        {{"--user", ""}, "zarnhost: --user needs a value\n"},
    };
    // One case's failure does not stop the others, and the arguments are printed with it to tell
    // which line went wrong.
    for (const Wrong& w : wrong) {
        auto parsed = parseOptions(w.args);
        EXPECT_FALSE(parsed.options) << ::testing::PrintToString(w.args);
        // A wrong line is not a request for help, even where its message ends with the usage text.
        EXPECT_FALSE(parsed.help);
        EXPECT_EQ(parsed.message, w.message) << ::testing::PrintToString(w.args);
    }
    // Help carries the usage text alone, without the "unknown option" line in front.
    auto help = parseOptions({"--help"});
    EXPECT_TRUE(help.help);
    EXPECT_EQ(help.message, usageText());
}

}  // namespace
}  // namespace vex::host
