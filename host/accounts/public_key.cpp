// ssh public keys as the accounts keep them ("type base64"), read from the line a player pastes
// or a sysop's key file holds ("type base64 comment", as OpenSSH writes a .pub file) by libssh.
#include "host/accounts/public_key.h"

#include <memory>

namespace vex::host {
namespace {

// A pasted line is cut at its spaces into type and base64, the type is held against a fixed list,
// and libssh parses the rest. The result is written out afresh from the parsed key by
// publicKeyText(), which also serves keys libssh already holds, so both routes give the same form
// and a trailing comment is dropped.
struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyFree>;

bool taken(ssh_keytypes_e type) {
    switch (type) {
        case SSH_KEYTYPE_RSA:
        case SSH_KEYTYPE_ECDSA_P256:
        case SSH_KEYTYPE_ECDSA_P384:
        case SSH_KEYTYPE_ECDSA_P521:
        case SSH_KEYTYPE_ED25519:
        case SSH_KEYTYPE_SK_ECDSA:
        case SSH_KEYTYPE_SK_ED25519:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<std::string> readPublicKey(std::string_view line, std::string& why) {
    // Set first to serve the plain failure returns below; a refused kind replaces it and success
    // clears it.
    why = "That is not an ssh public key. Paste the one line of your key's .pub file.";
    std::size_t start = line.find_first_not_of(' ');
    std::size_t blank = line.find(' ', start);
    if (start == std::string_view::npos || blank == std::string_view::npos ||
        line.size() > kLongestKeyLine)
        return std::nullopt;
    std::string name(line.substr(start, blank - start));
    std::size_t data = line.find_first_not_of(' ', blank);
    if (data == std::string_view::npos) return std::nullopt;
    // For "ssh-ed25519 AAAA me", blank is 11, data 12 and the next space 16, giving "AAAA".
    // Without a comment find() returns npos, and substr() stops at the line's end.
    std::string base64(line.substr(data, line.find(' ', data) - data));
    ssh_keytypes_e type = ssh_key_type_from_name(name.c_str());
    if (type == SSH_KEYTYPE_UNKNOWN) return std::nullopt;
    if (!taken(type)) {
        why = "The host does not take " + name + " keys; an ed25519 key will do.";
        return std::nullopt;
    }
    ssh_key raw = nullptr;
    if (ssh_pki_import_pubkey_base64(base64.c_str(), type, &raw) != SSH_OK) return std::nullopt;
    // Owns the key from here, so that each later return frees it.
    Key key(raw);
    std::string text = publicKeyText(key.get());
    if (text.empty()) return std::nullopt;
    why.clear();
    return text;
}

std::string publicKeyText(ssh_key key) {
    char* base64 = nullptr;
    if (!key || ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK) return "";
    std::string text = std::string(ssh_key_type_to_char(ssh_key_type(key))) + " " + base64;
    // The buffer is libssh's allocation, freed once its text has been copied.
    ssh_string_free_char(base64);
    return text;
}

}  // namespace vex::host
