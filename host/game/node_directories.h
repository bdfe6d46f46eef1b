// The host's own directory in the game directory, with one directory per game node for the
// drop file the door reads there. It is emptied when the host starts, so that nothing of a
// caller outlives a host that was killed; a lock on it keeps a second host away.
#pragma once

#include <string>

namespace vex::host {

inline constexpr char kNodeDirectory[] = "ZARNHOST.NOD";

class NodeDirectories {
  public:
    // gameDirectory: an absolute path.
    explicit NodeDirectories(const std::string& gameDirectory);
    ~NodeDirectories();
    NodeDirectories(const NodeDirectories&) = delete;
    NodeDirectories& operator=(const NodeDirectories&) = delete;

    // Makes the directory (mode 0700) if need be, takes its lock and empties it. False, with
    // the reason, when it cannot, or when another host holds it.
    bool prepare(std::string& error);
    // The absolute path of node n's directory ("…/ZARNHOST.NOD/NODE1"), made if need be.
    std::string node(int n) const;

  private:
    std::string path_;
    int lock_ = -1;
};

}  // namespace vex::host
