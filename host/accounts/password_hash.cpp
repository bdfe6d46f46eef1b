// Passwords as libsodium keeps them: a salted Argon2id hash in its own text form, checked in
// constant time; the clear text is wiped from memory once used.
#include "host/accounts/password_hash.h"

#include <sodium.h>

namespace vex::host {

std::string hashPassword(std::string_view password) {
    if (sodium_init() < 0) return "";
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return "";
    return out;
}

bool passwordMatches(const std::string& hash, std::string_view password) {
    if (sodium_init() < 0 || hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void wipe(std::string& text) {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

}  // namespace vex::host
