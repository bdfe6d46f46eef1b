// One ssh caller's connection, run in a thread of its own with libssh's blocking server: the
// key exchange, password authentication, and one shell on a pseudo-terminal, every other request
// refused. It talks to the host's loop through two socket pairs: one carries the caller's keys
// and screen as they are, the other notes (SshNote) for what only the loop can answer (is this
// the account's password?) or should log. The thread never touches the host's own state.
#pragma once

#include <libssh/libssh.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vex::host {

// A note on the control socket: one datagram each, its letter and then its text.
enum class SshNote : char {
    Password = 'P',  // to the loop: "user\0password", to be checked
    Shell = 'S',     // to the loop: the shell has started; the terminal, "xterm 80x24"
    Refused = 'R',   // to the loop: a request the host refused, in words for the log
    Ended = 'E',     // to the loop: the connection is over, and why
    Accepted = 'Y',  // to the connection: the password is the account's; the account's name
    Denied = 'N',    // to the connection: wrong; the milliseconds to wait, then " last" when
                     // the caller has no more tries
    Farewell = 'F',  // to the connection: end before the shell, telling the caller this
};

bool sendNote(int fd, SshNote note, std::string_view text);
// The next note waiting on fd, without waiting; nullopt when none waits. closed is set when the
// other side has gone.
std::optional<std::pair<SshNote, std::string>> readNote(int fd, bool& closed);

struct SshConnectionSetup {
    ssh_session session;    // accepted on the caller's socket; the connection frees it
    int data;               // its end of the keys-and-screen pair; closed by the connection
    int control;            // its end of the notes pair; closed by the connection
    bool registrationOpen;  // whether "new" may log in to make an account
    std::string contact;    // the sysop's line for callers refused (empty: none)
};

// The thread's whole work; it returns when the connection is over.
void runSshConnection(SshConnectionSetup setup);

}  // namespace vex::host
