// The host's ssh key: made on its first start with ssh (Ed25519) and kept in the game directory,
// mode 0600. A key file that is there but cannot be read or is damaged is an error; it is never
// replaced by a new key, since callers know the host by it.
#include "host/ssh/ssh_host_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/base/write_all.h"

namespace vex::host {
namespace {

// A key file is a few hundred bytes; anything much larger is not one.
constexpr off_t kLargestKeyFile = 64 * 1024;

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

SshHostKey::~SshHostKey() {
    ssh_key_free(key_);
}

bool SshHostKey::open(const std::string& gameDirectory, std::string& error) {
    path_ = gameDirectory + "/" + kHostKeyFile;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) return read(error);
    if (errno != ENOENT) {
        error = failure("cannot read the ssh host key", path_);
        return false;
    }
    return make(error);
}

bool SshHostKey::read(std::string& error) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = failure("cannot read the ssh host key", path_);
        return false;
    }
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestKeyFile;
    char buf[4096];
    ssize_t n = 0;
    while (ok && (n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    if (!ok || n < 0) {
        error = "cannot read the ssh host key " + path_ + ": not a key file";
        return false;
    }
    if (ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &key_) != SSH_OK) {
        key_ = nullptr;
        error = "the ssh host key " + path_ +
                " is damaged; restore it from a backup, or remove it to make a new one (callers "
                "will be warned that the host has changed)";
        return false;
    }
    return true;
}

bool SshHostKey::make(std::string& error) {
    char* text = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key_) != SSH_OK ||
        ssh_pki_export_privkey_base64(key_, nullptr, nullptr, nullptr, &text) != SSH_OK) {
        error = "cannot make an ssh host key";
        return false;
    }
    // Written whole under a temporary name, then linked into place: a second host starting at
    // the same moment cannot replace a key that is already there.
    std::string temp = path_ + ".new";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    ssh_string_free_char(text);
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    ok = ok && ::link(temp.c_str(), path_.c_str()) == 0;
    if (!ok) error = failure("cannot write the ssh host key", path_);
    ::unlink(temp.c_str());
    made_ = ok;
    return ok;
}

std::string SshHostKey::fingerprint() const {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key_, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
        return "";
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    std::string fingerprint = text ? text : "";
    ssh_string_free_char(text);
    return fingerprint;
}

ssh_key SshHostKey::release() {
    ssh_key key = key_;
    key_ = nullptr;
    return key;
}

}  // namespace vex::host
