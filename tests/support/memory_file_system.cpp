// A game directory held in memory, for sessions run by the thousand (fuzzing, random play).
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <utility>

namespace vex::test {

// Keeps each file as a shared string, reached from files_ by name and from handles_ by open
// handle. Operations on names change only the first map, so bytes live on while a handle still
// holds them; reads and writes go through find and act on the shared string, so handles on one
// file see each other's changes. Writing calls also need a handle opened as writable. Opening here
// never makes a file: a missing name gives nullopt even when writable is asked for.
std::optional<FileSystem::Handle> MemoryFileSystem::open(std::string_view name, bool writable) {
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return opened({it->second, writable, {}});
}

// Keeps the bytes of an existing file and makes a missing one; the handle stores no position.
std::optional<FileSystem::Handle> MemoryFileSystem::openToAppend(std::string_view name) {
    return opened({made(name), true, {}});
}

// The end is taken at the moment of the call, so after another handle cuts the file to nothing the
// next bytes land at 0, without a gap.
long MemoryFileSystem::append(Handle h, std::span<const uint8_t> in) {
    OpenFile* f = find(h);
    if (!f || !f->writable) return -1;
    f->data->append(reinterpret_cast<const char*>(in.data()), in.size());
    return static_cast<long>(in.size());
}

std::optional<FileSystem::Handle> MemoryFileSystem::create(std::string_view name) {
    std::shared_ptr<std::string> data = made(name);
    data->clear();  // the same file, emptied, as its other handles see it
    return opened({data, true, {}});
}

std::shared_ptr<std::string> MemoryFileSystem::made(std::string_view name) {
    auto it = files_.find(name);
    if (it == files_.end())
        it = files_.emplace(std::string(name), std::make_shared<std::string>()).first;
    return it->second;
}

// Numbers only count up, even across closeAll, so a closed handle can never come to mean a newer
// file.
FileSystem::Handle MemoryFileSystem::opened(OpenFile file) {
    const Handle h = next_++;
    handles_[h] = std::move(file);
    return h;
}

// The pointer is into handles_ and holds until that handle is erased; a closed or unknown handle
// gives null.
MemoryFileSystem::OpenFile* MemoryFileSystem::find(Handle h) {
    auto it = handles_.find(h);
    return it == handles_.end() ? nullptr : &it->second;
}

long MemoryFileSystem::read(Handle h, uint64_t offset, std::span<uint8_t> out) {
    OpenFile* f = find(h);
    if (!f) return -1;
    const std::string& d = *f->data;
    // Reading at or past the end is 0 bytes, not the -1 of a dead handle. It also keeps the
    // subtraction below from wrapping round.
    if (offset >= d.size()) return 0;
    std::size_t n = std::min<std::size_t>(out.size(), d.size() - offset);
    std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return static_cast<long>(n);
}

long MemoryFileSystem::write(Handle h, uint64_t offset, std::span<const uint8_t> in) {
    OpenFile* f = find(h);
    if (!f || !f->writable) return -1;
    std::string& d = *f->data;
    // Two bytes written at offset 4 of an empty file make it 6 long, the first four zero; a write
    // inside the file leaves its length alone.
    if (d.size() < offset + in.size()) d.resize(offset + in.size(), '\0');
    std::copy(in.begin(), in.end(), d.begin() + static_cast<std::ptrdiff_t>(offset));
    return static_cast<long>(in.size());
}

std::optional<uint64_t> MemoryFileSystem::size(Handle h) {
    OpenFile* f = find(h);
    if (!f) return std::nullopt;
    return f->data->size();
}

bool MemoryFileSystem::truncate(Handle h, uint64_t size) {
    OpenFile* f = find(h);
    if (!f || !f->writable) return false;
    f->data->resize(size, '\0');
    return true;
}

// The name is only noted in the handle, so listing and opening do not see the new bytes until the
// commit, and closing the handle first discards them.
std::optional<FileSystem::Handle> MemoryFileSystem::createReplacement(std::string_view name) {
    return opened({std::make_shared<std::string>(), true, std::string(name)});
}

// Handles open on the old file keep seeing it, as they do after a rename.
bool MemoryFileSystem::commitReplacement(Handle h) {
    OpenFile* f = find(h);
    // An ordinary handle has no name to replace and is refused.
    if (!f || f->replaces.empty()) return false;
    files_[f->replaces] = f->data;
    // Committing also ends the handle. This comes last because f points into the erased entry.
    handles_.erase(h);
    return true;
}

void MemoryFileSystem::close(Handle h) {
    handles_.erase(h);
}

std::optional<std::vector<std::string>> MemoryFileSystem::listDirectory(std::string_view name) {
    if (name.empty() || name == ".") return list();
    return std::nullopt;
}

bool MemoryFileSystem::remove(std::string_view name) {
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    files_.erase(it);
    return true;
}

// Handles open on either file go on seeing what they saw.
bool MemoryFileSystem::rename(std::string_view from, std::string_view to) {
    auto it = files_.find(from);
    if (it == files_.end()) return false;
    // The bytes are held here before the old name goes, and the old name goes before the new one
    // is set, so renaming a file to itself does not lose it.
    std::shared_ptr<std::string> data = it->second;
    files_.erase(it);
    files_[std::string(to)] = std::move(data);
    return true;
}

// Names come out sorted, as the map keeps them.
std::vector<std::string> MemoryFileSystem::list() {
    std::vector<std::string> names;
    for (const auto& [name, data] : files_) names.push_back(name);
    return names;
}

std::optional<std::string> MemoryFileSystem::contents(const std::string& name) const {
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return *it->second;
}

void MemoryFileSystem::put(const std::string& name, std::string bytes) {
    auto it = files_.find(name);
    if (it != files_.end()) {
        *it->second = std::move(bytes);  // handles open on it see the new content
    } else {
        files_[name] = std::make_shared<std::string>(std::move(bytes));
    }
}

}  // namespace vex::test
