#include "host/accounts/account_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <sstream>

#include "tests/support/fake_platform.h"

namespace vex::host {
namespace {

struct Outcome {
    int code;
    std::string out, err;
};

Outcome account(const test::TempDir& game, std::vector<std::string> args,
                const std::string& typed = "") {
    args.insert(args.end(), {"--game", game.path()});
    std::istringstream in(typed);
    std::ostringstream out, err;
    int code = accountCommand(args, in, out, err);
    return {code, out.str(), err.str()};
}

TEST(AccountCommand, TheListShowsNamesWhenMadeAndLastLogins) {
    setenv("TZ", "UTC", 1);
    tzset();
    test::TempDir game;
    EXPECT_EQ(account(game, {"list"}).out, "zarnhost: no accounts\n");
    game.write("ZARNHOST.ACC",
               "Ann Smith\th1\t1772741647\t203.0.113.9\t1772828047\t198.51.100.7\tssh-ed25519 A\n"
               "Bob Jones\th2\t1772745247\t-\n"
               "Cy Young\t-\t1772900000\t-\t1772800000\t\t\n"
               "Di Lane\th3\t1772745247\t-\nDi  Lane\th4\t1772745247\t-\n");
    Outcome r = account(game, {"list"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "NAME                                 MADE              LAST LOGIN        FROM\n"
              "Ann Smith                            2026-03-05 20:14  2026-03-06 20:14  "
              "203.0.113.9\n"
              "Bob Jones                            2026-03-05 21:14  never             -\n"
              "Cy Young                             -                 2026-03-06 12:26  "
              "reserved since 2026-03-07 16:13, its account removed\n"
              "Di Lane                              2026-03-05 21:14  never             -; "
              "the game takes it for the same name as another here\n"
              "Di  Lane                             2026-03-05 21:14  never             -; "
              "the game takes it for the same name as another here\n");
}

TEST(AccountCommand, ChangesNameTheAccountAsStored) {
    test::TempDir game;
    const std::string twice = "new secret\nnew secret\n";
    struct Step {
        std::vector<std::string> args;
        std::string typed;
        int code;
        std::string out, err;
    };
    const std::string asked = "New password: Type it again: ";
    const Step steps[] = {
        {{"add", "  ann   SMITH "},
         twice,
         0,
         asked + "zarnhost: added the account ann SMITH\n",
         ""},
        {{"add", "Ann Smith"},
         twice,
         1,
         "",
         "zarnhost: there is already an account for ann SMITH\n"},
        {{"reset", "ANN smith"},
         twice,
         0,
         asked + "zarnhost: set a new password for ann SMITH\n",
         ""},
        {{"remove", "Ann  Smith"},
         "",
         0,
         "zarnhost: removed the account ann SMITH; nobody may register its name until it is "
         "released\n",
         ""},
        {{"reset", "Ann Smith"},
         twice,
         1,
         "",
         "zarnhost: there is no account for ann SMITH (its name is reserved)\n"},
        {{"release", "Ann Smith"}, "", 0, "zarnhost: released the name ann SMITH\n", ""},
        {{"release", "Ann Smith"}, "", 1, "", "zarnhost: there is no account for Ann Smith\n"},
        {{"remove", "Bob"}, "", 1, "", "zarnhost: there is no account for Bob\n"},
        {{"add", "Bob"}, twice, 2, "", "zarnhost: Please type both a first and a last name.\n"},
        {{"reset"}, "", 2, "", ""},
        {{"list", "Ann"}, "", 2, "", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args[0] + (s.args.size() > 1 ? " " + s.args[1] : ""));
        Outcome r = account(game, s.args, s.typed);
        EXPECT_EQ(r.code, s.code);
        EXPECT_EQ(r.out, s.out);
        if (s.code != 2 || !s.err.empty()) {
            EXPECT_EQ(r.err, s.err);
        } else {
            EXPECT_EQ(r.err.rfind("usage: zarnhost account list", 0), 0u) << r.err;
        }
    }
}

}  // namespace
}  // namespace vex::host
