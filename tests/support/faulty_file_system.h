// A file layer that makes one chosen operation of the game's files fail, and counts them all.
#pragma once

#include <array>
#include <map>
#include <string>

#include "door/platform/platform.h"

namespace vex::test {

// The kinds of operation a FaultyFileSystem tells apart.
enum FileOp : unsigned {
    kDataRead = 1,     // a read of ZARN.DAT, SECTORS.DAT, PLANETS.DAT or PORTS.DAT
    kDataWrite = 2,    // a write of one of those
    kLogWrite = 4,     // a write of ZARN.LOG
    kFlagCreate = 8,   // the creation of a daily flag file PLYRnnn.X
    kFlagRemove = 16,  // the deletion of one
    kOtherWrite = 32,  // a write of any other file (the score file)
    kOpen = 64,        // an open of any file, or the creation of any but a flag file
    kOtherRead = 128,  // a read of any other file (the drop file)
    kOtherRemove = 256,
    kSync = 512,     // a sync of any file, or of the directory
    kRename = 1024,  // a rename of any file
};
inline constexpr unsigned kGameFileOps = kDataRead | kDataWrite | kLogWrite | kFlagCreate;

// How the chosen operation fails.
enum class FaultMode {
    Refuse,  // the system refuses it: nothing is transferred
    Short,   // a read stops after half of the bytes; so does a write that makes the file grow (a
             // disk that has just filled), while one inside the file is refused
};

class FaultyFileSystem : public FileSystem {
  public:
    // Counts the operations of the kinds in `counted`; the others pass untouched.
    explicit FaultyFileSystem(FileSystem& inner, unsigned counted = kGameFileOps)
        : inner_(inner), counted_(counted) {}

    // The n-th counted operation from now (1 = the next) fails; with `fromThenOn` so does every
    // counted one after it. 0 makes none fail.
    void failAt(long n, FaultMode mode = FaultMode::Refuse, bool fromThenOn = false);

    // Counted operations so far, in all and of one kind.
    long operations() const { return operations_; }
    long operations(FileOp kind) const;
    long failures() const { return failures_; }
    // A new step of the session began (the caller typed a key): what is done from here on is no
    // retry of an operation that failed before.
    void newStep() { lastFailed_.clear(); }
    // The kind of the first operation that was made to fail (0 when none was).
    unsigned firstFailedKind() const { return firstFailedKind_; }
    // True when a record write or a flag file's creation that was made to fail was tried again
    // at once: the next file operation was the same write of the same bytes at the same place,
    // or the same creation, with no step of the session (see newStep) between them.
    bool retried() const { return retried_; }

    std::optional<Handle> open(std::string_view name, bool writable) override;
    std::optional<Handle> create(std::string_view name) override;
    long read(Handle h, uint64_t offset, std::span<uint8_t> out) override;
    long write(Handle h, uint64_t offset, std::span<const uint8_t> in) override;
    std::optional<Handle> openToAppend(std::string_view name) override;
    long append(Handle h, std::span<const uint8_t> in) override;
    std::optional<uint64_t> size(Handle h) override { return inner_.size(h); }
    bool truncate(Handle h, uint64_t size) override { return inner_.truncate(h, size); }
    bool sync(Handle h) override;
    bool syncDirectory() override;
    std::optional<BootId> bootId() override { return inner_.bootId(); }
    std::optional<Handle> createReplacement(std::string_view name) override;
    // Counted as a write of the file it replaces.
    bool commitReplacement(Handle h) override;
    void close(Handle h) override;
    bool remove(std::string_view name) override;
    bool rename(std::string_view from, std::string_view to) override;
    std::vector<std::string> list() override { return inner_.list(); }
    std::optional<std::vector<std::string>> listDirectory(std::string_view name) override {
        return inner_.listDirectory(name);
    }

  private:
    enum class Kind { Data, Log, Other };
    // Notes what the handle opened on the named file is.
    void tag(std::optional<Handle> h, std::string_view name);
    // True when this operation is to fail; counts it when its kind is counted. `what` tells the
    // operation apart from others of its kind (the file and the place in it).
    bool strike(FileOp op, const std::string& what);
    Kind kindOf(Handle h) const;

    FileSystem& inner_;
    unsigned counted_;
    long operations_ = 0;
    long failAt_ = 0;
    bool fromThenOn_ = false;
    FaultMode mode_ = FaultMode::Refuse;
    long failures_ = 0;
    unsigned firstFailedKind_ = 0;
    std::array<long, 11> perKind_{};
    std::map<Handle, Kind> handles_;
    std::string lastFailed_;  // the operation last made to fail, until the next one
    bool retried_ = false;
};

}  // namespace vex::test
