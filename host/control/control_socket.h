// The sysop's way into the running host: the Unix socket ZARNHOST.CTL in the game directory,
// which only the host's own user and root may use. A client sends one command line ("who",
// "drain") and reads the answer up to the end of the connection.
#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "host/base/event_loop.h"
#include "host/base/host_log.h"

namespace vex::host {

inline constexpr char kControlSocketName[] = "ZARNHOST.CTL";

// A path to name in bind() or connect() for the file name in the directory open as dirFd, short
// enough for a socket's address however long the directory's own path is.
std::string socketPathIn(int dirFd, const std::string& name);

class ControlSocket {
  public:
    using Answer = std::function<std::string(const std::string& command)>;
    // Clients served at once, and the time each has to ask and take the answer.
    static constexpr int kClients = 8;
    static constexpr std::chrono::seconds kClientTime{5};

    // answer gives the text for each command a client sends.
    ControlSocket(EventLoop& loop, HostLog& log, Answer answer);
    // Closes the socket and removes its file.
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // Listens on ZARNHOST.CTL in gameDirectory, mode 0600, in place of one a host that has
    // died left there (the caller holds the game directory against a second host). False, with
    // the reason in error, when it cannot.
    bool open(const std::string& gameDirectory, std::string& error);
    // After a round: lets go of the clients that are done, and of those whose time is up.
    void sweep(std::chrono::steady_clock::time_point now);

  private:
    struct Client {
        int fd = -1;  // -1 once it is done with
        std::chrono::steady_clock::time_point deadline;
        std::string in, out;
        bool allowed = false;  // the host's own user or root
        bool answered = false;
        std::unique_ptr<IoWatch> watch;
    };
    void accept();
    // Reads the client's command, or writes its answer; false once it is done with.
    bool serve(Client& client, short revents);
    void done(Client& client);

    EventLoop& loop_;
    HostLog& log_;
    Answer answer_;
    int fd_ = -1;
    std::string path_;
    IoWatch listening_;
    Timer due_;                  // the earliest client's time
    std::list<Client> clients_;  // a client added during a round leaves the others in place
};

}  // namespace vex::host
