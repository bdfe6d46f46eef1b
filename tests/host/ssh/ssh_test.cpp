/*
 * Checks how an ssh user name is matched to an account, and how the host's key file is made, read
 * back and refused. The name test runs over tables in memory, while the key tests work on real
 * files in temporary game directories of their own. A good key is made first where a test needs
 * one to reopen or to cut pieces from. Error texts are compared whole, so new wording in the key
 * code has to be repeated here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/ssh/ssh_host_key.h"
#include "host/ssh/ssh_names.h"
#include "tests/support/fake_platform.h"

namespace vex::host {
namespace {

TEST(SshNames, AUserNameNamesItsAccount) {
    // Some rows are rivals on purpose: with blanks turned into underscores, Bo_b Jones and Bo
    // b_Jones both read bo_b_jones, and the two Di Lanes differ only by a doubled blank. A name
    // that fits two accounts must find neither.
    const std::vector<Account> accounts = {
        {"Ann Smith", "h", 0, "-"},  {"Mary Ann Lee", "h", 0, "-"}, {"Bo_b Jones", "h", 0, "-"},
        {"Bo b_Jones", "h", 0, "-"}, {"Cy Young", "", 0, "-"},  // reserved
        {"Di Lane", "h", 0, "-"},                               // two that an older file holds
        {"Di  Lane", "h", 0, "-"},
    };
    struct Case {
        std::string user;
        const char* account;  // nullptr: none
    };
    const Case cases[] = {
        {"Ann Smith", "Ann Smith"},
        {"ann smith", "Ann Smith"},
        {"ANN_SMITH", "Ann Smith"},
        {"ann_smith", "Ann Smith"},
        {"mary_ann_lee", "Mary Ann Lee"},
        {"Bo_b Jones", "Bo_b Jones"},
        {"Mary Ann_Lee", nullptr},  // a blank, so only the name as it is counts
        {"bo_b_jones", nullptr},    // two accounts fit
        {"ann.smith", nullptr},
        {"annsmith", nullptr},
        {"Ann  Smith ", "Ann Smith"},
        {std::string("Ann Smith\0x", 11), nullptr},
        {"cy_young", nullptr},
        {"Di Lane", nullptr},
        {"di_lane", nullptr},
        {"Ann Smith\r", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const Account* found = accountForUser(accounts, c.user);
        // A null result and a null expectation both become "none", so the two sides compare as
        // text. The user goes through printable because one holds a NUL and another a CR.
        EXPECT_EQ(found ? found->name : "none", c.account ? c.account : "none")
            << printable(c.user);
    }
    // Case is ignored but the word must be whole; even a trailing blank, which the account lookup
    // forgives, makes it an ordinary user name.
    for (const char* user : {"new", "NEW", "New"}) EXPECT_TRUE(asksForNewAccount(user)) << user;
    for (const char* user : {"newt", "new ", "ne", "new_user"})
        EXPECT_FALSE(asksForNewAccount(user));
    // Escape and newline each turn into a question mark, so a user name can't steer a terminal or
    // break a log line; the result is cut at 40 characters.
    EXPECT_EQ(printable("\x1b[2Jroot\n"), "?[2Jroot?");
    EXPECT_EQ(printable(std::string(50, 'x')), std::string(40, 'x'));
}

TEST(SshHostKey, MadeOnceAndKeptAsItIs) {
    test::TempDir game;
    std::string error, fingerprint;
    {
        // The block ends this key's life before the directory is opened again, so the second
        // object has just the file to go by.
        SshHostKey key;
        ASSERT_TRUE(key.open(game.path(), error)) << error;
        EXPECT_TRUE(key.made());
        fingerprint = key.fingerprint();
    }
    // The form ssh-keygen -l shows: SHA256, then 32 bytes in base64 without padding.
    EXPECT_EQ(fingerprint.rfind("SHA256:", 0), 0u);
    // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters, after the 7 of the
    // prefix.
    EXPECT_EQ(fingerprint.size(), 7u + 43u);
    struct stat st {};
    ASSERT_EQ(stat(game.file(kHostKeyFile).c_str(), &st), 0);
    // The mask drops the file type bits; what is left must let the owner read and write, and
    // nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(game.path()))
        files.push_back(entry.path().filename());
    // The listing must hold the key file alone, so a temporary file left over from writing it
    // would fail here.
    EXPECT_EQ(files, std::vector<std::string>{kHostKeyFile});
    const std::string bytes = game.read(kHostKeyFile);

    SshHostKey again;
    ASSERT_TRUE(again.open(game.path(), error)) << error;
    EXPECT_FALSE(again.made());
    EXPECT_EQ(again.fingerprint(), fingerprint);
    EXPECT_EQ(game.read(kHostKeyFile), bytes);
}

TEST(SshHostKey, ADamagedKeyIsAnErrorAndStaysAsItIs) {
    std::string good;
    {
        test::TempDir game;
        std::string error;
        SshHostKey key;
        ASSERT_TRUE(key.open(game.path(), error)) << error;
        good = game.read(kHostKeyFile);
    }
    // The empty file counts as damaged, not as absent: making a new key over it would change the
    // host's identity unasked. The last two lose the end and the beginning of a good key.
    for (const std::string& damaged : {std::string(), std::string("not a key\n"),
                                       good.substr(0, good.size() / 2), good.substr(40)}) {
        SCOPED_TRACE(damaged);
        test::TempDir game;
        game.write(kHostKeyFile, damaged);
        SshHostKey key;
        std::string error;
        EXPECT_FALSE(key.open(game.path(), error));
        EXPECT_EQ(error, "the ssh host key " + game.file(kHostKeyFile) +
                             " is damaged; restore it from a backup, or remove it to make a new "
                             "one (callers will be warned that the host has changed)");
        EXPECT_EQ(game.read(kHostKeyFile), damaged);
    }
    test::TempDir game;
    // A directory in the key's place is there but can't be read as a file, and gets a message of
    // its own, not the advice for a damaged key.
    std::filesystem::create_directory(game.file(kHostKeyFile));
    SshHostKey key;
    std::string error;
    EXPECT_FALSE(key.open(game.path(), error));
    EXPECT_EQ(error,
              "cannot read the ssh host key " + game.file(kHostKeyFile) + ": not a key file");
}

}  // namespace
}  // namespace vex::host
