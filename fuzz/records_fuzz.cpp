// Fuzzes the record decoders: any bytes decode to a record that encodes back to the same bytes,
// and the text rules that read record fields never step outside them.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/records.h"
#include "common/text.h"
#include "fuzz/fuzz_check.h"

namespace {

template <typename Record>
void roundTrip(const uint8_t* data, size_t size) {
    if (size < Record::kSize) return;
    Record r;
    r.decode(std::span<const uint8_t, Record::kSize>(data, Record::kSize));
    std::array<uint8_t, Record::kSize> back{};
    r.encode(back);
    FUZZ_REQUIRE(std::memcmp(back.data(), data, Record::kSize) == 0);
    Record again;
    again.decode(back);
    FUZZ_REQUIRE(again == r);
}

void textField(const uint8_t* data, size_t size) {
    if (size < vex::TextField::kSize) return;
    vex::TextField f;
    std::memcpy(f.bytes.data(), data, vex::TextField::kSize);
    std::string text = f.text();
    FUZZ_REQUIRE(text.size() <= vex::TextField::kSize);
    for (char c : text) FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20);
    vex::TextField copy = f;
    copy.assign(text);
    FUZZ_REQUIRE(copy.text() == text.substr(0, vex::TextField::kMaxChars));
    FUZZ_REQUIRE(vex::sameName(text, f.text()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    roundTrip<vex::PlayerRecord>(data, size);
    roundTrip<vex::SectorRecord>(data, size);
    roundTrip<vex::PlanetRecord>(data, size);
    roundTrip<vex::PortRecord>(data, size);
    textField(data, size);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vex::parseNumber(text);
    std::string filled = vex::fillTemplate(text, {static_cast<uint32_t>(size), 7, 65535});
    FUZZ_REQUIRE(filled.size() >= size);  // a template never shrinks its message
    return 0;
}
