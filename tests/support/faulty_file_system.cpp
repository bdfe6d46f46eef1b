// A file layer that makes one chosen operation of the game's files fail, and counts them all.
#include "tests/support/faulty_file_system.h"

#include <bit>
#include <cctype>

#include "common/file_names.h"

namespace vex::test {
namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    // toupper is undefined for negative values, so a char above 127 has to pass through unsigned
    // char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool isFlagFile(std::string_view name) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    return upper(name).rfind("PLYR", 0) == 0;
}

std::string place(FileSystem::Handle h, uint64_t offset) {
    return std::to_string(h) + "@" + std::to_string(offset);
}

}  // namespace

// Counts from now: after 10 counted operations, failAt(3) aims at the 13th. Zero or a negative n
// disarms it. The counts and earlier failures are kept.
void FaultyFileSystem::failAt(long n, FaultMode mode, bool fromThenOn) {
    failAt_ = n > 0 ? operations_ + n : 0;
    mode_ = mode;
    fromThenOn_ = fromThenOn;
}

// Kinds are single bits and the bit's position is the index, so 0b100 reads slot 2. Pass one kind,
// not a mask: of several bits only the lowest would count.
long FaultyFileSystem::operations(FileOp kind) const {
    return perKind_[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(kind)))];
}

// Each operation that can fail asks here before it touches the inner layer; true means it must
// fail. The text in what identifies the operation, so that an identical one straight after a
// failure is recognised as a retry.
bool FaultyFileSystem::strike(FileOp op, const std::string& what) {
    const std::string id = std::to_string(op) + " " + what;
    // Any other operation between a failure and its repetition makes that a step of its own.
    if (!lastFailed_.empty() && lastFailed_ == id) retried_ = true;
    // Cleared before the filter below, so that an operation of a kind that is not counted also
    // breaks the link between a failure and its repetition.
    lastFailed_.clear();
    if ((counted_ & op) == 0) return false;
    ++operations_;
    ++perKind_[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(op)))];
    // With failAt_ at 13, operation 13 fails, and with fromThenOn_ so does every counted one after
    // it.
    bool fail = failAt_ != 0 && (operations_ == failAt_ || (fromThenOn_ && operations_ > failAt_));
    if (fail) {
        if (failures_ == 0) firstFailedKind_ = op;
        ++failures_;
        // Reading a record again is often the next step's own business (a reload after a list
        // that ended), and a new log entry starts with the same stamp as the one that failed
        // within the same minute: only record writes and flag files are told apart as retries.
        if (!fromThenOn_ && (op == kDataWrite || op == kFlagCreate)) lastFailed_ = id;
    }
    return fail;
}

// Later calls carry only a handle, so the kind of file is remembered here while the name is known.
// A failed open leaves nothing to remember.
void FaultyFileSystem::tag(std::optional<Handle> h, std::string_view name) {
    if (!h) return;
    std::string n = upper(name);
    bool data = n == kPlayerFile || n == kSectorFile || n == kPlanetFile || n == kPortFile;
    handles_[*h] = data ? Kind::Data : n == kLogFile ? Kind::Log : Kind::Other;
}

FaultyFileSystem::Kind FaultyFileSystem::kindOf(Handle h) const {
    auto it = handles_.find(h);
    // A handle that was never tagged, or is already closed, counts as an ordinary file.
    return it == handles_.end() ? Kind::Other : it->second;
}

std::optional<FileSystem::Handle> FaultyFileSystem::open(std::string_view name, bool writable) {
    // The strike comes before the inner call, so a failed open leaves the directory untouched.
    if (strike(kOpen, std::string(name))) return std::nullopt;
    auto h = inner_.open(name, writable);
    tag(h, name);
    return h;
}

std::optional<FileSystem::Handle> FaultyFileSystem::create(std::string_view name) {
    // Creating a flag file is a kind of its own, so tests can aim at it apart from other opens.
    if (strike(isFlagFile(name) ? kFlagCreate : kOpen, std::string(name))) return std::nullopt;
    auto h = inner_.create(name);
    tag(h, name);
    return h;
}

