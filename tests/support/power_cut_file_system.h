// A file layer over a game directory in memory that loses its power at a chosen operation: what
// was not synced before then is kept or lost, each page of each write on its own, as a disk's
// cache may have written it or not.
#pragma once

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "door/platform/platform.h"
#include "tests/support/memory_file_system.h"

namespace vex::test {

// Thrown by the operation at which the power goes: the session stops there, as the machine did.
struct PowerCut {};

class PowerCutFileSystem : public FileSystem {
  public:
    // What the files hold now counts as on the disk.
    explicit PowerCutFileSystem(MemoryFileSystem& inner);

    // The n-th operation that changes a file or syncs (1 = the next) throws PowerCut instead of
    // being done; 0: none.
    void cutAt(long n);
    // Operations that change files or sync, so far.
    long operations() const { return operations_; }
    bool wasCut() const { return cut_; }

    // What is left after the cut: every write, cut, creation and removal not synced is kept or
    // lost (each 4 KiB page of a write on its own): all lost, all kept, or each at random. The
    // system starts again with another boot id.
    enum class Survival { NoneKept, AllKept, Random };
    void restart(Survival survival, unsigned seed = 0);

    std::optional<Handle> open(std::string_view name, bool writable) override;
    std::optional<Handle> create(std::string_view name) override;
    long read(Handle h, uint64_t offset, std::span<uint8_t> out) override;
    long write(Handle h, uint64_t offset, std::span<const uint8_t> in) override;
    std::optional<Handle> openToAppend(std::string_view name) override;
    long append(Handle h, std::span<const uint8_t> in) override;
    std::optional<uint64_t> size(Handle h) override { return inner_.size(h); }
    bool truncate(Handle h, uint64_t size) override;
    bool sync(Handle h) override;
    bool syncDirectory() override;
    std::optional<BootId> bootId() override { return inner_.bootId(); }
    std::optional<Handle> createReplacement(std::string_view name) override;
    bool commitReplacement(Handle h) override;
    void close(Handle h) override;
    bool remove(std::string_view name) override;
    bool rename(std::string_view from, std::string_view to) override;
    std::vector<std::string> list() override { return inner_.list(); }
    std::optional<std::vector<std::string>> listDirectory(std::string_view name) override {
        return inner_.listDirectory(name);
    }

  private:
    // One change not yet synced: bytes written at an offset, the length set (offset), or the name
    // made (with the bytes it has on the disk then) or removed.
    struct Change {
        enum Kind { Write, Resize, Exists, Gone } kind;
        uint64_t offset = 0;
        std::string bytes;
        long tie = 0;  // the changes of one rename (its two names) are kept or lost together
    };
    struct File {
        bool exists = false;  // on the disk for sure, with these bytes
        std::string bytes;
        // In order: writes and lengths until the file is synced, names made and removed until
        // the directory is.
        std::vector<Change> changes;
    };
    // False once the power is gone; throws at the operation it goes at.
    bool powered();
    File& file(const std::string& name) { return files_[name]; }
    void settle();

    MemoryFileSystem& inner_;
    std::map<std::string, File> files_;
    std::map<Handle, std::string> names_;
    std::set<Handle> replacements_;  // writes to them are the new file's, not the name's
    long operations_ = 0;
    long cutAt_ = 0;
    bool cut_ = false;
    long renames_ = 0;
};

}  // namespace vex::test
