// The notice board ZARN.NTC: how the nodes of the shared game tell each other's captains what
// happened to them, through a file of fixed size in the game directory.
//
// All numbers are little-endian. The file is a header of 32 bytes and 64 slots of 128 bytes
// (8224 bytes in all, never more):
//
//   header   0   8  "ZARNNTC1"
//            8   4  number of the newest notice posted (0: none yet)
//            12  12 zero
//            24  8  checksum of bytes 0-23
//
//   slot     0   4  number of the notice it holds (0: none); notice n lies in slot n mod 64
//            4   1  kind: 1 sighting, 2 harm, 3 killed, 4 victory, 5 talk
//            5   1  to whom: 1 a player, 2 every ship in a sector, 3 everyone
//            6   2  the player's or the sector's number (0 for everyone)
//            8   2  the player the notice is from
//            10  1  length n of the text (at most 108)
//            11  1  zero
//            12  108 the text: n printable bytes (20h-7Eh), then zeros
//            120 8  checksum of bytes 0-119
//
// A notice is posted only by the session that holds the game's files, so there is one writer at a
// time: it writes the slot, then the header. Readers read without any lock and take a header or
// a slot only whole (its checksum right, the slot's number the one looked for): a read that meets
// a write half done is simply read again at the next look. Posting the 65th notice after one
// overwrites it, so a node that never reads leaves the file as large as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/platform.h"

namespace vex {

inline constexpr char kNoticeFile[] = "ZARN.NTC";

namespace notices {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kSlotSize = 128;
inline constexpr uint32_t kSlotCount = 64;
inline constexpr std::size_t kFileSize = kHeaderSize + kSlotCount * kSlotSize;
inline constexpr std::size_t kTextMax = 108;

}  // namespace notices

enum class NoticeKind : uint8_t {
    Sighting = 1,  // a ship comes or goes
    Harm = 2,      // an attack on the captain's ship, forces or planet, a planet taken
    Killed = 3,    // the captain's ship destroyed
    Victory = 4,   // the game won
    Talk = 5,      // a line from another captain
};

enum class Addressee : uint8_t { Player = 1, Sector = 2, Everyone = 3 };

struct Notice {
    uint32_t number = 0;
    NoticeKind kind = NoticeKind::Sighting;
    Addressee to = Addressee::Player;
    uint16_t toNumber = 0;  // the player or the sector
    uint16_t from = 0;
    std::string text;  // printable bytes only, at most kTextMax
    bool operator==(const Notice&) const = default;
};

// The text as a notice carries it: every byte outside 20h-7Eh (control bytes, DEL, colour codes)
// left out, and at most `limit` bytes kept.
std::string noticeText(std::string_view text, std::size_t limit = notices::kTextMax);

// The bytes of a slot or a header, and back: nullopt unless they are whole.
std::array<uint8_t, notices::kSlotSize> encodeNotice(const Notice& n);
std::optional<Notice> decodeNotice(std::span<const uint8_t> slot);
std::array<uint8_t, notices::kHeaderSize> encodeNoticeHeader(uint32_t newest);
std::optional<uint32_t> decodeNoticeHeader(std::span<const uint8_t> header);

class NoticeBoard {
  public:
    explicit NoticeBoard(FileSystem& fs) : fs_(fs) {}
    ~NoticeBoard();
    NoticeBoard(const NoticeBoard&) = delete;
    NoticeBoard& operator=(const NoticeBoard&) = delete;

    // With the game's files held: opens the board, making it when it is missing or holds no
    // whole header (the newest number then found again from the slots). False when it can be
    // neither opened nor made.
    bool open();
    bool isOpen() const { return handle_.has_value(); }

    // The number of the newest notice; nullopt when the header cannot be read whole just now.
    std::optional<uint32_t> newest();
    // The notices after `after` up to `newest`, as far as their slots still hold them whole.
    std::vector<Notice> since(uint32_t after, uint32_t newest);
    // With the game's files held: posts the notice as the next number (set in it); false when a
    // write fails.
    bool post(Notice& n);

  private:
    long readAt(uint64_t offset, std::span<uint8_t> out);
    std::optional<uint32_t> newestInSlots();

    FileSystem& fs_;
    std::optional<FileSystem::Handle> handle_;
};

}  // namespace vex
