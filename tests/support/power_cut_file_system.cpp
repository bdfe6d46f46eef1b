// A file layer over a game directory in memory that loses its power at a chosen operation: what
// was not synced before then is kept or lost, each page of each write on its own, as a disk's
// cache may have written it or not.
#include "tests/support/power_cut_file_system.h"

#include <algorithm>

namespace vex::test {
namespace {

constexpr uint64_t kPage = 4096;

std::string text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void writeInto(std::string& bytes, uint64_t offset, std::string_view piece) {
    if (bytes.size() < offset + piece.size()) bytes.resize(offset + piece.size(), '\0');
    std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

PowerCutFileSystem::PowerCutFileSystem(MemoryFileSystem& inner) : inner_(inner) {
    settle();
}

void PowerCutFileSystem::settle() {
    files_.clear();
    for (const std::string& name : inner_.list()) {
        File& f = files_[name];
        f.exists = true;
        f.bytes = *inner_.contents(name);
    }
}

void PowerCutFileSystem::cutAt(long n) {
    cutAt_ = n > 0 ? operations_ + n : 0;
}

bool PowerCutFileSystem::powered() {
    if (cut_) return false;
    if (++operations_ == cutAt_) {
        cut_ = true;
        throw PowerCut{};
    }
    return true;
}

void PowerCutFileSystem::restart(Survival survival, unsigned seed) {
    std::mt19937 random(seed);
    auto kept = [&] {
        if (survival == Survival::Random) return (random() & 1) != 0;
        return survival == Survival::AllKept;
    };
    std::map<long, bool> renames;
    auto changeKept = [&](const Change& c) {
        if (c.tie == 0) return kept();
        auto [it, first] = renames.try_emplace(c.tie, false);
        if (first) it->second = kept();
        return it->second;
    };
    for (auto& [name, f] : files_) {
        bool exists = f.exists;
        std::string bytes = f.bytes;
        for (const Change& c : f.changes) {
            if (c.kind == Change::Write) {
                // Each page of the write reaches the disk or not.
                for (uint64_t at = c.offset; at < c.offset + c.bytes.size();) {
                    const uint64_t end =
                        std::min<uint64_t>((at / kPage + 1) * kPage, c.offset + c.bytes.size());
                    if (kept())
                        writeInto(bytes, at,
                                  std::string_view(c.bytes).substr(at - c.offset, end - at));
                    at = end;
                }
            } else if (!changeKept(c)) {
                continue;
            } else if (c.kind == Change::Resize) {
                bytes.resize(c.offset, '\0');
            } else {
                exists = c.kind == Change::Exists;
                if (exists) bytes = c.bytes;
            }
        }
        if (exists) {
            inner_.put(name, bytes);
        } else {
            inner_.remove(name);
        }
    }
    inner_.closeAll();
    inner_.reboot();
    names_.clear();
    replacements_.clear();
    cut_ = false;
    cutAt_ = 0;
    operations_ = 0;
    settle();
}

std::optional<FileSystem::Handle> PowerCutFileSystem::open(std::string_view name, bool writable) {
    if (cut_) return std::nullopt;
    auto h = inner_.open(name, writable);
    if (h) names_[*h] = std::string(name);
    return h;
}

// A new name lasts once the directory is synced; an old file made empty, once the file is.
std::optional<FileSystem::Handle> PowerCutFileSystem::create(std::string_view name) {
    if (!powered()) return std::nullopt;
    const bool existed = inner_.contents(std::string(name)).has_value();
    auto h = inner_.create(name);
    if (!h) return h;
    File& f = file(std::string(name));
    if (existed) {
        f.changes.push_back({Change::Resize, 0, {}});
    } else {
        f.changes.push_back({Change::Exists, 0, {}});
    }
    names_[*h] = std::string(name);
    return h;
}

long PowerCutFileSystem::read(Handle h, uint64_t offset, std::span<uint8_t> out) {
    if (cut_) return -1;
    return inner_.read(h, offset, out);
}

long PowerCutFileSystem::write(Handle h, uint64_t offset, std::span<const uint8_t> in) {
    if (!powered()) return -1;
    const long put = inner_.write(h, offset, in);
    if (put > 0 && !replacements_.contains(h))
        file(names_[h]).changes.push_back(
            {Change::Write, offset, text(in.first(static_cast<std::size_t>(put)))});
    return put;
}

std::optional<FileSystem::Handle> PowerCutFileSystem::openToAppend(std::string_view name) {
    const bool existed = inner_.contents(std::string(name)).has_value();
    if (existed ? cut_ : !powered()) return std::nullopt;
    auto h = inner_.openToAppend(name);
    if (!h) return h;
    if (!existed) file(std::string(name)).changes.push_back({Change::Exists, 0, {}});
    names_[*h] = std::string(name);
    return h;
}

long PowerCutFileSystem::append(Handle h, std::span<const uint8_t> in) {
    if (!powered()) return -1;
    const uint64_t at = inner_.size(h).value_or(0);
    const long put = inner_.append(h, in);
    if (put > 0)
        file(names_[h]).changes.push_back(
            {Change::Write, at, text(in.first(static_cast<std::size_t>(put)))});
    return put;
}

bool PowerCutFileSystem::truncate(Handle h, uint64_t size) {
    if (!powered()) return false;
    const bool done = inner_.truncate(h, size);
    if (done) file(names_[h]).changes.push_back({Change::Resize, size, {}});
    return done;
}

// The file's bytes and length last from here; a name it was made under needs the directory's
// sync as well.
bool PowerCutFileSystem::sync(Handle h) {
    if (!powered()) return false;
    if (!inner_.sync(h)) return false;
    if (replacements_.contains(h)) return true;
    File& f = file(names_[h]);
    auto now = inner_.contents(names_[h]);
    if (!now) return true;
    f.bytes = *now;
    std::erase_if(f.changes, [](const Change& c) {
        return c.kind == Change::Write || c.kind == Change::Resize;
    });
    // A name still to come with the directory's sync comes with these bytes.
    for (Change& c : f.changes)
        if (c.kind == Change::Exists) c.bytes = f.bytes;
    return true;
}

bool PowerCutFileSystem::syncDirectory() {
    if (!powered()) return false;
    for (auto& [name, f] : files_) {
        for (const Change& c : f.changes) {
            if (c.kind == Change::Exists) {
                f.exists = true;
                f.bytes = c.bytes;
            } else if (c.kind == Change::Gone) {
                f.exists = false;
            }
        }
        std::erase_if(f.changes, [](const Change& c) {
            return c.kind == Change::Exists || c.kind == Change::Gone;
        });
    }
    return true;
}

std::optional<FileSystem::Handle> PowerCutFileSystem::createReplacement(std::string_view name) {
    if (!powered()) return std::nullopt;
    auto h = inner_.createReplacement(name);
    if (!h) return h;
    names_[*h] = std::string(name);
    replacements_.insert(*h);
    return h;
}

// The renamed file comes whole or not at all.
bool PowerCutFileSystem::commitReplacement(Handle h) {
    if (!powered()) return false;
    const std::string name = names_[h];
    replacements_.erase(h);
    names_.erase(h);
    if (!inner_.commitReplacement(h)) return false;
    file(name).changes.push_back({Change::Exists, 0, *inner_.contents(name)});
    return true;
}

void PowerCutFileSystem::close(Handle h) {
    names_.erase(h);
    replacements_.erase(h);
    inner_.close(h);
}

bool PowerCutFileSystem::remove(std::string_view name) {
    if (!powered()) return false;
    if (!inner_.remove(name)) return false;
    file(std::string(name)).changes.push_back({Change::Gone, 0, {}});
    return true;
}

// Both names change at once, once the directory is synced; the file goes under its new name with
// what it has on the disk (what was not synced of it is lost).
bool PowerCutFileSystem::rename(std::string_view from, std::string_view to) {
    if (!powered()) return false;
    if (!inner_.rename(from, to)) return false;
    File& old = file(std::string(from));
    std::string bytes = old.bytes;
    for (const Change& c : old.changes)
        if (c.kind == Change::Exists) bytes = c.bytes;
    const long tie = ++renames_;
    old.changes.push_back({Change::Gone, 0, {}, tie});
    file(std::string(to)).changes.push_back({Change::Exists, 0, std::move(bytes), tie});
    return true;
}

}  // namespace vex::test
