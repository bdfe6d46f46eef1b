// The host's accounts: one per caller name, with the password's hash, in a file of the host's
// own in the game directory (mode 0600, replaced whole through a temporary file and a rename).
// The telnet login, the web and ssh transports and the sysop's command all go through it.
#include "host/accounts/account_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/accounts/caller_details.h"
#include "host/base/write_all.h"

namespace vex::host {
namespace {

// Holds the accounts in memory as a copy of the accounts file and makes changes by rewriting that
// file whole. Look-ups work on memory alone and return pointers into accounts_, good only until
// the next refresh or change; the constructor reads nothing, so refresh() has to come first. Every
// edit passes through change(), which locks the directory, reads the file anew, applies the edit
// and renames a new file into place, so that several processes do not undo one another's edits.
// seen_ remembers which file the memory matches, and is unset to force a fresh read.
std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Tells one state of the file from another without reading it: device, inode, size and
// modification time to the nanosecond. A replacement through a rename normally brings a new inode,
// so it shows even when size and time agree.
std::vector<std::int64_t> identity(const struct stat& st) {
    return {static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// An exclusive lock on the game directory itself while a change is made.
class DirectoryLock {
  public:
    // Waits until another holder lets go. The directory is locked rather than the accounts file
    // because each write replaces that file, and a lock would stay with the old one.
    explicit DirectoryLock(const std::string& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            // fd() below zero is how a failed open or a failed lock reaches change().
            fd_ = -1;
        }
    }
    ~DirectoryLock() {
        // Closing the descriptor also releases the lock, as nothing else shares it.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice and release the lock early.
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

std::string noAccount(std::string_view name) {
    return "there is no account for " + std::string(name);
}

// Blanks matter when names differ only by them, so each name is put in quotes: "A B", "A  B".
std::string quoted(const std::vector<const Account*>& entries) {
    std::string out;
    for (const Account* a : entries) out += (out.empty() ? "\"" : ", \"") + a->name + "\"";
    return out;
}

}  // namespace

AccountStore::AccountStore(std::string gameDirectory)
    : directory_(std::move(gameDirectory)), path_(directory_ + "/" + kAccountFile) {}

// All entries whose names sameAccountName() takes for one, reserved ones included, in file order.
// More than one is possible, and callers have to deal with it.
std::vector<const Account*> AccountStore::named(std::string_view name) const {
    std::vector<const Account*> out;
    for (const Account& a : accounts_)
        if (sameAccountName(a.name, name)) out.push_back(&a);
    return out;
}

// The strict look-up: null when nothing matches, when the name is reserved and also when several
// entries match, so an ambiguous name never resolves to one of them.
const Account* AccountStore::find(std::string_view name) const {
    std::vector<const Account*> entries = named(name);
    return entries.size() == 1 && !entries[0]->reserved() ? entries[0] : nullptr;
}

std::vector<std::vector<const Account*>> AccountStore::collisions() const {
    std::vector<std::vector<const Account*>> groups;
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        std::vector<const Account*> entries = named(accounts_[i].name);
        // A group is kept only when reached through its first member, so it is listed once. If
        // entries 0 and 2 clash, i = 0 adds {0, 2}, while i = 2 finds the same pair headed by
        // entry 0 and skips it.
        if (entries.size() > 1 && entries[0] == &accounts_[i]) groups.push_back(std::move(entries));
    }
    return groups;
}

// The look-up for changes: a single match is enough whatever its spelling, but among several only
// the exact stored name decides. It may return a reserved entry, which callers must check for; why
// is set only when the result is null.
const Account* AccountStore::pick(std::string_view name, std::string& why) const {
    std::vector<const Account*> entries = named(name);
    if (entries.empty()) {
        why = noAccount(name);
        return nullptr;
    }
    if (entries.size() == 1) return entries[0];
    for (const Account* a : entries)
        if (a->name == name) return a;
    why = "the name " + std::string(name) + " fits " + quoted(entries) +
          ", which the game takes for one; give the name as it is stored, blanks included";
    return nullptr;
}

// Costs one stat while the file is unchanged. When stat fails the work goes to read(), which tells
// a missing file from an unreadable one.
bool AccountStore::refresh(std::string& error) {
    struct stat st {};
    if (seen_ && ::stat(path_.c_str(), &st) == 0 && *seen_ == identity(st)) return true;
    return read(error);
}

bool AccountStore::read(std::string& error) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            error = failure("cannot read", path_);
            return false;
        }
        // No file yet means no accounts, not an error. The empty identity set here equals no real
        // one, which has five values, so a file that appears later is read.
        accounts_.clear();
        seen_ = std::vector<std::int64_t>{};
        return true;
    }
    struct stat st {};
    ::fstat(fd, &st);
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0) {
        error = failure("cannot read", path_);
        return false;
    }
    // Parsed into a separate vector, so a damaged file leaves accounts_ and seen_ as they were.
    std::vector<Account> read;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        ++number;
        auto account = parseAccountLine(std::string_view(text).substr(
            start, end == std::string::npos ? std::string::npos : end - start));
        // accountLine() ends each line with a newline, so a last line without one counts as cut
        // short, even if its fields parse.
        if (!account || end == std::string::npos) {
            error = path_ + " is damaged at line " + std::to_string(number);
            return false;
        }
        read.push_back(std::move(*account));
        start = end + 1;
    }
    accounts_ = std::move(read);
    seen_ = identity(st);
    return true;
}

