// Fuzzes the reading of the drop file, read as DORINFO1.DEF and as DOOR32.SYS: any bytes give
// lines without control bytes, a port of the allowed values, at most 30 minutes and a caller name
// of at most 35; a complete DOOR32.SYS names the caller.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/session/drop_file.h"
#include "fuzz/fuzz_check.h"

namespace {

void check(std::string_view bytes, vex::DropFormat format) {
    vex::DropFile drop(bytes, format);
    const int lines = drop.lineCount();
    FUZZ_REQUIRE(lines >= 0 && static_cast<size_t>(lines) <= bytes.size());
    for (int n = 0; n <= lines + 1; ++n) {
        auto line = drop.line(n);
        FUZZ_REQUIRE(line.has_value() == (n >= 1 && n <= lines));
        if (!line) continue;
        for (char c : *line) FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20);
    }
    if (auto port = drop.comPort()) FUZZ_REQUIRE(*port <= 3 || *port == 255);
    (void)drop.ansi();
    FUZZ_REQUIRE(drop.minutes() <= 30);
    std::string name = drop.callerName();
    FUZZ_REQUIRE(name.size() <= 35);
    for (char c : name) FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20);
    if (format == vex::DropFormat::Door32 && drop.complete()) FUZZ_REQUIRE(!name.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes, vex::DropFormat::Dorinfo);
    check(bytes, vex::DropFormat::Door32);
    return 0;
}
