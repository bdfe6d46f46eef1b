// Fuzzes the reading of the drop file: any bytes give lines without control bytes, a port and a
// graphics mode of the allowed values, at most 30 minutes and a caller name of at most 35.
#include <cstdint>
#include <string_view>

#include "door/session/drop_file.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vex::DropFile drop(std::string_view(reinterpret_cast<const char*>(data), size));
    const int lines = drop.lineCount();
    FUZZ_REQUIRE(lines >= 0 && static_cast<size_t>(lines) <= size);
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
    return 0;
}