// Writes all accounts to a temporary file and renames it over the real one, so a reader opens
// either the old file or the new one, never half of one. Must run under the directory lock, since
// the temporary name is the same for every writer.
bool AccountStore::write(std::string& error) {
    std::string text;
    for (const Account& a : accounts_) text += accountLine(a);
    std::string temp = path_ + ".new";
    ::unlink(temp.c_str());
    // O_EXCL insists on a newly made file, which is why a leftover from an interrupted write is
    // unlinked first.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = failure("cannot write", temp);
        return false;
    }
    // Made by root for a host that runs as the game directory's owner: the owner's file.
    struct stat dir {};
    bool ok = true;
    if (::geteuid() == 0 && ::stat(directory_.c_str(), &dir) == 0)
        ok = ::fchown(fd, dir.st_uid, dir.st_gid) == 0;
    // The data is synced before the rename, so that the real name is not given to contents that
    // are still unwritten after a crash.
    ok = ok && ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
        // The message is built before the unlink, which could overwrite errno.
        error = failure("cannot write", path_);
        ::unlink(temp.c_str());
        return false;
    }
    struct stat st {};
    // Memory already matches the new file, so noting its identity spares the next refresh() a
    // read.
    if (::stat(path_.c_str(), &st) == 0) seen_ = identity(st);
    return true;
}

// The frame of every edit: lock, read, apply, write. An apply that returns false must set the
// error and leave accounts_ untouched, because nothing is written and the memory stays in use as
// the file's copy.
template <typename Change>
bool AccountStore::change(Change apply, std::string& error) {
    DirectoryLock lock(directory_);
    if (lock.fd() < 0) {
        error = failure("cannot lock", directory_);
        return false;
    }
    // Forces a real read even if the identity looks unchanged, so the edit starts from what the
    // file holds now that the lock is held.
    seen_.reset();
    if (!refresh(error) || !apply(error)) return false;
    if (!write(error)) {
        seen_.reset();  // memory and file differ: read the file again next time
        return false;
    }
    ::fsync(lock.fd());
    return true;
}

// A change to the account that name picks; a reserved name is no account to change. The name is
// copied first, since it may be one of the store's own, which the change reads anew.
template <typename Edit>
bool AccountStore::editAccount(std::string_view given, Edit edit, std::string& error) {
    const std::string name(given);
    return change(
        [&](std::string& why) {
            const Account* picked = pick(name, why);
            if (picked && picked->reserved()) why = noAccount(name) + " (the name is reserved)";
            if (!picked || picked->reserved()) return false;
            // pick() gives a const pointer; its index in accounts_ yields the same entry for
            // writing.
            return edit(accounts_[static_cast<std::size_t>(picked - accounts_.data())], why);
        },
        error);
}

