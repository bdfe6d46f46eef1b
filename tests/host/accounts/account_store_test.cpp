#include "host/accounts/account_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "host/accounts/login_limits.h"
#include "host/accounts/password_hash.h"
#include "tests/support/fake_platform.h"

namespace vex::host {
namespace {

TEST(AccountStore, LinesOfTheFile) {
    Account a{"Ann O'Neil", "$argon2id$v=19$x", 1798164702, "203.0.113.9"};
    a.lastLogin = 1798165000;
    a.recent = {"198.51.100.7", "2001:db8::1"};
    a.keys = {"ssh-ed25519 AAAAC3Nz", "ssh-rsa AAAAB3Nz"};
    const std::string line =
        "Ann O'Neil\t$argon2id$v=19$x\t1798164702\t203.0.113.9\t1798165000\t198.51.100.7,"
        "2001:db8::1\tssh-ed25519 AAAAC3Nz,ssh-rsa AAAAB3Nz\n";
    EXPECT_EQ(accountLine(a), line);
    auto back = parseAccountLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(accountLine(*back), line);
    // A reserved name, and a line of the older form, which reads as it always did.
    Account kept{"Bob Jones", "", 1798166000, "-"};
    EXPECT_EQ(accountLine(kept), "Bob Jones\t-\t1798166000\t-\t0\t\t\n");
    ASSERT_TRUE(parseAccountLine("Bob Jones\t-\t1798166000\t-\t0\t\t"));
    EXPECT_TRUE(parseAccountLine("Bob Jones\t-\t1798166000\t-\t0\t\t")->reserved());
    auto old = parseAccountLine("Ann O'Neil\t$argon2id$v=19$x\t1798164702\t203.0.113.9");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->hash, "$argon2id$v=19$x");
    EXPECT_EQ(old->lastLogin, 0);
    EXPECT_TRUE(old->keys.empty());
    for (const char* bad : {"", "Ann\thash\t12", "Ann\thash\t12x\t-", "\thash\t1\t-", "Ann\t\t1\t-",
                            "Ann\thash\t1\t-\textra", "Ann\t-\t1\t-", "Ann\th\t1\t-\tx\t\t",
                            "Ann\th\t1\t-\t0\ta,,b\t", "Ann\th\t1\t-\t0\t\t\textra"})
        EXPECT_FALSE(parseAccountLine(bad)) << bad;
}

TEST(AccountStore, NamesAreComparedAsTheGameSeesThem) {
    test::TempDir dir;
    AccountStore store(dir.path());
    std::string error;
    ASSERT_TRUE(store.refresh(error)) << error;
    EXPECT_TRUE(store.accounts().empty());
    // Stored in the canonical form: blanks folded, none at the ends.
    ASSERT_TRUE(store.add({" Mary  Ann Smith", "h1", 1, "a"}, false, error)) << error;
    EXPECT_EQ(store.accounts().back().name, "Mary Ann Smith");
    for (const char* same : {"mary ann SMITH", "Mary  Ann Smith", "Mary Ann  Smith "}) {
        EXPECT_FALSE(store.add({same, "h2", 2, "b"}, false, error)) << same;
        EXPECT_EQ(error, "there is already an account for Mary Ann Smith");
        ASSERT_NE(store.find(same), nullptr);
        EXPECT_EQ(store.find(same)->hash, "h1");
    }
    ASSERT_TRUE(store.add({"Mary Ann Smithe", "h3", 3, "c"}, false, error));
    ASSERT_TRUE(store.setHash("mary ann  smith", "h4", false, error));
    EXPECT_FALSE(store.setHash("Nobody", "h", false, error));
    EXPECT_EQ(error, "there is no account for Nobody");
    // The file, mode 0600, holds what the store holds, and nothing was left beside it.
    EXPECT_EQ(dir.read("ZARNHOST.ACC"),
              "Mary Ann Smith\th4\t1\ta\t0\t\t\nMary Ann Smithe\th3\t3\tc\t0\t\t\n");
    struct stat st {};
    ASSERT_EQ(stat(dir.file("ZARNHOST.ACC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(dir.exists("ZARNHOST.ACC.new"));
}

TEST(AccountStore, NamesOfAnOlderFileThatTheGameTakesForOneAreReportedNotMerged) {
    test::TempDir dir;
    dir.write("ZARNHOST.ACC",
              "Mary Ann Smith\th1\t1\ta\nBob Jones\th2\t2\tb\nMary  Ann Smith\th3\t3\tc\n"
              "mary ann smith\th4\t4\td\n");
    AccountStore store(dir.path());
    std::string error;
    ASSERT_TRUE(store.refresh(error)) << error;
    auto groups = store.collisions();
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> names;
    for (const Account* a : groups[0]) names.push_back(a->name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Mary Ann Smith", "Mary  Ann Smith", "mary ann smith"}));
    // None of them is the account for the name, and none may be added beside them.
    EXPECT_EQ(store.find("Mary Ann Smith"), nullptr);
    EXPECT_NE(store.find("Bob Jones"), nullptr);
    EXPECT_FALSE(store.add({"Mary Ann  Smith", "h", 5, "e"}, true, error));
    // The sysop names one as it is stored; the others' names are still held by the last.
    EXPECT_FALSE(store.remove("MARY ANN SMITH", error));
    EXPECT_EQ(error,
              "the name MARY ANN SMITH fits \"Mary Ann Smith\", \"Mary  Ann Smith\", "
              "\"mary ann smith\", which the game takes for one; give the name as it is "
              "stored, blanks included");
    ASSERT_TRUE(store.remove("Mary  Ann Smith", error)) << error;
    ASSERT_TRUE(store.remove("mary ann smith", error)) << error;
    EXPECT_TRUE(store.collisions().empty());
    ASSERT_NE(store.find("mary  ann smith"), nullptr);
    EXPECT_EQ(store.find("mary  ann smith")->hash, "h1");
}

TEST(AccountStore, ARemovedNameStaysReservedUntilReleasedOrAddedAgain) {
    test::TempDir dir;
    AccountStore store(dir.path());
    std::string error;
    ASSERT_TRUE(store.add({"Ann Smith", "h1", 1, "a"}, false, error));
    ASSERT_TRUE(store.addKey("ann smith", "ssh-ed25519 AAAA", error));
    ASSERT_TRUE(store.remove("ANN SMITH", error));
    EXPECT_EQ(store.find("Ann Smith"), nullptr);
    ASSERT_EQ(store.named("Ann Smith").size(), 1u);
    const Account& kept = *store.named("Ann Smith")[0];
    EXPECT_TRUE(kept.reserved());
    EXPECT_TRUE(kept.keys.empty());
    EXPECT_GT(kept.created, 1);  // when it was removed
    // Nobody registers it, nor is it an account to change.
    EXPECT_FALSE(store.add({"Ann  Smith", "h2", 2, "b"}, false, error));
    EXPECT_EQ(error, "the name Ann Smith is reserved");
    EXPECT_FALSE(store.setHash("Ann Smith", "h", false, error));
    EXPECT_FALSE(store.remove("Ann Smith", error));
    EXPECT_EQ(error, "there is no account for Ann Smith (the name is reserved)");
    // The sysop's add takes it back; a released name can be registered by anyone.
    ASSERT_TRUE(store.add({"Ann Smith", "h3", 3, "-"}, true, error)) << error;
    ASSERT_NE(store.find("Ann Smith"), nullptr);
    EXPECT_EQ(store.find("Ann Smith")->hash, "h3");
    EXPECT_EQ(store.accounts().size(), 1u);
    EXPECT_FALSE(store.release("Ann Smith", error));
    EXPECT_EQ(error, "Ann Smith is an account, not a reserved name");
    ASSERT_TRUE(store.remove("Ann Smith", error));
    ASSERT_TRUE(store.release("ann smith", error)) << error;
    EXPECT_TRUE(store.accounts().empty());
    ASSERT_TRUE(store.add({"Ann Smith", "h4", 4, "c"}, false, error)) << error;
}

TEST(AccountStore, LoginsAndKeysOfAnAccount) {
    test::TempDir dir;
    AccountStore store(dir.path());
    std::string error;
    ASSERT_TRUE(store.add({"Ann Smith", "h1", 1, "a"}, false, error));
    // The latest login addresses, the latest first, each once.
    for (const char* address : {"x", "y", "x", "z", "v", "w"})
        ASSERT_TRUE(store.recordLogin("ann smith", address, 50, error)) << error;
    EXPECT_EQ(store.find("Ann Smith")->recent, (std::vector<std::string>{"w", "v", "z", "x"}));
    EXPECT_EQ(store.find("Ann Smith")->lastLogin, 50);
    for (std::size_t i = 0; i < kMostKeys; ++i)
        ASSERT_TRUE(store.addKey("Ann Smith", "ssh-ed25519 K" + std::to_string(i), error));
    EXPECT_FALSE(store.addKey("Ann Smith", "ssh-ed25519 K0", error));
    EXPECT_EQ(error, "the account Ann Smith has this key already");
    EXPECT_FALSE(store.addKey("Ann Smith", "ssh-ed25519 more", error));
    EXPECT_EQ(error, "the account Ann Smith has 8 keys, the most it may have");
    // A new password keeps the keys, unless it drops them.
    ASSERT_TRUE(store.setHash("Ann Smith", "h2", false, error));
    EXPECT_EQ(store.find("Ann Smith")->keys.size(), kMostKeys);
    ASSERT_TRUE(store.setHash("Ann Smith", "h3", true, error));
    EXPECT_TRUE(store.find("Ann Smith")->keys.empty());
}

TEST(AccountStore, ChangesByAnotherProgramAreSeenAndKept) {
    test::TempDir dir;
    AccountStore host(dir.path()), sysop(dir.path());
    std::string error;
    ASSERT_TRUE(host.refresh(error) && sysop.refresh(error));
    ASSERT_TRUE(host.add({"Ann Smith", "h1", 1, "a"}, false, error));
    // The sysop's store has not read the file since, yet adds beside Ann, not over her.
    ASSERT_TRUE(sysop.add({"Bob Jones", "h2", 2, "-"}, true, error));
    ASSERT_TRUE(host.refresh(error));
    EXPECT_NE(host.find("bob jones"), nullptr);
    EXPECT_NE(host.find("ann smith"), nullptr);
    // The limits on new accounts are checked against the file as it is when the account is
    // added, not as this store read it before.
    const RegistrationLimits two{true, 9, 2};
    auto admit = [&](const std::vector<Account>& accounts) {
        return registrationProblem(accounts, "c", 3, two);
    };
    EXPECT_FALSE(host.add({"Cy Young", "h3", 3, "c"}, false, error, admit));
    EXPECT_EQ(error, "No more new accounts can be made today.");
    EXPECT_EQ(host.find("cy young"), nullptr);
    // A damaged file is reported, and what was read before stays.
    dir.write("ZARNHOST.ACC", "Ann Smith\th1\t1\ta\nbroken line\n");
    EXPECT_FALSE(host.refresh(error));
    EXPECT_EQ(error, dir.file("ZARNHOST.ACC") + " is damaged at line 2");
    EXPECT_NE(host.find("bob jones"), nullptr);
}

TEST(PasswordHash, SaltedArgon2idThatOnlyTheRightPasswordMatches) {
    std::string a = hashPassword("correct horse"), b = hashPassword("correct horse");
    EXPECT_EQ(a.rfind("$argon2id$", 0), 0u) << a;
    EXPECT_NE(a, b);  // salted
    EXPECT_TRUE(passwordMatches(a, "correct horse"));
    EXPECT_FALSE(passwordMatches(a, "correct hors"));
    EXPECT_FALSE(passwordMatches("", "correct horse"));
    EXPECT_FALSE(passwordMatches("not a hash", ""));
    std::string secret = "secret";
    wipe(secret);
    EXPECT_EQ(secret, "");
}

}  // namespace
}  // namespace vex::host
