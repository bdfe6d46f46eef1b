/*
 * Runs the account commands in-process against a temporary game directory and compares exit code,
 * output and error text. Every call goes through one helper, which adds the game directory and
 * feeds the typed lines as input. Calls share nothing but the files in that directory, so a step
 * sees what earlier ones wrote and their order matters. The key test also opens a store of its own
 * to check what was saved.
 */
#include "host/accounts/account_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <sstream>

#include "host/accounts/account_store.h"
#include "host/accounts/public_key.h"
#include "tests/support/fake_platform.h"

namespace vex::host {
namespace {

struct Outcome {
    int code;
    std::string out, err;
};

// `args` is taken by value because the game directory is appended to it. With the default `typed`
// the input is at its end from the start.
Outcome account(const test::TempDir& game, std::vector<std::string> args,
                const std::string& typed = "") {
    args.insert(args.end(), {"--game", game.path()});
    std::istringstream in(typed);
    std::ostringstream out, err;
    int code = accountCommand(args, in, out, err);
    return {code, out.str(), err.str()};
}

TEST(AccountCommand, TheListShowsNamesWhenMadeAndLastLogins) {
    // The list prints local times, so the zone is fixed first, and tzset makes the C library take
    // it up. In UTC 1772741647 is 2026-03-05 20:14:07, shown without its seconds.
    setenv("TZ", "UTC", 1);
    tzset();
    test::TempDir game;
    EXPECT_EQ(account(game, {"list"}).out, "zarnhost: no accounts\n");
    // Lines of four fields carry no login or keys. Cy Young's hash is -, which marks a reserved
    // name: the third field, 1772900000, is then shown as the time of the removal, not under MADE.
    game.write("ZARNHOST.ACC",
               "Ann Smith\th1\t1772741647\t203.0.113.9\t1772828047\t198.51.100.7\tssh-ed25519 A\n"
               "Bob Jones\th2\t1772745247\t-\n"
               "Cy Young\t-\t1772900000\t-\t1772800000\t\t\n"
               "Di Lane\th3\t1772745247\t-\nDi  Lane\th4\t1772745247\t-\n");
    Outcome r = account(game, {"list"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(
        r.out,
        "NAME                                 MADE              LAST LOGIN        KEYS  FROM\n"
        "Ann Smith                            2026-03-05 20:14  2026-03-06 20:14  1     "
        "203.0.113.9\n"
        "Bob Jones                            2026-03-05 21:14  never             0     -\n"
        "Cy Young                             -                 2026-03-06 12:26  -     "
        "reserved since 2026-03-07 16:13, its account removed\n"
        "Di Lane                              2026-03-05 21:14  never             0     -; "
        "the game takes it for the same name as another here\n"
        "Di  Lane                             2026-03-05 21:14  never             0     -; "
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
    // Both prompts stand on one line because the typed answers are not echoed to the output.
    // Refused steps expect no prompt: the name is checked before a password is asked for.
    const std::string asked = "New password: Type it again: ";
    // The first step stores ann SMITH, blanks folded but case kept, and later messages show that
    // spelling whatever is typed. Once the name is released nothing is stored, so the second
    // release shows the name as typed.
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
        // Code 2 with no error text in the table stands for the usage message, of which only the
        // start is compared. Bob alone also gives 2 but has a message of its own, compared in
        // full.
        if (s.code != 2 || !s.err.empty()) {
            EXPECT_EQ(r.err, s.err);
        } else {
            EXPECT_EQ(r.err.rfind("usage: zarnhost account list", 0), 0u) << r.err;
        }
    }
}

TEST(AccountCommand, KeysFromAFileAndAResetThatTakesThemAway) {
    test::TempDir game;
    ASSERT_EQ(account(game, {"add", "Ann Smith"}, "new secret\nnew secret\n").code, 0);
    std::string lines;
    for (int i = 0; i < 2; ++i) {
        ssh_key key = nullptr;
        ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key), SSH_OK);
        lines += publicKeyText(key) + " ann@laptop" + std::to_string(i) + "\r\n";
        ssh_key_free(key);
    }
    game.write("keys.pub", "# Ann's keys\n\n" + lines);
    Outcome r = account(game, {"key", "add", "ann smith", game.file("keys.pub")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "zarnhost: added 2 ssh keys to the account Ann Smith\n");
    AccountStore store(game.path());
    std::string error;
    ASSERT_TRUE(store.refresh(error));
    ASSERT_EQ(store.find("Ann Smith")->keys.size(), 2u);
    // The second stored key is found right where the second line begins, so the keys keep the
    // order of the file.
    EXPECT_EQ(lines.find(store.find("Ann Smith")->keys[1]), lines.find('\n') + 1);

    const std::pair<std::string, std::string> bad[] = {
        {"ssh-dss AAAAB3NzaC1kc3MAAACBAJGW\n",
         "line 1: The host does not take ssh-dss keys; an ed25519 key will do.\n"},
        {"# nothing\n", "holds no ssh public key\n"},
    };
    for (const auto& [text, why] : bad) {
        game.write("bad.pub", text);
        r = account(game, {"key", "add", "Ann Smith", game.file("bad.pub")});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "zarnhost: " + game.file("bad.pub") + " " + why);
    }
    r = account(game, {"key", "add", "Bob Jones", game.file("keys.pub")});
    EXPECT_EQ(r.err, "zarnhost: there is no account for Bob Jones\n");
    // A reset is for an account that may be in the wrong hands: its keys go with the password.
    r = account(game, {"reset", "Ann Smith"}, "other secret\nother secret\n");
    EXPECT_EQ(r.out,
              "New password: Type it again: zarnhost: set a new password for Ann Smith and took "
              "away its 2 ssh keys\n");
    // The store still holds the two keys it read before the reset; without this refresh the next
    // check would see them.
    ASSERT_TRUE(store.refresh(error));
    EXPECT_TRUE(store.find("Ann Smith")->keys.empty());
}

}  // namespace
}  // namespace vex::host
