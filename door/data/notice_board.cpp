// The notice board ZARN.NTC: how the nodes of the shared game tell each other's captains what
// happened to them, through a file of fixed size in the game directory.
#include "door/data/notice_board.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "common/journal_format.h"

namespace vex {
namespace {

using notices::kHeaderSize;
using notices::kSlotCount;
using notices::kSlotSize;
using notices::kTextMax;

constexpr char kMagic[8] = {'Z', 'A', 'R', 'N', 'N', 'T', 'C', '1'};
// Each body length is also the offset of the checksum, which lies right behind the bytes it
// covers: 24 + 8 = 32 and 120 + 8 = 128.
constexpr std::size_t kHeaderBody = 24;
constexpr std::size_t kSlotBody = 120;
// 12 + 108 = 120, so the longest text ends just where the checksum begins.
constexpr std::size_t kTextAt = 12;

uint32_t getU32(const uint8_t* p) {
    return uint32_t{getU16(p)} | uint32_t{getU16(p + 2)} << 16;
}

void putU32(uint8_t* p, uint32_t v) {
    putU16(p, static_cast<uint16_t>(v));
    putU16(p + 2, static_cast<uint16_t>(v >> 16));
}

void putU64(uint8_t* p, uint64_t v) {
    putU32(p, static_cast<uint32_t>(v));
    putU32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t getU64(const uint8_t* p) {
    return uint64_t{getU32(p)} | uint64_t{getU32(p + 4)} << 32;
}

bool printable(uint8_t b) {
    return b >= 0x20 && b <= 0x7E;
}

// Notice 70 lies in slot 6, at 32 + 6 x 128 = 800.
uint64_t slotOffset(uint32_t number) {
    return kHeaderSize + uint64_t{number % kSlotCount} * kSlotSize;
}

}  // namespace

std::string noticeText(std::string_view text, std::size_t limit) {
    std::string out;
    for (char c : text) {
        // The limit counts kept bytes only: those left out take up no room.
        if (out.size() == limit) break;
        if (printable(static_cast<uint8_t>(c))) out.push_back(c);
    }
    return out;
}

// The text is filtered and cut again here, whatever the caller put in the notice, so its length
// fits the byte at 10 and the copy can't reach the checksum.
std::array<uint8_t, kSlotSize> encodeNotice(const Notice& n) {
    std::array<uint8_t, kSlotSize> b{};
    const std::string text = noticeText(n.text);
    putU32(b.data(), n.number);
    b[4] = static_cast<uint8_t>(n.kind);
    b[5] = static_cast<uint8_t>(n.to);
    putU16(b.data() + 6, n.toNumber);
    putU16(b.data() + 8, n.from);
    b[10] = static_cast<uint8_t>(text.size());
    std::memcpy(b.data() + kTextAt, text.data(), text.size());
    // Summed last, once the fields it covers are in place.
    putU64(b.data() + kSlotBody, journal::checksum(std::span(b.data(), kSlotBody)));
    return b;
}

std::optional<Notice> decodeNotice(std::span<const uint8_t> b) {
    if (b.size() < kSlotSize) return std::nullopt;
    if (journal::checksum(b.first(kSlotBody)) != getU64(b.data() + kSlotBody)) return std::nullopt;
    Notice n;
    n.number = getU32(b.data());
    const uint8_t kind = b[4], to = b[5], length = b[10];
    // These checks must come before the casts and the text: a length above 108 would take in the
    // checksum or run past the slot.
    if (n.number == 0 || kind < 1 || kind > 5 || to < 1 || to > 3 || length > kTextMax)
        return std::nullopt;
    n.kind = static_cast<NoticeKind>(kind);
    n.to = static_cast<Addressee>(to);
    n.toNumber = getU16(b.data() + 6);
    n.from = getU16(b.data() + 8);
    // Whatever wrote the file, only printable bytes reach a screen.
    n.text =
        noticeText(std::string_view(reinterpret_cast<const char*>(b.data() + kTextAt), length));
    return n;
}

std::array<uint8_t, kHeaderSize> encodeNoticeHeader(uint32_t newest) {
    std::array<uint8_t, kHeaderSize> b{};
    std::memcpy(b.data(), kMagic, sizeof kMagic);
    putU32(b.data() + 8, newest);
    putU64(b.data() + kHeaderBody, journal::checksum(std::span(b.data(), kHeaderBody)));
    return b;
}

std::optional<uint32_t> decodeNoticeHeader(std::span<const uint8_t> b) {
    if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    if (journal::checksum(b.first(kHeaderBody)) != getU64(b.data() + kHeaderBody))
        return std::nullopt;
    return getU32(b.data() + 8);
}

NoticeBoard::~NoticeBoard() {
    if (handle_) fs_.close(*handle_);
}

// The -1 for a board that isn't open matches no expected length, so callers handle it as a failed
// read.
long NoticeBoard::readAt(uint64_t offset, std::span<uint8_t> out) {
    return handle_ ? fs_.read(*handle_, offset, out) : -1;
}

// May be called again on an open board: the handle is kept, and only a header that doesn't read
// whole is written anew.
bool NoticeBoard::open() {
    if (!handle_) handle_ = fs_.open(kNoticeFile, true);
    if (!handle_) handle_ = fs_.create(kNoticeFile);
    if (!handle_) return false;
    if (newest()) return true;
    // A board made just now, or one that something else wrote over: the numbers go on from the
    // newest notice a slot still holds, so that no reader takes a new notice for an old one.
    const auto header = encodeNoticeHeader(newestInSlots().value_or(0));
    if (fs_.write(*handle_, 0, header) == static_cast<long>(header.size())) return true;
    // The handle is given up, so that isOpen() is false and the next call starts afresh.
    fs_.close(*handle_);
    handle_.reset();
    return false;
}

std::optional<uint32_t> NoticeBoard::newest() {
    std::array<uint8_t, kHeaderSize> b{};
    if (readAt(0, b) != static_cast<long>(b.size())) return std::nullopt;
    return decodeNoticeHeader(b);
}

std::optional<uint32_t> NoticeBoard::newestInSlots() {
    std::vector<uint8_t> b(kSlotCount * kSlotSize);
    const long n = readAt(kHeaderSize, b);
    std::optional<uint32_t> found;
    // n is tested before the cast, which would turn -1 into a huge size. After a short read only
    // complete slots count: with n = 300, those at 0 and 128.
    for (std::size_t at = 0; n > 0 && at + kSlotSize <= static_cast<std::size_t>(n);
         at += kSlotSize) {
        if (auto notice = decodeNotice(std::span(b).subspan(at, kSlotSize)))
            found = std::max(found.value_or(0), notice->number);
    }
    return found;
}

std::vector<Notice> NoticeBoard::since(uint32_t after, uint32_t newest) {
    std::vector<Notice> out;
    if (newest <= after) return out;
    // Those already written over are lost to this reader.
    uint32_t first = after + 1;
    // With after = 10 and newest = 100, 90 notices are wanted but 64 slots exist, so reading
    // starts at 37.
    if (newest - after > kSlotCount) first = newest - kSlotCount + 1;
    std::array<uint8_t, kSlotSize> b{};
    // Compared with != because newest + 1 wraps to 0 at the highest number, where <= would never
    // end.
    for (uint32_t number = first; number != newest + 1; ++number) {
        if (readAt(slotOffset(number), b) != static_cast<long>(b.size())) continue;
        std::optional<Notice> n = decodeNotice(b);
        // A whole slot may hold another notice: a reader looking for 5 may find 69, posted
        // meanwhile.
        if (n && n->number == number) out.push_back(std::move(*n));
    }
    return out;
}

// The header is read afresh for each post, since another session may have posted; if it isn't
// whole, open() rebuilds it first.
bool NoticeBoard::post(Notice& n) {
    std::optional<uint32_t> last = newest();
    if (!last && open()) last = newest();
    if (!last) return false;
    n.number = *last + 1;
    const auto slot = encodeNotice(n);
    // The slot goes first, so a reader that sees the new number in the header can already find its
    // notice.
    if (fs_.write(*handle_, slotOffset(n.number), slot) != static_cast<long>(slot.size()))
        return false;
    const auto header = encodeNoticeHeader(n.number);
    return fs_.write(*handle_, 0, header) == static_cast<long>(header.size());
}

}  // namespace vex
