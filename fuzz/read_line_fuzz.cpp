// Fuzzes the line editor and the key reader with any keys a caller can send: every line read is
// at most 35 printable characters, and the echo is exactly what the editing rules give.
#include <cstdint>
#include <string>

#include "door/session/terminal.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/fake_platform.h"

namespace {

// What one line's keys leave in the buffer and send back, by the editing rules; the keys used
// are taken from the front of `keys`. False when the keys end before the line does.
bool editLine(std::string& keys, std::string& line, std::string& echo) {
    while (!keys.empty()) {
        unsigned char k = static_cast<unsigned char>(keys.front());
        keys.erase(0, 1);
        if (k == 0x08 || k == 0x7F) {
            if (!line.empty()) {
                line.pop_back();
                echo += "\b \b";
            }
        } else if (k == 0x0D) {
            echo += "\r\n";
            return true;
        } else if (k >= 0x20 && k < 0x80 && line.size() < 35) {
            line += static_cast<char>(k);
            echo += static_cast<char>(k);
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pattern = data[0];  // bit i: the i-th read (mod 8) is a key, else a line
    std::string keys(reinterpret_cast<const char*>(data + 1), size - 1);

    vex::test::FakePlatform platform("/nonexistent");
    vex::DoorSession session;
    session.minutesLeft = 30;
    vex::Terminal term(session, platform, &platform.line, nullptr);
    platform.line.type(keys);

    std::string expected;
    for (int i = 0;; ++i) {
        if (pattern & (1u << (i % 8))) {
            auto key = term.readKey();
            if (keys.empty()) {
                FUZZ_REQUIRE(!key);
                break;
            }
            unsigned char k = static_cast<unsigned char>(keys.front());
            keys.erase(0, 1);
            if (k >= 'a' && k <= 'z') k = static_cast<unsigned char>(k - 'a' + 'A');
            FUZZ_REQUIRE(key && *key == k);
            expected += static_cast<char>(k);
            if (!keys.empty())
                expected += "\r\n";  // the new line after the last key finds the line gone
        } else {
            auto got = term.readLine();
            std::string line;
            bool ended = editLine(keys, line, expected);
            FUZZ_REQUIRE(got.has_value() == ended);
            if (!got) break;
            FUZZ_REQUIRE(*got == line);
            FUZZ_REQUIRE(got->size() <= 35);
            for (char c : *got) FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20);
        }
    }
    term.flush();
    FUZZ_REQUIRE(platform.line.output == expected);
    return 0;
}
