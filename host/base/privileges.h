// Letting go of root once the listening ports are bound, as sshd and nginx do.
#pragma once

#include <string>

namespace vex::host {

// Whether the process runs with root's powers.
bool runningAsRoot();

// Becomes the user name (with the user's group and supplementary groups) for good; false, with
// the reason in error, when there is no such user, the process is not root (and not that user
// already), or the change fails or would leave root's identity in place.
bool becomeUser(const std::string& name, std::string& error);

// Capabilities the process was given to keep (a service's CAP_NET_BIND_SERVICE) are not passed
// on to the programs it starts.
void keepCapabilitiesFromChildren();

}  // namespace vex::host
