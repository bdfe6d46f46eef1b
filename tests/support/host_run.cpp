// The host's end-to-end tests' tools: a zarnhost on a free loopback port, a raw socket client
// (from any loopback address) and the login as a caller types it.
#include "tests/support/host_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "tests/support/door_fixture.h"
#include "tests/support/web_client.h"

namespace vex::test {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Drives a host process from outside, as its callers do. HostRun starts the process and learns its
// ports from its log; a Client connects to such a port and gathers what it receives in one growing
// string, in which logIn and the drop file helpers look for the host's questions and reports.
// Searches take a starting position, so that text from an earlier exchange is not mistaken for a
// new answer. The client's waits go in slices of at most 20 ms against a steady clock, so a silent
// host leads to a false result and not to a test that hangs.
Client::Client(int port, const std::string& from) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        // The port is left at 0, so the system picks one and only the source address is fixed.
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // Done after connect, which therefore still waits for its outcome. From here on send and recv
    // return at once and poll does the waiting, which is what lets the time limits hold.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

// Forgets the descriptor, so that a second call, such as the destructor's, cannot close a number
// that has since been given to something else. The bytes received stay readable.
void Client::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Client::reset() {
    // Lingering switched on with a time of zero makes close drop unsent data and send a reset in
    // place of the orderly end.
    linger off{1, 0};
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    close();
}

std::size_t Client::send(std::string_view bytes, std::chrono::milliseconds limit) {
    std::size_t done = 0;
    auto end = SteadyClock::now() + limit;
    while (done < bytes.size() && SteadyClock::now() < end) {
        // Without MSG_NOSIGNAL a send to a connection the host has closed would raise SIGPIPE and
        // end the test program; with it the call fails and the loop stops.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            // The send buffer is full or a signal came: wait up to 20 ms for room, then look at
            // the limit again.
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 20);
        }
    }
    return done;
}

// The text is looked for before the end of the connection is, so what arrived just ahead of the
// close still counts. The search restarts at from after each read and so finds text split over two
// reads.
bool Client::readUntil(std::string_view text, std::chrono::milliseconds limit, std::size_t from) {
    auto end = SteadyClock::now() + limit;
    while (from > received_.size() || received_.find(text, from) == std::string::npos) {
        if (ended_ || SteadyClock::now() >= end) return false;
        readSome(20);
    }
    return true;
}

bool Client::readToEnd(std::chrono::milliseconds limit) {
    auto end = SteadyClock::now() + limit;
    while (!ended_ && SteadyClock::now() < end) readSome(20);
    return ended_;
}

void Client::readSome(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n > 0) {
        received_.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // An orderly close (0) and a failure such as a reset both count as the end.
        ended_ = true;
    }
}

template <class C>
bool logIn(C& c, const std::string& first, const std::string& last, const std::string& password) {
    // Questions are looked for from here on, so a login has to start before the first-name
    // question has been read into received().
    std::size_t from = c.received().size();
    if (!c.readUntil(kFirstPrompt, 20s, from)) {
        ADD_FAILURE() << "no first-name question: " << visible(c.received());
        return false;
    }
    c.send(first + "\r\n" + last + "\r\n");
    // Without its first letter the text fits "New password: " as well as a question with a capital
    // P.
    if (!c.readUntil("assword: ", 20s, from)) {
        ADD_FAILURE() << "no password question: " << visible(c.received());
        return false;
    }
    // A new account's password is sent twice, a known one's once.
    bool fresh = c.received().find("New password: ", from) != std::string::npos;
    c.send(password + "\r\n" + (fresh ? password + "\r\n" : ""));
    if (!c.readUntil("(Y/N)? ", 20s, from)) {
        ADD_FAILURE() << "no colour question: " << visible(c.received());
        return false;
    }
    c.send("n");
    // Waiting for the echoed answer means that afterLogin finds its mark as soon as this returns
    // true.
    if (!c.readUntil("(Y/N)? N\r\n", 20s, from)) {
        ADD_FAILURE() << "the colour answer is not shown: " << visible(c.received());
        return false;
    }
    return true;
}

