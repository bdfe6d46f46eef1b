// The telnet host: listens, serves one caller at a time through the login questions and the
// game, turns away callers who come while another plays, and logs every connection.
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/door_process.h"
#include "host/host_options.h"
#include "host/login_dialog.h"
#include "host/telnet_link.h"

namespace vex::host {

using SteadyClock = std::chrono::steady_clock;

// The connection of the caller being served.
struct CallerConnection {
    CallerConnection(int fd, std::string peer);
    ~CallerConnection();
    CallerConnection(const CallerConnection&) = delete;
    CallerConnection& operator=(const CallerConnection&) = delete;

    enum class Stage { Login, Playing, Closing, Ending };
    int fd;
    std::string peer;
    Stage stage = Stage::Login;
    TelnetLink telnet;
    LoginDialog login;
    std::unique_ptr<DoorProcess> door;
    std::string toDoor;
    SteadyClock::time_point connected, lastInput, lastSent, deadline;
    std::string outcome;

    void closeSocket();
};

// A caller being told that the game is busy: the message goes out, then the line is closed.
struct Refusal {
    int fd;
    std::string peer;
    std::string out;
    bool shut = false;
    SteadyClock::time_point deadline;
};

class HostServer {
  public:
    HostServer(HostOptions options, std::ostream& log);
    ~HostServer();
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // Opens the listening socket; false, with the reason logged, when it cannot.
    bool listen();
    // Serves callers until SIGTERM, SIGINT or SIGHUP; ends any game first. The exit code.
    int run();

  private:
    void logLine(const std::string& peer, const std::string& text);
    void acceptCallers();
    void refuse(int fd, const std::string& peer);
    void serveRefusals(bool readable, std::size_t index);
    void readCaller();
    void writeCaller();
    void readDoor();
    void writeDoor();
    void startDoor();
    void callerGone(const std::string& why);
    void close(const std::string& why);
    void checkTimers();
    void checkDoor();
    void finishCaller();
    int pollTimeout() const;

    HostOptions options_;
    std::ostream& log_;
    int listenFd_ = -1;
    int signalFd_ = -1;
    std::unique_ptr<CallerConnection> caller_;
    std::vector<Refusal> refusals_;
    bool stopping_ = false;
};

// The game program beside the running zarnhost.
std::string doorBesideHost();

}  // namespace vex::host
