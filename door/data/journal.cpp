// The journal that makes each stretch of game work between two waits for the caller one
// transaction on the record files: after a kill or a power cut the files hold all of it or none.
#include "door/data/journal.h"

#include <algorithm>

#include "common/file_names.h"
#include "door/data/daily_flags.h"

namespace vex {

journal::ReadAt Journal::reader() {
    return
        [this](uint64_t offset, std::span<uint8_t> out) { return fs_.read(*handle_, offset, out); };
}

bool Journal::load(DataFile& f) {
    if (f.known) return true;
    if (!f.handle) return false;
    auto size = fs_.size(*f.handle);
    if (!size) return false;
    f.bytes.resize(*size);
    if (fs_.read(*f.handle, 0, f.bytes) != static_cast<long>(*size)) return false;
    f.known = true;
    return true;
}

bool Journal::loadAll() {
    if (!flagsKnown_) {
        flags_.clear();
        for (const std::string& name : fs_.list())
            if (isFlagFileName(name)) flags_.push_back(name);
        std::sort(flags_.begin(), flags_.end());
        flagsKnown_ = true;
    }
    return std::all_of(files_.begin(), files_.end(), [this](DataFile& f) { return load(f); });
}

journal::Image Journal::image() const {
    journal::Image out;
    for (std::size_t i = 0; i < files_.size(); ++i) out.files[i] = files_[i].bytes;
    out.flags = flags_;
    return out;
}

// A failed sync leaves the disk in a state nobody knows (the system may already have dropped the
// pages it could not write): nothing more is written or committed in this run.
bool Journal::syncFailed() {
    broken_ = true;
    return false;
}

bool Journal::writeHeader(uint32_t generation, uint32_t slotSize) {
    const journal::Header header{generation, slotSize, boot_.value_or(BootId{})};
    const auto bytes = journal::encodeHeader(header);
    if (fs_.write(*handle_, 0, bytes) != static_cast<long>(bytes.size())) return false;
    if (!fs_.sync(*handle_)) return syncFailed();
    header_ = header;
    return true;
}

// The journal file is made on first use, and a new generation begun when the slots are too
// small; both only while the journal holds no image, which a new header would drop.
bool Journal::makeRoom(uint32_t slotSize) {
    if (header_ && header_->slotSize >= slotSize) return true;
    if (slot_ >= 0) return false;
    bool made = false;
    if (!handle_) {
        handle_ = openOrCreate(fs_, kJournalFile);
        if (!handle_) return false;
        made = true;
    }
    if (!writeHeader(header_ ? header_->generation + 1 : 1, slotSize)) return false;
    // A new file's name must last as its contents do.
    if (made && !fs_.syncDirectory()) return syncFailed();
    return true;
}

// Unsynced: only a session of this boot relies on it, and sees it at once in the file's cache;
// after a new start of the system the image goes back whatever the mark says.
bool Journal::markAtWork(bool atWork) {
    const auto bytes = journal::encodeAtWork(atWork ? header_->generation : 0);
    return fs_.write(*handle_, journal::kAtWorkOffset, bytes) == static_cast<long>(bytes.size());
}

// The files as they stand now become the journal's image, in the slot that does not hold the
// last one, so that a write torn by a power cut leaves the last one whole.
bool Journal::saveImage() {
    if (!loadAll()) return false;
    journal::Image next = image();
    next.sequence = slot_ < 0 ? 1 : sequence_ + 1;
    if (!makeRoom(journal::slotSizeFor(next))) return false;
    if (journal::encodedSize(next) > header_->slotSize) return false;
    next.generation = header_->generation;
    const int slot = slot_ < 0 ? 0 : 1 - slot_;
    const auto bytes = journal::encodeImage(next);
    if (fs_.write(*handle_, journal::slotOffset(*header_, slot), bytes) !=
        static_cast<long>(bytes.size()))
        return false;
    if (!fs_.sync(*handle_)) return syncFailed();
    slot_ = slot;
    sequence_ = next.sequence;
    based_ = true;
    return true;
}

// Before the transaction's first write: the image it begins from, then the mark.
bool Journal::begin() {
    if (broken_) return false;
    if (wrote_) return true;
    if (slot_ < 0 || !based_) {
        // The files as they are become the image; when it does not fit beside the newest (files
        // that another program made grow), the journal is emptied first (the files synced).
        if (!saveImage() && (broken_ || slot_ < 0 || !empty() || !saveImage())) return false;
    }
    if (!markAtWork(true)) return false;
    wrote_ = true;
    return true;
}

void Journal::noteWrite(DataFile& f, uint64_t offset, std::span<const uint8_t> bytes, long put) {
    if (!f.known) return;
    if (put != static_cast<long>(bytes.size())) {
        f.known = false;  // read again when it is needed
        return;
    }
    if (offset + bytes.size() > f.bytes.size()) f.bytes.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), f.bytes.begin() + static_cast<long>(offset));
}

// A write that leaves the file as it was (a record written back unchanged) needs no image, even
// when the system stores only part of it.
bool Journal::changes(DataFile& f, uint64_t offset, std::span<const uint8_t> bytes) {
    if (!load(f) || offset + bytes.size() > f.bytes.size()) return true;
    return !std::equal(bytes.begin(), bytes.end(), f.bytes.begin() + static_cast<long>(offset));
}

long Journal::write(RecordFile which, uint64_t offset, std::span<const uint8_t> bytes) {
    DataFile& f = files_[index(which)];
    if (!f.handle || broken_) return -1;
    if (!wrote_ && !changes(f, offset, bytes)) return fs_.write(*f.handle, offset, bytes);
    if (!begin()) return -1;
    const long put = fs_.write(*f.handle, offset, bytes);
    f.written = true;
    noteWrite(f, offset, bytes, put);
    return put;
}

