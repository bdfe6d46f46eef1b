// ssh public keys as the accounts keep them ("type base64"), read from the line a player pastes
// or a sysop's key file holds ("type base64 comment", as OpenSSH writes a .pub file) by libssh.
#pragma once

#include <libssh/libssh.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/accounts/account.h"

namespace vex::host {

// The key of a line in the kept form; nullopt, with why in words for the caller, when the line
// holds no key libssh reads, or one of a kind the host does not take (DSA, certificates).
std::optional<std::string> readPublicKey(std::string_view line, std::string& why);
// The kept form of a key libssh has, as a caller's client offers it; empty when it cannot be
// written out.
std::string publicKeyText(ssh_key key);

}  // namespace vex::host