std::optional<FileSystem::Handle> FaultyFileSystem::openToAppend(std::string_view name) {
    if (strike(kOpen, std::string(name))) return std::nullopt;
    auto h = inner_.openToAppend(name);
    tag(h, name);
    return h;
}

long FaultyFileSystem::read(Handle h, uint64_t offset, std::span<uint8_t> out) {
    const FileOp op = kindOf(h) == Kind::Data ? kDataRead : kOtherRead;
    if (strike(op, place(h, offset))) {
        // Outside Refuse mode a failing read comes up short: of 100 bytes asked for, at most 50
        // arrive. Below 2 bytes half would be nothing, so the read is refused.
        if (mode_ == FaultMode::Refuse || out.size() < 2) return -1;
        return inner_.read(h, offset, out.first(out.size() / 2));
    }
    return inner_.read(h, offset, out);
}

long FaultyFileSystem::write(Handle h, uint64_t offset, std::span<const uint8_t> in) {
    Kind k = kindOf(h);
    FileOp op = k == Kind::Data ? kDataWrite : k == Kind::Log ? kLogWrite : kOtherWrite;
    // The bytes are part of the identity: writing different data to the same place is a new step,
    // not a retry.
    const std::string what =
        place(h, offset) + ":" + std::string(reinterpret_cast<const char*>(in.data()), in.size());
    if (strike(op, what)) {
        // Only a write that extends the file can fall short. In a file of 1000 bytes, 200 bytes at
        // offset 900 store the first 100, while the same write at 0 is refused whole in either
        // mode.
        const bool grows = offset + in.size() > inner_.size(h).value_or(0);
        if (mode_ == FaultMode::Refuse || !grows || in.size() < 2) return -1;
        return inner_.write(h, offset, in.first(in.size() / 2));
    }
    return inner_.write(h, offset, in);
}

// An append always makes the file grow: a short one stores the first half.
long FaultyFileSystem::append(Handle h, std::span<const uint8_t> in) {
    const FileOp op = kindOf(h) == Kind::Log ? kLogWrite : kOtherWrite;
    // An append has no offset to tell, so the handle and the bytes identify it.
    if (strike(op, place(h, 0) + ":" +
                       std::string(reinterpret_cast<const char*>(in.data()), in.size()))) {
        if (mode_ == FaultMode::Refuse || in.size() < 2) return -1;
        return inner_.append(h, in.first(in.size() / 2));
    }
    return inner_.append(h, in);
}

bool FaultyFileSystem::sync(Handle h) {
    // When struck, the inner sync is not run at all.
    return !strike(kSync, "sync " + std::to_string(h)) && inner_.sync(h);
}

bool FaultyFileSystem::syncDirectory() {
    return !strike(kSync, "sync directory") && inner_.syncDirectory();
}

std::optional<FileSystem::Handle> FaultyFileSystem::createReplacement(std::string_view name) {
    if (strike(kOpen, std::string(name))) return std::nullopt;
    auto h = inner_.createReplacement(name);
    tag(h, name);
    return h;
}

bool FaultyFileSystem::commitReplacement(Handle h) {
    // The kind has to be looked up before the handle is forgotten on the next lines. The handle is
    // finished either way: a struck commit closes it without replacing the file.
    Kind k = kindOf(h);
    FileOp op = k == Kind::Data ? kDataWrite : k == Kind::Log ? kLogWrite : kOtherWrite;
    handles_.erase(h);
    if (strike(op, "replace " + std::to_string(h))) {
        inner_.close(h);
        return false;
    }
    return inner_.commitReplacement(h);
}

void FaultyFileSystem::close(Handle h) {
    // Forgotten so that a handle number used again does not inherit the old file's kind. Closing
    // is not counted and cannot be made to fail.
    handles_.erase(h);
    inner_.close(h);
}

bool FaultyFileSystem::remove(std::string_view name) {
    if (strike(isFlagFile(name) ? kFlagRemove : kOtherRemove, std::string(name))) return false;
    return inner_.remove(name);
}

bool FaultyFileSystem::rename(std::string_view from, std::string_view to) {
    // Both names go into the identity, so renaming the same file to another name is not a retry.
    if (strike(kRename, std::string(from) + " to " + std::string(to))) return false;
    return inner_.rename(from, to);
}

}  // namespace vex::test
