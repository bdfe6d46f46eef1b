// The real OpenSSH client as a caller runs it, for the host's end-to-end tests: on a
// pseudo-terminal of 100 columns and 30 lines, without the user's or the system's configuration,
// with a known-hosts file of its own, and its messages on the terminal too. The password comes
// from an askpass program that notes each time it is asked, or, when none is set, is asked for
// on the terminal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/pty_process.h"

namespace vex::test {

inline const std::string kSsh = "/usr/bin/ssh";

class SshClients {
  public:
    SshClients();
    // The password the askpass program gives to the clients started from now on; with "", there
    // is no askpass program, and a client asks on its terminal.
    void password(const std::string& password);
    // How many times a client has asked the askpass program so far.
    int asked() const;
    // ssh -p port [options] -l user 127.0.0.1 [command].
    std::unique_ptr<PtyProcess> start(int port, const std::string& user,
                                      const std::vector<std::string>& options = {},
                                      const std::vector<std::string>& command = {}) const;
    const TempDir& home() const { return home_; }

  private:
    TempDir home_;
    bool askpass_ = false;
};

}  // namespace vex::test
