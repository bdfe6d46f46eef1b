// Test stand-ins for the platform: a scripted caller line, a recording console, a settable clock,
// ticks advanced by hand, and real files in a temporary game directory.
#include "tests/support/fake_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vex::test {

// mkdtemp fills in the X's in place, which is why it gets the string's own writable buffer. If it
// fails, path_ still holds a name but no directory was made.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vexmoor-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path_ = made ? made : tmpl;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file reads as an empty string; exists() tells the two apart.
std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(file(name));
}

// The map sorts by path, so two snapshots can be compared whatever order the directory is walked
// in.
std::map<std::string, std::string> TempDir::snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_)) {
        const std::string name = std::filesystem::relative(e.path(), path_).string();
        out[e.is_directory() ? name + "/" : name] = e.is_directory() ? "" : read(name);
    }
    return out;
}

bool ScriptedLine::carrier() {
    if (!carrierOn) return false;
    if (hangUpWhenDrained && input.empty()) return false;
    return true;
}

// Once the carrier is gone, keys still queued are no longer offered.
bool ScriptedLine::inputAvailable() {
    return carrier() && !input.empty();
}

// Needs a waiting key. The key that brings keysUntilHangUp to 0 is still returned, with the
// carrier already down. onReceive runs last, so it sees the queue without this key and may type
// more.
uint8_t ScriptedLine::receive() {
    uint8_t b = input.front();
    input.pop_front();
    outputAtKey.push_back(output.size());
    if (keysUntilHangUp > 0 && --keysUntilHangUp == 0) {
        carrierOn = false;
    }
    if (onReceive) onReceive(b);
    return b;
}

// Refused calls are counted too. With takes at 5, a write of 8 bytes stores 5 and returns 5; the
// next returns 0, a full line, not the -1 of a lost one.
long ScriptedLine::transmit(std::span<const uint8_t> bytes) {
    ++transmitCalls;
    if (!carrierOn || refuseWrites) return -1;
    std::size_t n =
        takes < 0 ? bytes.size() : std::min(bytes.size(), static_cast<std::size_t>(takes));
    if (takes >= 0) takes -= static_cast<long>(n);
    output.append(reinterpret_cast<const char*>(bytes.data()), n);
    return static_cast<long>(n);
}

void ScriptedLocks::watchKeys(ScriptedLine& line) {
    // The handler already set is kept and called after the key is noted. A handler assigned later
    // replaces both, so set it before this call.
    line.onReceive = [this, next = line.onReceive](uint8_t key) {
        events.push_back(std::string(1, static_cast<char>(key)));
        if (next) next(key);
    };
}

LockResult ScriptedLocks::holdGame() {
    events.push_back("hold");
    return gameResult;
}

LockResult ScriptedLocks::joinShared() {
    events.push_back("join");
    return gameResult;
}

// Does not really wait: with busyWaits at 2 the first two calls give Held and the third Taken.
// Only the successful call is entered in events.
LockResult ScriptedLocks::takeFiles(int) {
    if (busyWaits > 0) {
        --busyWaits;
        if (onBusyWait) onBusyWait();
        return LockResult::Held;
    }
    events.push_back("take");
    filesTaken = true;
    return LockResult::Taken;
}

void ScriptedLocks::releaseFiles() {
    events.push_back("release");
    filesTaken = false;
}

// The request is noted even when the ship is held elsewhere.
LockResult ScriptedLocks::holdShip(uint16_t player) {
    events.push_back("ship " + std::to_string(player));
    return shipsElsewhere.contains(player) ? LockResult::Held : LockResult::Taken;
}

// Fields are known by their line's position, so the constant lines must stay in place.
std::string dropFileText(const std::string& first, const std::string& last, int comPort,
                         int graphics, int minutes) {
    std::ostringstream s;
    s << "THE BBS\r\nSYSOP\r\nSYSOP\r\nCOM" << comPort << "\r\n19200 BAUD,N,8,1\r\n0\r\n"
      << first << "\r\n"
      << last << "\r\nSOMEWHERE\r\n"
      << graphics << "\r\n100\r\n"
      << minutes << "\r\n";
    return s.str();
}

// Positional as well: one field to a line, each ended by CR LF.
std::string door32Text(const std::string& realName, const std::string& handle, int commType,
                       int emulation, int minutes) {
    std::ostringstream s;
    s << commType << "\r\n5\r\n38400\r\nTHE BBS 1.0\r\n7\r\n"
      << realName << "\r\n"
      << handle << "\r\n20\r\n"
      << minutes << "\r\n"
      << emulation << "\r\n3\r\n";
    return s.str();
}

}  // namespace vex::test
