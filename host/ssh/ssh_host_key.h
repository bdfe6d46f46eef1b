// The host's ssh key: made on its first start with ssh (Ed25519) and kept in the game directory,
// mode 0600. A key file that is there but cannot be read or is damaged is an error; it is never
// replaced by a new key, since callers know the host by it.
#pragma once

#include <libssh/libssh.h>

#include <string>

namespace vex::host {

inline constexpr char kHostKeyFile[] = "ZARNHOST.KEY";

class SshHostKey {
  public:
    SshHostKey() = default;
    ~SshHostKey();
    SshHostKey(const SshHostKey&) = delete;
    SshHostKey& operator=(const SshHostKey&) = delete;

    // Reads the key from the game directory, or makes it there when there is no key file yet.
    // False, with the reason, when neither can be done.
    bool open(const std::string& gameDirectory, std::string& error);
    // The key was made by this open().
    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    // The public key's SHA256 fingerprint as ssh-keygen -l shows it ("SHA256:...").
    std::string fingerprint() const;
    // Hands the key over (to the libssh server, which frees it); nullptr afterwards.
    ssh_key release();

  private:
    bool read(std::string& error);
    bool make(std::string& error);
    std::string path_;
    ssh_key key_ = nullptr;
    bool made_ = false;
};

}  // namespace vex::host
