/*
 * Feeds lines in the form of a .pub file to readPublicKey and checks both results: the key kept as
 * type and base64 text, or no key and a sentence saying why. The good lines come from keys that
 * keyLine makes on the spot, so no key is stored here. Several bad lines are cut or altered from
 * the same text, so that they differ from a good one in a single respect.
 */
#include "host/accounts/public_key.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

// A new key of the type, as its .pub file's line gives it.
std::string keyLine(ssh_keytypes_e type, int bits = 0) {
    ssh_key key = nullptr;
    EXPECT_EQ(ssh_pki_generate(type, bits, &key), SSH_OK);
    // The text is a string of its own, so the key can be freed before it is returned.
    std::string text = publicKeyText(key);
    ssh_key_free(key);
    return text;
}

TEST(PublicKey, TheLineOfAPubFileGivesTheKeyAsTheAccountsKeepIt) {
    const std::string ed25519 = keyLine(SSH_KEYTYPE_ED25519);
    const std::string ecdsa = keyLine(SSH_KEYTYPE_ECDSA_P256, 256);
    // With position 0, rfind can match only at the very start, so this tests the prefix.
    ASSERT_EQ(ed25519.rfind("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5", 0), 0u) << ed25519;
    ASSERT_EQ(ecdsa.rfind("ecdsa-sha2-nistp256 AAAA", 0), 0u) << ecdsa;
    const std::string notAKey =
        "That is not an ssh public key. Paste the one line of your key's .pub file.";
    struct Case {
        std::string line;
        std::optional<std::string> key;
        std::string why;
    };
    // The type and its blank, "ssh-ed25519 ", take 12 characters, so substr(12) is the base64 text
    // alone.
    const Case cases[] = {
        {ed25519, ed25519, ""},
        {"  " + ed25519 + " ann@home  ", ed25519, ""},  // the comment is not kept
        {ecdsa + " x", ecdsa, ""},
        {"", std::nullopt, notAKey},
        {"ssh-ed25519", std::nullopt, notAKey},
        {"ssh-ed25519    ", std::nullopt, notAKey},
        {"ssh-ed25519 AAAAnotbase64!", std::nullopt, notAKey},
        {"ssh-ed25519 " + ed25519.substr(12, 30), std::nullopt, notAKey},  // cut short
        {"rot13-key " + ed25519.substr(12), std::nullopt, notAKey},
        {"ssh-dss AAAAB3NzaC1kc3MAAACBAJGW", std::nullopt,
         "The host does not take ssh-dss keys; an ed25519 key will do."},
        {"ssh-ed25519-cert-v01@openssh.com AAAA", std::nullopt,
         "The host does not take ssh-ed25519-cert-v01@openssh.com keys; an ed25519 key will do."},
        {ed25519 + " " + std::string(2100, 'x'), std::nullopt, notAKey},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a good line must leave it empty.
        std::string why;
        EXPECT_EQ(readPublicKey(c.line, why), c.key) << c.line.substr(0, 60);
        EXPECT_EQ(why, c.why) << c.line.substr(0, 60);
    }
}

}  // namespace
}  // namespace vex::host
