// The journal that makes each stretch of game work between two waits for the caller one
// transaction on the record files: after a kill or a power cut the files hold all of it or none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/journal_format.h"
#include "door/data/record_store.h"
#include "door/platform/platform.h"

namespace vex {

// ZARN.JNL keeps a synced image of the four record files (and of which daily flag files there
// are) as they were when the transaction in progress began, taken from a copy of them in memory. A
// transaction that writes begins from the image the last one left (or, with an empty journal or
// files changed by another program meanwhile, saves one first), and marks the journal "at work"
// before its first write; it ends by saving an image of the files as they are then in the other
// slot, syncing it, and clearing the mark: one sync for a transaction that wrote, none for one
// that did not. In the shared game the image stays when the files go to another session, which
// begins from it. Emptying the journal (at a session's end) syncs the record files and begins a
// new generation without an image. When the journal is found at start-up, or when the shared
// game's files are taken, the files are given the image's bytes back if a transaction was at work
// (its session was killed), or if the system has started again since the generation began (the
// mark was never synced; the image is what is sure to be on the disk): see journal::rollsBack.
// Every call is made with the game's files held.
class Journal {
  public:
    explicit Journal(FileSystem& fs) : fs_(fs) {}
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void attach(RecordFile f, FileSystem::Handle h) { files_[index(f)].handle = h; }

    // Rolls back a transaction left unfinished (by a session that was killed, or a machine that
    // lost its power), before anything else reads the files; after a new start of the system the
    // journal is then emptied, so that its generation is this boot's. A journal that is not
    // whole is emptied, and so is one of another universe (its warps are not the sector file's),
    // without touching the files. False when the files or the journal cannot be read, or the
    // files cannot be given back what the journal holds: the game cannot go on safely.
    bool recover();

    // The record store's writes and cuts of the record files. The first write of a transaction
    // that changes a file, into an empty journal, saves the files' image first, and fails
    // without writing when it cannot; otherwise each is the file system's own, failing as it
    // does.
    long write(RecordFile f, uint64_t offset, std::span<const uint8_t> bytes);
    bool truncate(RecordFile f, uint64_t size);
    // Before the daily flag files are created or removed: they belong to the transaction too
    // (a service bought is a flag file and the credits paid), so it begins here as at a write,
    // and false says the change must not be made.
    bool beforeFlagChange();

    // Ends the transaction: when it wrote, its image is saved and synced and the mark cleared
    // (or, when no image can be saved, the journal is emptied). False once a sync has failed:
    // what the disk holds is not known, the game must not go on, and the next session rolls back
    // to the last image.
    bool commit();
    // The files go to another session of the shared game: the transaction ends as at commit,
    // and its image stays for the next to begin from. Where the system's boot cannot be told, an
    // image left behind could not be told from a killed session's after a power cut: the
    // journal is emptied instead.
    bool handOver();
    // Ends the transaction and leaves the journal empty, the record files synced.
    bool empty();

    // Whether a transaction has written since it began.
    bool writing() const { return wrote_; }

  private:
    struct DataFile {
        std::optional<FileSystem::Handle> handle;
        std::vector<uint8_t> bytes;  // what the file holds, when `known`
        bool known = false;
        bool written = false;  // since the journal was last empty: to be synced when it is
    };
    static std::size_t index(RecordFile f) { return static_cast<std::size_t>(f) - 1; }
    bool rollBack();
    bool begin();
    bool load(DataFile& f);
    bool loadAll();
    bool changes(DataFile& f, uint64_t offset, std::span<const uint8_t> bytes);
    void noteWrite(DataFile& f, uint64_t offset, std::span<const uint8_t> bytes, long put);
    bool saveImage();
    bool makeRoom(uint32_t slotSize);
    bool writeHeader(uint32_t generation, uint32_t slotSize);
    bool markAtWork(bool atWork);
    bool matchesImage(const journal::Image& image) const;
    bool restore(const journal::Image& image);
    bool discard();
    journal::Image image() const;
    journal::ReadAt reader();
    bool syncFailed();

    FileSystem& fs_;
    std::array<DataFile, journal::kFileCount> files_{};
    std::vector<std::string> flags_;  // the daily flag files, when `flagsKnown_`
    bool flagsKnown_ = false;
    bool flagsChanged_ = false;  // since the journal was last empty: the directory to be synced
    std::optional<FileSystem::Handle> handle_;  // the journal, once it was found or made
    std::optional<journal::Header> header_;
    int slot_ = -1;  // the slot with the newest image; -1: the journal is empty
    uint32_t sequence_ = 0;
    // Whether the newest image holds the files as they are (another program may have written
    // since): a transaction can begin from it.
    bool based_ = false;
    std::optional<BootId> boot_;  // the system's, as the journal was last found
    bool wrote_ = false;
    bool broken_ = false;
};

}  // namespace vex
