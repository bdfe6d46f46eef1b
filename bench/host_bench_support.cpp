// What the host's benchmarks share: a zarnhost on free loopback ports, connections from any
// loopback address, a caller's line over telnet or the web page's WebSocket, the login as a
// caller types it, an ssh caller by libssh's client, and the figures printed in one form.
#include "bench/host_bench_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vex::bench {
namespace {

// The port that follows mark in the log; 0 when it is not there.
int portAfter(const std::string& log, const std::string& mark) {
    // The search takes the first match. The ssh line has "for ssh" between "listening" and "on",
    // so the telnet mark does not match it.
    std::size_t at = log.find(mark);
    return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + mark.size());
}

}  // namespace

// A file that cannot be opened reads as an empty string, which startHost relies on while the child
// has not created the log yet.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Forks the host with port 0, so the system picks the ports, then learns them by polling the log
// file that the child's standard error goes to.
Host startHost(const std::string& door, const std::string& game, std::vector<std::string> extra) {
    auto given = [&](const char* option) {
        return std::find(extra.begin(), extra.end(), option) != extra.end();
    };
    const bool ssh = given("--ssh"), web = given("--web");
    Host h;
    h.log = game + "/host.log";
    std::string host = kBin + "/zarnhost";
    std::vector<std::string> args = {host, "--port", "0", "--game", game, "--door", door};
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of args, so args must not change between here and
    // execv.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Taken before the fork, so that the child has the bench's pid to compare with its parent's.
    const pid_t bench = getpid();
    h.pid = fork();
    if (h.pid == 0) {
        endWithBench(bench);
        // O_CLOEXEC closes this descriptor at execv, while the copy dup2 makes on standard error
        // does not inherit the flag and stays open for the host.
        int fd = open(h.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        execv(host.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output the
        // child copied from the bench.
        _exit(127);
    }
    std::string log;
    // The line the host logs last at its start.
    const std::string last = web   ? "web page on "
                             : ssh ? "listening for ssh on 127.0.0.1:"
                                   : "listening on 127.0.0.1:";
    // While the last line is missing the inner find gives npos, and a search from npos finds
    // nothing, so the loop goes on. Asking for the line end as well keeps a port from being read
    // with half its digits. 500 waits of 10 ms make about five seconds.
    for (int i = 0; i < 500 && log.find('\n', log.find(last)) == std::string::npos; ++i) {
        usleep(10000);
        log = fileText(h.log);
    }
    h.port = portAfter(log, "listening on 127.0.0.1:");
    h.sshPort = portAfter(log, "listening for ssh on 127.0.0.1:");
    h.webPort = portAfter(log, "web page on http://127.0.0.1:");
    // The ssh and web ports count only when their options were given, as 0 is the normal value
    // without them.
    if (h.port == 0 || (ssh && h.sshPort == 0) || (web && h.webPort == 0)) {
        std::fprintf(stderr, "zarnhost did not start: %s\n", log.c_str());
        std::exit(1);
    }
    return h;
}

void stopHost(const Host& host) {
    kill(host.pid, SIGTERM);
    // Once this returns the host has exited, so its log is complete and can be read for what it
    // writes while stopping.
    waitpid(host.pid, nullptr, 0);
}

int tryConnect(int port, const std::string& from) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!from.empty()) {
        // The port stays zero, so the system picks a free one on that address.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    // Without this, Nagle's algorithm could hold back a small send until the previous one is
    // acknowledged, which would distort the times of single keys.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

int connectTo(int port, const std::string& from) {
    int fd = tryConnect(port, from);
    if (fd < 0) {
        std::fprintf(stderr, "cannot connect to port %d\n", port);
        std::exit(1);
    }
    return fd;
}

// New bytes are added to got and the whole of it is searched, so a text split over two reads is
// still found. If got already holds what, nothing is read and the result is 0. Bytes that arrive
// after what stay in got for the caller.
int readUntil(int fd, std::string& got, const std::string& what) {
    int calls = 0;
    char buf[65536];
    while (got.find(what) == std::string::npos) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            // What the caller was last shown tells where the game went another way.
            const std::size_t tail = std::min<std::size_t>(got.size(), 1500);
            std::fprintf(stderr, "connection ended waiting for %s after: %s\n", what.c_str(),
                         got.substr(got.size() - tail).c_str());
            std::exit(1);
        }
        ++calls;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return calls;
}

std::string peerProgram(const std::string& path) {
    std::string program = kPeerDir + path;
    return access(program.c_str(), X_OK) == 0 ? program : "";
}

// Replaces the variable in the calling process itself, which is why spawn calls it only after the
// fork.
void usePeerLibraries() {
    const std::string libraries =
        kPeerDir + "/usr/lib/x86_64-linux-gnu:" + kPeerDir + "/lib/x86_64-linux-gnu";
    setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
}

std::string programOf(pid_t pid) {
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the length it returns.
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}

pid_t spawn(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t bench = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        endWithBench(bench);
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        // Makes the child the leader of a group numbered by its own pid, which is the group
        // stopPeer signals with -pid.
        setpgid(0, 0);
        usePeerLibraries();
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The request outlives execv, so it still holds in the server that replaces the child. It has to
// come before the parent check: a bench that ends after the request triggers the signal, and one
// that ended earlier shows as a changed parent.
void endWithBench(pid_t bench) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The bench may have ended before the request was made.
    if (getppid() != bench) _exit(127);
}

void stopPeer(pid_t pid) {
    kill(-pid, SIGTERM);
    // Reaches a child that has not yet made its own group, for which the signal to the group finds
    // nobody.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Each try is a real connection, so the server sees one caller that connects and leaves at once.
bool waitForPort(int port) {
    for (int i = 0; i < 500; ++i) {
        int fd = tryConnect(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        usleep(10000);
    }
    return false;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

Spread spreadOf(std::vector<double> times) {
    if (times.empty()) return {};
    std::sort(times.begin(), times.end());
    // With ten times the indexes are 5 and 9. Up to 100 times the 99th percentile is simply the
    // worst one; with 200 it is index 198, the second worst.
    return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

Spread printTimes(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%s (%zu): median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n", what,
                times.size(), times[times.size() / 2], times[times.size() * 99 / 100],
                times.back());
    return spreadOf(times);
}

void Line::send(const std::string& keys) const {
    std::string bytes = keys;
    if (web) {
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        // 0x82 marks a final binary frame. The length goes into the low seven bits of the second
        // byte, so keys must be at most 125 bytes long. The key "a" goes out as 82 81 11 22 33 44
        // 70, the last byte being 0x61 ^ 0x11.
        bytes = std::string("\x82") + static_cast<char>(0x80 | keys.size()) + std::string(mask, 4);
        for (std::size_t i = 0; i < keys.size(); ++i) bytes += keys[i] ^ mask[i % 4];
    }
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void Line::readUntil(std::string& got, const std::string& what) {
    if (!web) {
        vex::bench::readUntil(fd, got, what);
        return;
    }
    char buf[65536];
    // Bytes of an incomplete frame stay in frames between calls, so a later call picks up where
    // this one stopped.
    while (got.find(what) == std::string::npos) {
        // Each whole frame's payload is the screen's (the host sends data frames alone).
        for (;;) {
            if (frames.size() < 2) break;
            // Length codes 126 and 127 mean that the real length follows in two or eight bytes,
            // highest byte first. Code 126 followed by 01 2c gives 300, with a header of four
            // bytes.
            std::size_t length = static_cast<unsigned char>(frames[1]) & 0x7f, header = 2;
            const std::size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
            if (frames.size() < header + extra) break;
            if (extra) length = 0;
            for (std::size_t i = 0; i < extra; ++i)
                length = length << 8 | static_cast<unsigned char>(frames[header + i]);
            header += extra;
            if (frames.size() < header + length) break;
            got.append(frames, header, length);
            frames.erase(0, header + length);
        }
        // Frames kept from an earlier read may already have brought the text; reading again would
        // then block waiting for bytes that need not come.
        if (got.find(what) != std::string::npos) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            std::fprintf(stderr, "connection ended waiting for %s\n", what.c_str());
            std::exit(1);
        }
        frames.append(buf, static_cast<std::size_t>(n));
    }
}

Line openWeb(int port, const std::string& from) {
    int fd = connectTo(port, from);
    std::string host = "127.0.0.1:" + std::to_string(port);
    std::string request = "GET /play HTTP/1.1\r\nHost: " + host +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\nOrigin: http://" +
                          host + "\r\nSec-WebSocket-Protocol: vexmoor\r\n\r\n";
    ::send(fd, request.data(), request.size(), 0);
    std::string got;
    vex::bench::readUntil(fd, got, "\r\n\r\n");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // status line's beginning.
    if (got.rfind("HTTP/1.1 101 ", 0) != 0) {
        std::fprintf(stderr, "no WebSocket: %s\n", got.c_str());
        std::exit(1);
    }
    // The host's first frames may have come in the same read as its answer.
    return {fd, true, got.substr(got.find("\r\n\r\n") + 4)};
}

// All three times count from the same start, so each includes the one before it.
SshCaller::SshCaller(int port, const std::string& user, const std::string& what,
                     const std::string& keyFile, const std::string& from) {
    int no = 0, yes = 1;
    ssh_options_set(session, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session, SSH_OPTIONS_USER, user.c_str());
    // Keeps the ssh configuration files of the machine from changing what is measured.
    ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no);
    // Keys go out at once, as an interactive client sends them (OpenSSH does the same).
    ssh_options_set(session, SSH_OPTIONS_NODELAY, &yes);
    // Started before connectTo, so the TCP connection is part of the times whether or not an
    // address is given.
    auto start = Clock::now();
    if (!from.empty()) {
        // The session closes the socket.
        int fd = connectTo(port, from);
        ssh_options_set(session, SSH_OPTIONS_FD, &fd);
    }
    if (ssh_connect(session) != SSH_OK) fail("ssh_connect");
    keyExchange = ms(Clock::now() - start);
    if (keyFile.empty()) {
        if (ssh_userauth_password(session, nullptr, kPassword) != SSH_AUTH_SUCCESS)
            fail("ssh_userauth_password");
    } else {
        ssh_key key = nullptr;
        if (ssh_pki_import_privkey_file(keyFile.c_str(), nullptr, nullptr, nullptr, &key) !=
                SSH_OK ||
            ssh_userauth_publickey(session, nullptr, key) != SSH_AUTH_SUCCESS)
            fail("ssh_userauth_publickey");
        ssh_key_free(key);
    }
    // Set after either way of logging in, so with a key file it holds the time of the key login.
    password = ms(Clock::now() - start);
    channel = ssh_channel_new(session);
    if (ssh_channel_open_session(channel) != SSH_OK ||
        ssh_channel_request_pty_size(channel, "xterm", 80, 24) != SSH_OK ||
        ssh_channel_request_shell(channel) != SSH_OK)
        fail("the shell");
    // With an empty what, question is the time until the host has granted the shell.
    if (!what.empty()) {
        std::string got;
        readUntil(got, what);
    }
    question = ms(Clock::now() - start);
}

SshCaller::~SshCaller() {
    // The channel belongs to the session, so it is released first.
    ssh_channel_free(channel);
    ssh_disconnect(session);
    ssh_free(session);
}

void SshCaller::fail(const char* what) {
    std::fprintf(stderr, "%s failed: %s\n", what, ssh_get_error(session));
    std::exit(1);
}

void SshCaller::send(const std::string& keys) {
    ssh_channel_write(channel, keys.data(), static_cast<uint32_t>(keys.size()));
}

void SshCaller::readUntil(std::string& got, const std::string& what) {
    char buf[65536];
    while (got.find(what) == std::string::npos) {
        // The last argument picks the shell's normal output, not its error stream. The call blocks
        // until data comes; 0 at the end of the stream is treated as a failure like an error.
        int n = ssh_channel_read(channel, buf, sizeof buf, 0);
        if (n <= 0) fail("reading the screen");
        got.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace vex::bench
