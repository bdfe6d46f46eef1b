// Passwords as libsodium keeps them: a salted Argon2id hash in its own text form, checked in
// constant time; the clear text is wiped from memory once used.
#pragma once

#include <string>
#include <string_view>

namespace vex::host {

// The hash of password as crypto_pwhash_str makes it (Argon2id, its interactive limits); empty
// when libsodium cannot start or the memory for the hash is not there.
std::string hashPassword(std::string_view password);
// Whether password is the one hash was made from.
bool passwordMatches(const std::string& hash, std::string_view password);
// Overwrites the text with zeros and empties it.
void wipe(std::string& text);

}  // namespace vex::host