bool Journal::truncate(RecordFile which, uint64_t size) {
    DataFile& f = files_[index(which)];
    if (!f.handle || !begin()) return false;
    const bool done = fs_.truncate(*f.handle, size);
    f.written = true;
    if (done && f.known && size <= f.bytes.size()) {
        f.bytes.resize(size);
    } else {
        f.known = false;
    }
    return done;
}

bool Journal::beforeFlagChange() {
    if (!begin()) return false;
    flagsKnown_ = false;  // listed again for the image at the end
    flagsChanged_ = true;
    return true;
}

bool Journal::commit() {
    if (broken_) return false;
    if (!wrote_) return true;
    wrote_ = false;
    if (saveImage()) {
        // A mark that cannot be cleared only has the next session finish the transaction to this
        // image, which the files hold already.
        markAtWork(false);
        return true;
    }
    // No image could be saved (a full disk, files grown past the slots, a file that cannot be
    // read): the transaction ends as a journal without images ends, the files synced first.
    return !broken_ && empty();
}

bool Journal::handOver() {
    return boot_ ? commit() : empty();
}

bool Journal::empty() {
    if (broken_) return false;
    wrote_ = false;
    if (slot_ < 0) return true;
    for (DataFile& f : files_) {
        if (!f.written) continue;
        if (!fs_.sync(*f.handle)) return syncFailed();
        f.written = false;
    }
    // Flag files made or removed are names in the directory.
    if (flagsChanged_) {
        if (!fs_.syncDirectory()) return syncFailed();
        flagsChanged_ = false;
    }
    const uint32_t slotSize =
        std::max(header_->slotSize, loadAll() ? journal::slotSizeFor(image()) : header_->slotSize);
    if (!writeHeader(header_->generation + 1, slotSize)) {
        // The old header may still be there, naming the image, which the files now hold anyway.
        return false;
    }
    slot_ = -1;
    return true;
}

// A journal that is not whole, or not of this universe, is cut to nothing (never deleted: in the
// shared game other sessions keep it open).
bool Journal::discard() {
    header_.reset();
    slot_ = -1;
    auto size = fs_.size(*handle_);
    return size && (*size == 0 || fs_.truncate(*handle_, 0));
}

bool Journal::recover() {
    // What could not be rolled back is left to the next session: nothing is written meanwhile.
    if (!rollBack()) broken_ = true;
    return !broken_;
}

bool Journal::matchesImage(const journal::Image& image) const {
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (files_[i].bytes != image.files[i]) return false;
    return flags_ == image.flags;
}

// The files and the flag files given the image's bytes and names back. What cannot be given back
// is left as it is: the next session tries again.
bool Journal::restore(const journal::Image& image) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        DataFile& f = files_[i];
        const std::vector<uint8_t>& was = image.files[i];
        if (f.bytes == was) continue;
        f.known = false;
        if (fs_.write(*f.handle, 0, was) != static_cast<long>(was.size())) return false;
        if (f.bytes.size() > was.size() && !fs_.truncate(*f.handle, was.size())) return false;
        f.bytes = was;
        f.known = true;
    }
    for (const std::string& name : flags_)
        if (std::find(image.flags.begin(), image.flags.end(), name) == image.flags.end() &&
            !fs_.remove(name))
            return false;
    for (const std::string& name : image.flags) {
        if (std::find(flags_.begin(), flags_.end(), name) != flags_.end()) continue;
        auto h = fs_.create(name);
        if (!h) return false;
        fs_.close(*h);
    }
    flags_ = image.flags;
    return true;
}

bool Journal::rollBack() {
    wrote_ = false;
    slot_ = -1;
    based_ = false;
    header_.reset();
    for (DataFile& f : files_) f.known = false;
    flagsKnown_ = false;
    boot_ = fs_.bootId();
    if (!handle_) handle_ = fs_.open(kJournalFile, true);
    if (!handle_) return true;
    const journal::Contents found = journal::readJournal(reader());
    if (found.unreadable) return false;
    if (!found.header) return discard();
    header_ = found.header;
    const bool sameBoot = journal::sameBoot(*header_, boot_);
    if (!found.image) {
        // A generation of an earlier boot is begun again in this one, so that the images saved
        // from now on are told apart from those a power cut may have left.
        return sameBoot || !boot_ || writeHeader(header_->generation + 1, header_->slotSize);
    }
    const journal::Image& image = *found.image;
    if (!loadAll()) return false;
    if (!journal::sameUniverse(image.files[index(RecordFile::Sector)],
                               files_[index(RecordFile::Sector)].bytes))
        return discard();
    slot_ = found.slot;
    sequence_ = image.sequence;
    // What was written since the journal was last empty, by this session or another, may be in
    // the system's cache only: synced when the journal is emptied.
    for (DataFile& f : files_) f.written = true;
    flagsChanged_ = true;
    if (!journal::rollsBack(found, boot_)) {
        // Files that differ from the image, with nobody at work, are another program's writes
        // (an older version of the game, a sysop's tool): kept, and the next transaction begins
        // from an image of them.
        based_ = matchesImage(image);
        return true;
    }
    if (!restore(image)) return false;
    based_ = true;
    // After a new start of the system: the roll-back synced, a generation of this boot begun.
    if (!sameBoot) return empty();
    // A session killed at work: its transaction is finished to the newest image (the one it began
    // from, or its end's when that was whole), which is made to last before the mark goes.
    if (!fs_.sync(*handle_)) return syncFailed();
    markAtWork(false);
    return true;
}

}  // namespace vex
