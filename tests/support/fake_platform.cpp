// Test stand-ins for the platform: a scripted caller line, a recording console, a settable clock,
// ticks advanced by hand, and real files in a temporary game directory.
#include "tests/support/fake_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vex::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vexmoor-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path_ = made ? made : tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(file(name));
}

bool ScriptedLine::carrier() {
    if (!carrierOn) return false;
    if (hangUpWhenDrained && input.empty()) return false;
    return true;
}

bool ScriptedLine::inputAvailable() {
    return carrier() && !input.empty();
}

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

bool ScriptedLine::transmit(std::span<const uint8_t> bytes) {
    ++transmitCalls;
    if (!carrierOn || refuseWrites) return false;
    output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

void ScriptedLocks::watchKeys(ScriptedLine& line) {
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

LockResult ScriptedLocks::holdShip(uint16_t player) {
    events.push_back("ship " + std::to_string(player));
    return shipsElsewhere.contains(player) ? LockResult::Held : LockResult::Taken;
}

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

}  // namespace vex::test
