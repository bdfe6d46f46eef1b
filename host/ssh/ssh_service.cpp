// The host's ssh side: the host key (kept in the game directory) in a libssh server, on which
// each caller accepted on the ssh port gets its own connection.
#include "host/ssh/ssh_service.h"

#include "host/ssh/ssh_link.h"

namespace vex::host {

SshService::~SshService() {
    ssh_bind_free(bind_);
}

bool SshService::open(const std::string& gameDirectory, std::string& error) {
    if (!key_.open(gameDirectory, error)) return false;
    fingerprint_ = key_.fingerprint();
    bind_ = ssh_bind_new();
    if (!bind_ || ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key_.release()) != 0) {
        error = "cannot start the ssh server";
        return false;
    }
    return true;
}

std::string SshService::describeKey() const {
    return std::string("host key ") + (key_.made() ? "made in " : "") + key_.path() +
           ", fingerprint " + fingerprint_;
}

std::unique_ptr<CallerLink> SshService::link(HostContext& host, Accepted caller) {
    return std::make_unique<SshLink>(host, bind_, std::move(caller));
}

}  // namespace vex::host
