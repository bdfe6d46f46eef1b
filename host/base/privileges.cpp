// Letting go of root once the listening ports are bound, as sshd and nginx do.
#include "host/base/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vex::host {

bool runningAsRoot() {
    return ::geteuid() == 0;
}

bool becomeUser(const std::string& name, std::string& error) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    int r = ::getpwnam_r(name.c_str(), &entry, buf.data(), buf.size(), &found);
    if (!found) {
        error = "--user: " + (r == 0 ? "no user " + name : std::string(std::strerror(r)));
        return false;
    }
    const uid_t uid = entry.pw_uid;
    const gid_t gid = entry.pw_gid;
    if (!runningAsRoot()) {
        if (uid == ::geteuid()) return true;  // the user it is already
        error = "--user: only a host started as root can become " + name;
        return false;
    }
    if (::initgroups(entry.pw_name, gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        error = "--user: cannot become " + name + ": " + std::strerror(errno);
        return false;
    }
    // Root given as the user, or a change that did not take, would leave the doors root's.
    if (uid == 0 || ::getuid() == 0 || ::geteuid() == 0 || ::setuid(0) == 0) {
        error = "--user: " + name + " has root's powers";
        return false;
    }
    return true;
}

void keepCapabilitiesFromChildren() {
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
}

}  // namespace vex::host
