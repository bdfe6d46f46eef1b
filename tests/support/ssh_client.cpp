// The real OpenSSH client as a caller runs it, for the host's end-to-end tests: on a
// pseudo-terminal of 100 columns and 30 lines, without the user's or the system's configuration,
// with a known-hosts file of its own, and its messages on the terminal too. The password comes
// from an askpass program that notes each time it is asked, or, when none is set, is asked for
// on the terminal.
#include "tests/support/ssh_client.h"

#include <sys/stat.h>

#include <algorithm>

namespace vex::test {

SshClients::SshClients() {
    home_.write("askpass",
                "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/asked\"\n"
                "cat \"$(dirname \"$0\")/password\"\n");
    chmod(home_.file("askpass").c_str(), 0755);
}

void SshClients::password(const std::string& password) {
    askpass_ = !password.empty();
    home_.write("password", password + "\n");
}

int SshClients::asked() const {
    if (!home_.exists("asked")) return 0;
    std::string lines = home_.read("asked");
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

std::unique_ptr<PtyProcess> SshClients::start(int port, const std::string& user,
                                              const std::vector<std::string>& options,
                                              const std::vector<std::string>& command) const {
    std::vector<std::string> args = {"-u", "SSH_AUTH_SOCK", "-u", "DISPLAY", "TERM=xterm"};
    if (askpass_) {
        args.push_back("SSH_ASKPASS=" + home_.file("askpass"));
        args.push_back("SSH_ASKPASS_REQUIRE=force");
    }
    const std::vector<std::string> ssh = {"/bin/sh",
                                          "-c",
                                          "stty cols 100 rows 30; exec " + kSsh + " \"$@\" 2>&1",
                                          "ssh",
                                          "-F",
                                          "/dev/null",
                                          "-o",
                                          "UserKnownHostsFile=" + home_.file("known_hosts"),
                                          "-o",
                                          "GlobalKnownHostsFile=/dev/null",
                                          "-o",
                                          "StrictHostKeyChecking=accept-new",
                                          "-p",
                                          std::to_string(port)};
    args.insert(args.end(), ssh.begin(), ssh.end());
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-l", user, "127.0.0.1"});
    args.insert(args.end(), command.begin(), command.end());
    return std::make_unique<PtyProcess>("/usr/bin/env", args, home_.path());
}

}  // namespace vex::test
