// Fuzzes a whole session: the keys a caller types, and optionally the drop file and damage to the
// data files, all taken from the input. No input may crash the game or break the invariants of
// the game directory.
//
// Input: one byte of switches, then (when switched on) the drop file as a length byte and its
// bytes, then the damage as a count byte and five bytes per change, then the keys.
#include <cstdint>
#include <string>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/door_fixture.h"
#include "tests/support/invariants.h"
#include "tests/support/memory_game.h"
#include "tests/support/session_scripts.h"

namespace {

using vex::test::GameFiles;

constexpr uint8_t kAnsi = 1;
constexpr uint8_t kLocal = 2;
constexpr uint8_t kReturning = 4;  // the caller is Jane Doe, else a new player
constexpr uint8_t kDamage = 8;
constexpr uint8_t kOwnDropFile = 16;

const char* const kRecordFiles[] = {vex::kPlayerFile, vex::kSectorFile, vex::kPlanetFile,
                                    vex::kPortFile};

struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool more() const { return pos < size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::string bytes(size_t n) {
        n = std::min(n, size - pos);
        std::string out(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return out;
    }
};

// One change: a 16-bit value put at an offset of a record file, or the file cut short there, or
// the file removed.
void damage(vex::test::MemoryFileSystem& fs, Input& in) {
    uint8_t what = in.byte();
    uint16_t offset = static_cast<uint16_t>(in.byte() | in.byte() << 8);
    uint16_t value = static_cast<uint16_t>(in.byte() | in.byte() << 8);
    const char* name = kRecordFiles[what & 3];
    auto bytes = fs.contents(name);
    if (!bytes) return;
    if (what & 8) {
        fs.remove(name);
    } else if (what & 4) {
        bytes->resize(offset % (bytes->size() + 1));
        fs.put(name, *bytes);
    } else if (bytes->size() >= 2) {
        vex::putU16(reinterpret_cast<uint8_t*>(bytes->data()) + offset % (bytes->size() - 1),
                    value);
        fs.put(name, *bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const uint8_t switches = in.byte();

    // The scripted sessions' universe: Jane Doe (returning, rich) and Bob Roe in sector 1.
    static const vex::test::Universe universe = vex::test::scriptUniverse();
    vex::test::MemoryGame game;
    universe.save(game.files);

    const bool jane = (switches & kReturning) != 0;
    std::string drop =
        vex::test::dropFileText(jane ? "Jane" : "Fuzz", jane ? "Doe" : "Caller",
                                (switches & kLocal) ? 0 : 1, (switches & kAnsi) ? 1 : 0, 30);
    if (switches & kOwnDropFile) drop = in.bytes(in.byte());
    if (switches & kDamage) {
        for (int n = in.byte() % 16; n > 0; --n) damage(game.files, in);
    }
    const GameFiles before = GameFiles::read(game.files);
    const uint8_t day =
        static_cast<uint8_t>(3 + (switches >> 5));  // the 3rd and 7th are alien days
    const std::string keys = in.bytes(size);

    int code = game.play(drop, keys, vex::ClockReading{2026, 3, day, 2, 12, 0, 0, 0});
    FUZZ_REQUIRE(code == 0 || code == 1 || code == 2 || code == 3 || code == 4 || code == 6 ||
                 code == 8 || code == 9);
    auto breaches = vex::test::invariantBreaches(before, GameFiles::read(game.files));
    if (!breaches.empty()) {
        std::fprintf(stderr, "%s", vex::test::describeBreaches(breaches).c_str());
        std::abort();
    }
    return 0;
}
