// The journal file ZARN.JNL beside the record files: its byte layout, how a reader finds the
// whole image of the four record files that it holds, and when the game rolls the files back to
// it. The game writes it (door/data/journal.h); the warp checker reads the sectors from it when it
// holds a roll-back.
//
// All numbers are little-endian. The file begins with a header:
//
//   0   8  "ZARNJNL2"
//   8   4  generation: a new one begins whenever the journal is emptied
//   12  4  slot size in bytes, a multiple of 4096
//   16  16 the system's boot id when the generation began (all zero: not known)
//   32  8  checksum of bytes 0-31
//   40  4  at work: the generation of a transaction that is writing the record files, zero when
//          none is. Set at its first write and cleared once its end's image is synced, neither
//          synced: only a process of the same boot may rely on it (where it sees the file's cache)
//   44  4  zero
//
// and has two slots, at 4096 and at 4096 + slot size. A slot holds one image of the four record
// files and of which daily flag files there are:
//
//   0   8  "ZARNIMG1"
//   8   4  generation (the header's, or the slot is stale)
//   12  4  sequence number within the generation
//   16  4  payload length P
//   20  4  zero
//   24  P  for ZARN.DAT, SECTORS.DAT, PLANETS.DAT and PORTS.DAT in turn: the length n (4 bytes)
//          and the file's n bytes; then the number of daily flag files (4 bytes) and for each
//          its name: the length (1 byte) and the characters
//   24+P 8 checksum of bytes 0 to 23+P
//
// The journal's image is the slot of the header's generation, whole (its checksum right), with
// the higher sequence number. A header that is not whole makes the journal not whole. A header of
// the first layout ("ZARNJNL1": generation, slot size and the checksum of bytes 0-15 at 16) is
// read as one of a boot not known, with nobody at work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/boot_id.h"

namespace vex::journal {

inline constexpr std::size_t kFileCount = 4;  // ZARN.DAT, SECTORS.DAT, PLANETS.DAT, PORTS.DAT
inline constexpr std::size_t kSectorsInImage = 1;
// The header and the mark of a transaction at work, read together.
inline constexpr std::size_t kHeaderSize = 48;
inline constexpr uint64_t kAtWorkOffset = 40;
inline constexpr std::size_t kSlotHeadSize = 24;
inline constexpr uint64_t kSlotsStart = 4096;

struct Header {
    uint32_t generation = 0;
    uint32_t slotSize = 0;
    BootId boot{};  // of the system when the generation began; all zero when not known
    bool operator==(const Header&) const = default;
};

using Files = std::array<std::vector<uint8_t>, kFileCount>;

struct Image {
    uint32_t generation = 0;
    uint32_t sequence = 0;
    Files files;
    // The daily flag files' names (PLYRnnn.X), which a command creates beside its writes.
    std::vector<std::string> flags;
    bool operator==(const Image&) const = default;
};

// 64 bits that change with any change of the bytes: how a torn or stale write is told apart.
uint64_t checksum(std::span<const uint8_t> bytes);

// The header's bytes up to the mark of a transaction at work, which they leave as it is.
std::array<uint8_t, kAtWorkOffset> encodeHeader(const Header& header);
// nullopt unless the bytes begin with a whole header.
std::optional<Header> decodeHeader(std::span<const uint8_t> bytes);
// The mark of a transaction of the generation at work (0: none), for kAtWorkOffset.
std::array<uint8_t, 4> encodeAtWork(uint32_t generation);

// The slot's bytes for the image.
std::vector<uint8_t> encodeImage(const Image& image);
std::size_t encodedSize(const Image& image);
// A slot size with room for images of twice this one's size, in whole pages.
uint32_t slotSizeFor(const Image& image);
uint64_t slotOffset(const Header& header, int slot);

// Reads `out.size()` bytes at an offset of the journal file: the number read, or -1.
using ReadAt = std::function<long(uint64_t offset, std::span<uint8_t> out)>;

struct Contents {
    // The system refused a read: nothing is known of the journal.
    bool unreadable = false;
    // nullopt when the file holds no whole header: a journal that is not whole.
    std::optional<Header> header;
    // The journal's image, if it has one.
    std::optional<Image> image;
    int slot = -1;  // where the image is
    // A transaction of the header's generation was writing the record files when the mark was
    // last written.
    bool atWork = false;
};

Contents readJournal(const ReadAt& read);

// Whether the generation began in the boot the system is in now (`now`; nullopt when that cannot
// be told, which is never the same).
bool sameBoot(const Header& header, const std::optional<BootId>& now);

// Whether the next start gives the record files the journal's image back. After the system has
// started again (or when that cannot be told), the image is all that is sure to be on the disk:
// always. In the same boot the files hold what was written, and only a transaction at work (its
// session killed in the middle) leaves them to be rolled back; files that differ from the image
// with nobody at work are another program's writes, to be kept.
bool rollsBack(const Contents& journal, const std::optional<BootId>& now);

// Whether a journal whose image holds `journalSectors` as the sector file belongs to the universe
// whose sector file holds `fileSectors`: the warps never change in play, so every sector that
// both hold has the same three warps in both, and both hold sector 1 at least.
bool sameUniverse(std::span<const uint8_t> journalSectors, std::span<const uint8_t> fileSectors);

}  // namespace vex::journal
