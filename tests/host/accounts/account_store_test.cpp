#include "host/accounts/account_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "host/accounts/password_hash.h"
#include "tests/support/fake_platform.h"

namespace vex::host {
namespace {

TEST(AccountStore, LinesOfTheFile) {
    Account a{"Ann O'Neil", "$argon2id$v=19$x", 1798164702, "203.0.113.9"};
    EXPECT_EQ(accountLine(a), "Ann O'Neil\t$argon2id$v=19$x\t1798164702\t203.0.113.9\n");
    auto back = parseAccountLine("Ann O'Neil\t$argon2id$v=19$x\t1798164702\t203.0.113.9");
    ASSERT_TRUE(back);
    EXPECT_EQ(accountLine(*back), accountLine(a));
    for (const char* bad : {"", "Ann\thash\t12", "Ann\thash\t12x\t-", "\thash\t1\t-", "Ann\t\t1\t-",
                            "Ann\thash\t1\t-\textra"})
        EXPECT_FALSE(parseAccountLine(bad)) << bad;
}

TEST(AccountStore, NamesAreComparedAsTheGameComparesThem) {
    test::TempDir dir;
    AccountStore store(dir.path());
    std::string error;
    ASSERT_TRUE(store.refresh(error)) << error;
    EXPECT_TRUE(store.accounts().empty());
    ASSERT_TRUE(store.add({"Ann Smith", "h1", 1, "a"}, error)) << error;
    EXPECT_FALSE(store.add({"ann SMITH", "h2", 2, "b"}, error));
    EXPECT_EQ(error, "there is already an account for Ann Smith");
    ASSERT_TRUE(store.add({"Ann Smithe", "h3", 3, "c"}, error));
    ASSERT_NE(store.find("ANN smith"), nullptr);
    EXPECT_EQ(store.find("ANN smith")->hash, "h1");
    EXPECT_EQ(store.find("Ann  Smith"), nullptr);
    ASSERT_TRUE(store.setHash("ann smith", "h4", error));
    ASSERT_TRUE(store.remove("ANN SMITHE", error));
    EXPECT_FALSE(store.remove("Nobody", error));
    EXPECT_FALSE(store.setHash("Nobody", "h", error));
    // The file, mode 0600, holds what the store holds, and nothing was left beside it.
    EXPECT_EQ(dir.read("ZARNHOST.ACC"), "Ann Smith\th4\t1\ta\n");
    struct stat st {};
    ASSERT_EQ(stat(dir.file("ZARNHOST.ACC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(dir.exists("ZARNHOST.ACC.new"));
}

TEST(AccountStore, ChangesByAnotherProgramAreSeenAndKept) {
    test::TempDir dir;
    AccountStore host(dir.path()), sysop(dir.path());
    std::string error;
    ASSERT_TRUE(host.refresh(error) && sysop.refresh(error));
    ASSERT_TRUE(host.add({"Ann Smith", "h1", 1, "a"}, error));
    // The sysop's store has not read the file since, yet adds beside Ann, not over her.
    ASSERT_TRUE(sysop.add({"Bob Jones", "h2", 2, "-"}, error));
    ASSERT_TRUE(host.refresh(error));
    EXPECT_NE(host.find("bob jones"), nullptr);
    EXPECT_NE(host.find("ann smith"), nullptr);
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
