// The journal file ZARN.JNL beside the record files: its byte layout, how a reader finds the
// whole image of the four record files that it holds, and when the game rolls the files back to it.
#include "common/journal_format.h"

#include <algorithm>
#include <cstring>

#include "common/records.h"

namespace vex::journal {
namespace {

// Only 8 bytes of a magic are compared or written, so the string's closing zero never reaches the
// file.
constexpr char kHeaderMagic[] = "ZARNJNL2";
constexpr char kFirstHeaderMagic[] = "ZARNJNL1";  // the first layout, read still
constexpr std::size_t kFirstHeaderSize = 32;
constexpr char kImageMagic[] = "ZARNIMG1";
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kChecksumSize = 8;
constexpr uint32_t kPage = 4096;

// Each byte is widened before its shift: p[3] would otherwise be shifted as a signed int, and a
// value of 0x80 or more would run into the sign bit.
uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t getU64(const uint8_t* p) {
    return static_cast<uint64_t>(getU32(p)) | static_cast<uint64_t>(getU32(p + 4)) << 32;
}

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void putU64(uint8_t* p, uint64_t v) {
    putU32(p, static_cast<uint32_t>(v));
    putU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Each step can be undone (a shift folded in, an odd factor), so two different words never mix to
// the same value. Zero stays zero.
uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// One slot read whole and checked; nullopt when it is not an image of the generation. A read
// that the system refuses sets `unreadable`.
std::optional<Image> readSlot(const ReadAt& read, const Header& header, int slot,
                              bool& unreadable) {
    const uint64_t at = slotOffset(header, slot);
    std::array<uint8_t, kSlotHeadSize> head{};
    const long got = read(at, head);
    unreadable = got < 0;
    // A file that ends inside the slot's head gives a short read: that is no image, but no refused
    // read either.
    if (got != static_cast<long>(head.size())) return std::nullopt;
    if (std::memcmp(head.data(), kImageMagic, kMagicSize) != 0) return std::nullopt;
    // A slot left from another generation can still have a right checksum, so it has to be turned
    // away by its number.
    if (getU32(head.data() + 8) != header.generation) return std::nullopt;
    const uint64_t payload = getU32(head.data() + 16);
    const uint64_t whole = kSlotHeadSize + payload + kChecksumSize;
    // The length has not been checked by the checksum yet, so it is bounded before anything is
    // allocated for it. This also keeps the read out of the next slot: with slots of 65536 bytes
    // the payload may have 65504 at most.
    if (whole > header.slotSize) return std::nullopt;
    std::vector<uint8_t> bytes(whole);
    const long all = read(at, bytes);
    unreadable = all < 0;
    if (all != static_cast<long>(whole)) return std::nullopt;
    const std::size_t body = kSlotHeadSize + payload;
    if (checksum(std::span(bytes.data(), body)) != getU64(bytes.data() + body)) return std::nullopt;

    Image image{header.generation, getU32(head.data() + 12), {}, {}};
    std::size_t pos = kSlotHeadSize;
    for (auto& file : image.files) {
        if (pos + 4 > body) return std::nullopt;
        const uint64_t n = getU32(bytes.data() + pos);
        pos += 4;
        // The length is compared with what is left, and pos is never beyond body here, so the
        // subtraction cannot wrap.
        if (n > body - pos) return std::nullopt;
        file.assign(bytes.begin() + static_cast<long>(pos),
                    bytes.begin() + static_cast<long>(pos + n));
        pos += n;
    }
    if (pos + 4 > body) return std::nullopt;
    const uint64_t flags = getU32(bytes.data() + pos);
    pos += 4;
    // The count needs no limit of its own: each name uses up at least its length byte, so too
    // large a count runs into body and the slot is refused.
    for (uint64_t i = 0; i < flags; ++i) {
        if (pos + 1 > body) return std::nullopt;
        const std::size_t n = bytes[pos++];
        if (n > body - pos) return std::nullopt;
        image.flags.emplace_back(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
    }
    // The parts must fill the payload exactly; bytes left over refuse the slot as missing ones do.
    if (pos != body) return std::nullopt;
    return image;
}

}  // namespace

// Eight bytes at a time, each word mixed into the sum, the length and a final mix closing it.
uint64_t checksum(std::span<const uint8_t> bytes) {
    // The length goes into the start value because the tail is padded with zeros: the bytes 01 and
    // 01 00 would otherwise give the same sum.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        h ^= mix(getU64(bytes.data() + i));
        // Rotating and multiplying after each word makes the order count, so two words that
        // changed places give another sum.
        h = (h << 27 | h >> 37) * 0x87C37B91114253D5ull;
    }
    uint64_t tail = 0;
    // The 0 to 7 bytes left over, the first one lowest. Of 20 bytes, two words are taken above and
    // bytes 16 to 19 land in bits 0 to 31.
    for (std::size_t k = 0; i + k < bytes.size(); ++k) tail |= uint64_t{bytes[i + k]} << (8 * k);
    h ^= mix(tail ^ 0x5851F42D4C957F2Dull);
    return mix(h);
}

std::array<uint8_t, kAtWorkOffset> encodeHeader(const Header& header) {
    std::array<uint8_t, kAtWorkOffset> out{};
    std::memcpy(out.data(), kHeaderMagic, kMagicSize);
    putU32(out.data() + 8, header.generation);
    putU32(out.data() + 12, header.slotSize);
    std::copy(header.boot.begin(), header.boot.end(), out.begin() + 16);
    // The sum ends before the mark at kAtWorkOffset, so the mark can be set and cleared without
    // making the header invalid.
    putU64(out.data() + 32, checksum(std::span(out.data(), 32)));
    return out;
}

std::optional<Header> decodeHeader(std::span<const uint8_t> bytes) {
    Header h;
    if (bytes.size() >= kAtWorkOffset && std::memcmp(bytes.data(), kHeaderMagic, kMagicSize) == 0) {
        if (checksum(bytes.first(32)) != getU64(bytes.data() + 32)) return std::nullopt;
        std::copy_n(bytes.begin() + 16, h.boot.size(), h.boot.begin());
    } else if (bytes.size() >= kFirstHeaderSize &&
               std::memcmp(bytes.data(), kFirstHeaderMagic, kMagicSize) == 0) {
        // The first layout has no boot id; h.boot stays all zero, which sameBoot never takes for
        // the running boot.
        if (checksum(bytes.first(16)) != getU64(bytes.data() + 16)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    h.generation = getU32(bytes.data() + 8);
    h.slotSize = getU32(bytes.data() + 12);
    // A slot size of 0 would put both slots at the same offset.
    if (h.slotSize == 0 || h.slotSize % kPage != 0) return std::nullopt;
    return h;
}

// The mark is the generation itself and not a mere flag: readJournal compares it with the
// header's, so one left by another generation does not count.
std::array<uint8_t, 4> encodeAtWork(uint32_t generation) {
    std::array<uint8_t, 4> out{};
    putU32(out.data(), generation);
    return out;
}

// Must agree byte for byte with what encodeImage writes, which allocates by it and does not check
// again. Four empty files and no flags make 24 + 8 + 4 + 4 * 4 = 52 bytes.
std::size_t encodedSize(const Image& image) {
    std::size_t n = kSlotHeadSize + kChecksumSize + 4;
    for (const auto& f : image.files) n += 4 + f.size();
    for (const auto& name : image.flags) n += 1 + std::min<std::size_t>(name.size(), 255);
    return n;
}

// Never less than 16 pages (65536 bytes). An image of 50000 bytes asks for 100000, which is
// rounded up to 25 pages, 102400 bytes.
uint32_t slotSizeFor(const Image& image) {
    const uint64_t want = std::max<uint64_t>(2 * encodedSize(image), 16 * kPage);
    return static_cast<uint32_t>((want + kPage - 1) / kPage * kPage);
}

// Widened to 64 bits before multiplying. With slots of 65536 bytes, slot 0 lies at 4096 and slot 1
// at 69632.
uint64_t slotOffset(const Header& header, int slot) {
    return kSlotsStart + static_cast<uint64_t>(slot) * header.slotSize;
}

// The order of the parts is the one readSlot takes them in. Bytes 20 to 23 stay zero from the
// vector's own filling.
std::vector<uint8_t> encodeImage(const Image& image) {
    std::vector<uint8_t> out(encodedSize(image));
    std::memcpy(out.data(), kImageMagic, kMagicSize);
    putU32(out.data() + 8, image.generation);
    putU32(out.data() + 12, image.sequence);
    putU32(out.data() + 16, static_cast<uint32_t>(out.size() - kSlotHeadSize - kChecksumSize));
    std::size_t pos = kSlotHeadSize;
    for (const auto& f : image.files) {
        putU32(out.data() + pos, static_cast<uint32_t>(f.size()));
        std::copy(f.begin(), f.end(), out.begin() + static_cast<long>(pos + 4));
        pos += 4 + f.size();
    }
    putU32(out.data() + pos, static_cast<uint32_t>(image.flags.size()));
    pos += 4;
    for (const auto& name : image.flags) {
        // The length has a single byte, so a longer name is cut to 255 characters, just as
        // encodedSize counts it.
        const std::size_t n = std::min<std::size_t>(name.size(), 255);
        out[pos++] = static_cast<uint8_t>(n);
        std::copy_n(name.begin(), n, out.begin() + static_cast<long>(pos));
        pos += n;
    }
    // pos has now reached the payload's end, 8 bytes before the end of out, so the sum covers the
    // slot's head as well.
    putU64(out.data() + pos, checksum(std::span(out.data(), pos)));
    return out;
}

// Reads the header first, since the slots' places and valid generation come from it, then both
// slots. An empty file gives no header but is not unreadable.
Contents readJournal(const ReadAt& read) {
    Contents c;
    std::array<uint8_t, kHeaderSize> head{};
    const long got = read(0, head);
    c.unreadable = got < 0;
    if (got <= 0) return c;
    // Only the bytes really read are passed on, so a short file is not judged by the zeros behind
    // them.
    c.header = decodeHeader(std::span(head).first(static_cast<std::size_t>(got)));
    if (!c.header) return c;
    c.atWork = got >= static_cast<long>(kAtWorkOffset + 4) &&
               getU32(head.data() + kAtWorkOffset) == c.header->generation;
    for (int slot = 0; slot < 2; ++slot) {
        bool unreadable = false;
        auto image = readSlot(read, *c.header, slot, unreadable);
        // The slot that cannot be read might hold the newer image, so the search ends. Slot 0's
        // image may already be in c by then: unreadable has to be looked at before image.
        if (unreadable) {
            c.unreadable = true;
            return c;
        }
        // Equal sequence numbers leave slot 0's image in place.
        if (image && (!c.image || image->sequence > c.image->sequence)) {
            c.image = std::move(image);
            c.slot = slot;
        }
    }
    return c;
}

bool sameBoot(const Header& header, const std::optional<BootId>& now) {
    return now && header.boot != BootId{} && header.boot == *now;
}

// Without a whole header and an image there is nothing to give back. With both, an unknown boot on
// either side counts as another boot and rolls back, mark or no mark.
bool rollsBack(const Contents& journal, const std::optional<BootId>& now) {
    return journal.header && journal.image && (journal.atWork || !sameBoot(*journal.header, now));
}

bool sameUniverse(std::span<const uint8_t> journalSectors, std::span<const uint8_t> fileSectors) {
    // The three 16-bit warps that SectorRecord::encode puts at the start of each record.
    constexpr std::size_t kWarpBytes = 6;
    // Whole records that both sides hold; a longer side's rest and a broken last record are not
    // compared.
    const std::size_t common =
        std::min(journalSectors.size(), fileSectors.size()) / SectorRecord::kSize;
    // Record 0 comes before sector 1, so two records are the least that can tell universes apart.
    if (common < 2) return false;
    for (std::size_t r = 0; r < common; ++r) {
        const std::size_t at = r * SectorRecord::kSize;
        if (!std::equal(journalSectors.begin() + static_cast<long>(at),
                        journalSectors.begin() + static_cast<long>(at + kWarpBytes),
                        fileSectors.begin() + static_cast<long>(at)))
            return false;
    }
    return true;
}

}  // namespace vex::journal