// Adds an entry under its canonical name if no entry matches it, or if the only match is reserved
// and takeReserved allows replacing it. The checks run under the lock, so two processes cannot
// both add the same name.
bool AccountStore::add(Account account, bool takeReserved, std::string& error,
                       const Admission& admit) {
    account.name = canonicalName(account.name);
    return change(
        [&](std::string& why) {
            std::vector<const Account*> taken = named(account.name);
            bool reserved = taken.size() == 1 && taken[0]->reserved();
            if (!taken.empty() && !(reserved && takeReserved)) {
                why = reserved ? "the name " + taken[0]->name + " is reserved"
                               : "there is already an account for " + taken[0]->name;
                return false;
            }
            // admit sees the list just read under the lock, so a rule based on it holds across
            // processes. It runs before anything is altered, with a reserved entry still in the
            // list.
            if (admit) {
                if (auto problem = admit(accounts_)) {
                    why = *problem;
                    return false;
                }
            }
            // The reserved entry goes first, leaving one entry for the name. taken points into the
            // vector and is stale from here on.
            if (reserved) accounts_.erase(accounts_.begin() + (taken[0] - accounts_.data()));
            accounts_.push_back(std::move(account));
            return true;
        },
        error);
}

// Turns the account into a reserved name, or erases it outright when another entry still matches
// the name.
bool AccountStore::remove(std::string_view name, std::string& error) {
    return editAccount(
        name,
        [&](Account& a, std::string&) {
            if (named(a.name).size() > 1) {
                // Another entry keeps the name from being registered.
                accounts_.erase(accounts_.begin() + (&a - accounts_.data()));
                return true;
            }
            // Clearing the hash is what makes the entry reserved. The name and lastLogin stay, and
            // created now holds the time of removal.
            a.hash.clear();
            a.keys.clear();
            a.recent.clear();
            a.created = std::time(nullptr);
            a.address = "-";
            return true;
        },
        error);
}

// Erases a reserved entry, which frees its name. It goes through change() directly because
// editAccount() refuses reserved names.
bool AccountStore::release(std::string_view given, std::string& error) {
    const std::string name(given);
    return change(
        [&](std::string& why) {
            const Account* picked = pick(name, why);
            if (picked && !picked->reserved())
                why = picked->name + " is an account, not a reserved name";
            if (!picked || !picked->reserved()) return false;
            accounts_.erase(accounts_.begin() + (picked - accounts_.data()));
            return true;
        },
        error);
}

// hash must not be empty, since that would make the account a reserved name.
bool AccountStore::setHash(std::string_view name, const std::string& hash, bool dropKeys,
                           std::string& error) {
    return editAccount(
        name,
        [&](Account& a, std::string&) {
            a.hash = hash;
            if (dropKeys) a.keys.clear();
            return true;
        },
        error);
}

bool AccountStore::recordLogin(std::string_view name, const std::string& address, std::int64_t now,
                               std::string& error) {
    return editAccount(
        name,
        [&](Account& a, std::string&) {
            a.lastLogin = now;
            // An address already listed moves to the front instead of appearing twice. With room
            // for four, a login from C turns A, B, C, D into C, A, B, D, and one from E turns A,
            // B, C, D into E, A, B, C.
            std::erase(a.recent, address);
            a.recent.insert(a.recent.begin(), address);
            if (a.recent.size() > kRecentAddresses) a.recent.resize(kRecentAddresses);
            return true;
        },
        error);
}

// Keys are compared as exact text. The key may hold no comma, tab or newline, since accountLine()
// separates keys, fields and entries with them.
bool AccountStore::addKey(std::string_view name, const std::string& key, std::string& error) {
    return editAccount(
        name,
        [&](Account& a, std::string& why) {
            if (std::find(a.keys.begin(), a.keys.end(), key) != a.keys.end()) {
                why = "the account " + a.name + " has this key already";
            } else if (a.keys.size() >= kMostKeys) {
                why = "the account " + a.name + " has " + std::to_string(kMostKeys) +
                      " keys, the most it may have";
            } else {
                a.keys.push_back(key);
                return true;
            }
            return false;
        },
        error);
}

}  // namespace vex::host
