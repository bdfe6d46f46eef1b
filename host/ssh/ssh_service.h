// The host's ssh side: the host key (kept in the game directory) in a libssh server, on which
// each caller accepted on the ssh port gets its own connection.
#pragma once

#include <libssh/server.h>

#include <memory>
#include <string>

#include "host/base/listener.h"
#include "host/caller_link.h"
#include "host/host_context.h"
#include "host/ssh/ssh_host_key.h"

namespace vex::host {

class SshService {
  public:
    SshService() = default;
    ~SshService();
    SshService(const SshService&) = delete;
    SshService& operator=(const SshService&) = delete;

    // Reads the host key from the game directory, or makes it there on the first start; false,
    // with the reason, when it cannot.
    bool open(const std::string& gameDirectory, std::string& error);
    // For the log: the key file, whether it is new, and its fingerprint.
    std::string describeKey() const;
    // The link of a caller accepted on the ssh port.
    std::unique_ptr<CallerLink> link(HostContext& host, Accepted caller);

  private:
    SshHostKey key_;
    std::string fingerprint_;
    ssh_bind bind_ = nullptr;
};

}  // namespace vex::host
