// The sysop's commands for the running host: zarnhost who|drain [--game DIRECTORY], asked of the
// host on that game directory through its control socket.
#include "host/control/control_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "host/base/tool_arguments.h"
#include "host/control/control_socket.h"

namespace vex::host {
namespace {

constexpr char kUsage[] = "usage: zarnhost who|drain [--game DIRECTORY]\n";
constexpr int kAnswerMs = 5000;

// The host's answer to command, or nullopt with the reason in error.
std::optional<std::string> ask(const std::string& game, const std::string& command,
                               std::string& error) {
    const std::string path = game + "/" + kControlSocketName;
    int dir = ::open(game.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error = "cannot open the game directory " + game + ": " + std::strerror(errno);
        return std::nullopt;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPathIn(dir, kControlSocketName).copy(addr.sun_path, sizeof addr.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    const int reason = errno;
    ::close(dir);
    if (!connected) {
        if (fd >= 0) ::close(fd);
        error = reason == ENOENT || reason == ECONNREFUSED
                    ? "no zarnhost is running on " + game
                    : "cannot reach the zarnhost on " + game + " through " + path + ": " +
                          std::strerror(reason);
        return std::nullopt;
    }
    // A host that turns the client away answers before it reads the command: what it says is
    // read all the same.
    const std::string line = command + "\n";
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    std::string answer;
    bool whole = true;
    while (whole) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kAnswerMs) <= 0) {
            whole = false;
            break;
        }
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        answer.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!whole) {
        error = "the zarnhost on " + game + " did not answer";
        return std::nullopt;
    }
    return answer;
}

}  // namespace

int controlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ToolArguments parsed = toolArguments(args);
    const std::string& game = parsed.game;
    const std::vector<std::string>& words = parsed.words;
    if (words.size() != 1 || (words[0] != "who" && words[0] != "drain")) {
        err << kUsage;
        return 2;
    }
    std::string error;
    auto answer = ask(game, words[0], error);
    if (!answer) {
        err << "zarnhost: " << error << "\n";
        return 1;
    }
    // A refusal, or a command the host does not know, is the host's error.
    if (answer->starts_with("zarnhost: ")) {
        err << *answer << std::flush;
        return 1;
    }
    out << *answer << std::flush;
    return 0;
}

}  // namespace vex::host
