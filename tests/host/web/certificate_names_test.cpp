/*
 * Checks which host names are read from a certificate file, using certificates that the openssl
 * command makes on the spot, so that command must be installed. Alternative names come first, in
 * the order given; the subject's name is used when no DNS name is among them. A file that is
 * absent or holds no certificate gives an empty list.
 */
#include "host/web/certificate_names.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/fake_platform.h"

namespace vex::host {
namespace {

// A certificate made with openssl in dir, its subject's name and alternative names as given.
std::string certificate(const test::TempDir& dir, const std::string& name,
                        const std::string& subject, const std::string& alternatives) {
    // The parts reach the shell unquoted, so the arguments must hold no blanks. With -nodes the
    // key gets no passphrase, which openssl would otherwise stop to ask for.
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + subject +
                          (alternatives.empty() ? "" : " -addext subjectAltName=" + alternatives) +
                          " -keyout " + dir.file(name + ".key") + " -out " + dir.file(name) +
                          " >/dev/null 2>&1";
    // The command is shown on failure because its own output has been thrown away.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return dir.file(name);
}

TEST(CertificateNames, TheAlternativeNamesOrElseTheSubjectsName) {
    test::TempDir dir;
    EXPECT_EQ(certificateNames(certificate(dir, "both.pem", "ignored.example",
                                           "DNS:game.example.org,DNS:*.example.net,"
                                           "IP:192.0.2.5,IP:2001:db8::7")),
              (std::vector<std::string>{"game.example.org", "*.example.net", "192.0.2.5",
                                        "2001:db8::7"}));
    // Addresses alone leave the subject's name its place.
    EXPECT_EQ(certificateNames(certificate(dir, "address.pem", "game.example.org", "IP:127.0.0.1")),
              (std::vector<std::string>{"127.0.0.1", "game.example.org"}));
    // Empty alternatives leave -addext out, so the subject's name is the one to be found.
    EXPECT_EQ(certificateNames(certificate(dir, "plain.pem", "game.example.org", "")),
              (std::vector<std::string>{"game.example.org"}));
    dir.write("junk.pem", "not a certificate\n");
    EXPECT_TRUE(certificateNames(dir.file("junk.pem")).empty());
    EXPECT_TRUE(certificateNames(dir.file("none.pem")).empty());
}

}  // namespace
}  // namespace vex::host