std::string afterLogin(const Client& c) {
    const std::string answered = "(Y/N)? N\r\n";
    std::size_t at = c.received().rfind(answered);
    return at == std::string::npos ? "" : c.received().substr(at + answered.size());
}

std::string dropFileOf(const std::string& first, const std::string& last) {
    return "VEXMOOR HOST\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n" + first + "\r\n" +
           last + "\r\nTELNET\r\n0\r\n10\r\n30\r\n";
}

std::string dropFileIn(const std::string& received, std::size_t from) {
    const std::string mark = "drop file:\r\n";
    std::size_t at = received.find(mark, from);
    // When the first mark is missing, at is npos and this search fails too. When only the second
    // is missing the report is still on its way, and the result is empty and not half a drop file.
    std::size_t end = received.find("descriptors:", at);
    if (at == std::string::npos || end == std::string::npos) return "";
    return received.substr(at + mark.size(), end - at - mark.size());
}

bool playAsNewPlayerAndQuit(PtyProcess& caller, std::size_t from) {
    caller.answerUntilEnd({{"What alias do you want to use in the game? ", "Zed\r"},
                           {" <-- Use this? ", "Y"},
                           {"Press [ENTER] to continue: ", "\r"},
                           {"Play the lottery for 10 credits? ", "N"},
                           {"Command? (?=Help): ", "Q"},
                           {"Are you sure? ", "Y"}},
                          from);
    // The client ends by itself once the host has closed the connection.
    if (caller.wait() != -1) return true;
    ADD_FAILURE() << "the caller's program did not end: " << visible(caller.output());
    return false;
}
// The template's body is in this file alone, so another type of client needs a line here or its
// callers will not link.
template bool logIn(Client&, const std::string&, const std::string&, const std::string&);
template bool logIn(WebClient&, const std::string&, const std::string&, const std::string&);

int numberAfter(const std::string& text, const std::string& mark, std::size_t from) {
    std::size_t at = text.find(mark, from);
    // Accepting npos for from lets lastDoor pass on the result of rfind unchecked.
    if (from == std::string::npos || at == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + mark.size());
}

HostRun::HostRun(const std::string& door, std::vector<std::string> extra, const TempDir* shared) {
    gamePath_ = shared ? shared->path() : game.path();
    // Only the object's own directory is filled; a shared one is used as it stands, so that a
    // second host can carry on with the same game.
    if (!shared) Universe::basic().save(game);
    // With port 0 the system picks a free port, and the number is then read from the host's log.
    std::vector<std::string> args = {"--port", "0", "--game", gamePath_, "--door", door};
    args.insert(args.end(), extra.begin(), extra.end());
    host = std::make_unique<LoggedProcess>(kHost, args, gamePath_);
    const std::string mark = "listening on 127.0.0.1:";
    if (host->waitFor(mark)) port = numberAfter(host->log(), mark, 0);
    // Neither mark occurs within the other, so the two ports cannot be mixed up. The ssh line is
    // waited for only when asked for, as the wait would otherwise run out its time.
    const std::string sshMark = "listening for ssh on 127.0.0.1:";
    if (std::find(extra.begin(), extra.end(), "--ssh") != extra.end() && host->waitFor(sshMark))
        sshPort = numberAfter(host->log(), sshMark, 0);
}

bool HostRun::logged(const std::string& text, std::size_t from, std::chrono::milliseconds limit) {
    return host->waitFor(text, from, limit);
}

std::size_t HostRun::count(const std::string& text) const {
    return occurrences(host->log(), text);
}

bool HostRun::noDoorLeft(std::chrono::milliseconds limit) {
    auto end = SteadyClock::now() + limit;
    while (!childrenOf(host->pid()).empty()) {
        if (SteadyClock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Gives 0 when no door has been started; check for that before passing it to kill, where 0 means
// the caller's own process group.
pid_t HostRun::lastDoor() {
    const std::string mark = "game started, process ";
    return numberAfter(host->log(), mark, host->log().rfind(mark));
}

std::pair<int, std::string> shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    // A command ended by a signal has no exit code and gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace vex::test
