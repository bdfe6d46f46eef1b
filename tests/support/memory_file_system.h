// A game directory held in memory, for sessions run by the thousand (fuzzing, random play).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "door/platform/platform.h"

namespace vex::test {

// Behaves as the files of a POSIX directory do: a write past the end fills the gap with zero
// bytes, a removed file stays readable through the handles still open on it, and a file opened
// read-only refuses writes.
class MemoryFileSystem : public FileSystem {
  public:
    std::optional<Handle> open(std::string_view name, bool writable) override;
    std::optional<Handle> create(std::string_view name) override;
    long read(Handle h, uint64_t offset, std::span<uint8_t> out) override;
    long write(Handle h, uint64_t offset, std::span<const uint8_t> in) override;
    std::optional<Handle> openToAppend(std::string_view name) override;
    long append(Handle h, std::span<const uint8_t> in) override;
    std::optional<uint64_t> size(Handle h) override;
    bool truncate(Handle h, uint64_t size) override;
    // Everything written is kept at once: a sync only checks the handle.
    bool sync(Handle h) override { return find(h) != nullptr; }
    bool syncDirectory() override { return true; }
    std::optional<BootId> bootId() override { return boot_; }
    std::optional<Handle> createReplacement(std::string_view name) override;
    bool commitReplacement(Handle h) override;
    void close(Handle h) override;
    bool remove(std::string_view name) override;
    bool rename(std::string_view from, std::string_view to) override;
    std::vector<std::string> list() override;
    // Holds regular files only.
    // The game directory is the only one: "." lists it, any other name is no directory.
    std::optional<std::vector<std::string>> listDirectory(std::string_view name) override;

    // The file's bytes, or nullopt when there is no such file.
    std::optional<std::string> contents(const std::string& name) const;
    // Makes the file hold exactly these bytes.
    void put(const std::string& name, std::string bytes);
    // Closes every handle, as the end of a process does.
    void closeAll() { handles_.clear(); }
    // The system starts again: another boot id (a boot not known stays so).
    void reboot() {
        if (boot_) ++(*boot_)[15];
    }
    void setBootId(std::optional<BootId> boot) { boot_ = boot; }

  private:
    struct OpenFile {
        std::shared_ptr<std::string> data;
        bool writable = false;
        std::string replaces;  // a replacement's file, not yet in its place
    };
    OpenFile* find(Handle h);
    // The named file, made empty when it is missing.
    std::shared_ptr<std::string> made(std::string_view name);
    Handle opened(OpenFile file);

    std::map<std::string, std::shared_ptr<std::string>, std::less<>> files_;
    std::map<Handle, OpenFile> handles_;
    Handle next_ = 3;
    std::optional<BootId> boot_ = BootId{0xB0, 0x07};
};

}  // namespace vex::test
