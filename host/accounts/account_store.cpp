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
#include <charconv>
#include <cstring>

#include "common/text.h"
#include "host/base/write_all.h"

namespace vex::host {
namespace {

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::vector<std::int64_t> identity(const struct stat& st) {
    return {static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// An exclusive lock on the game directory itself while a change is made.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::string& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Whether an account has the name, under the game's own comparison.
auto namedAs(std::string_view name) {
    return [name](const Account& a) { return sameName(a.name, name); };
}

std::string noAccount(std::string_view name) {
    return "there is no account for " + std::string(name);
}

}  // namespace

std::string accountLine(const Account& a) {
    return a.name + '\t' + a.hash + '\t' + std::to_string(a.created) + '\t' + a.address + '\n';
}

std::optional<Account> parseAccountLine(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() != 4 || fields[0].empty() || fields[1].empty() || fields[3].empty())
        return std::nullopt;
    Account a{std::string(fields[0]), std::string(fields[1]), 0, std::string(fields[3])};
    auto [end, ec] =
        std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), a.created);
    if (ec != std::errc() || end != fields[2].data() + fields[2].size()) return std::nullopt;
    return a;
}

AccountStore::AccountStore(std::string gameDirectory)
    : directory_(std::move(gameDirectory)), path_(directory_ + "/" + kAccountFile) {}

const Account* AccountStore::find(std::string_view name) const {
    auto found = std::find_if(accounts_.begin(), accounts_.end(), namedAs(name));
    return found == accounts_.end() ? nullptr : &*found;
}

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
    std::vector<Account> read;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        ++number;
        auto account = parseAccountLine(std::string_view(text).substr(
            start, end == std::string::npos ? std::string::npos : end - start));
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

bool AccountStore::write(std::string& error) {
    std::string text;
    for (const Account& a : accounts_) text += accountLine(a);
    std::string temp = path_ + ".new";
    ::unlink(temp.c_str());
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
    ok = ok && ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
        error = failure("cannot write", path_);
        ::unlink(temp.c_str());
        return false;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) seen_ = identity(st);
    return true;
}

template <typename Change>
bool AccountStore::change(Change apply, std::string& error) {
    DirectoryLock lock(directory_);
    if (lock.fd() < 0) {
        error = failure("cannot lock", directory_);
        return false;
    }
    seen_.reset();
    if (!refresh(error) || !apply(error)) return false;
    if (!write(error)) {
        seen_.reset();  // memory and file differ: read the file again next time
        return false;
    }
    ::fsync(lock.fd());
    return true;
}

bool AccountStore::add(const Account& account, std::string& error) {
    return change(
        [&](std::string& why) {
            if (const Account* taken = find(account.name)) {
                why = "there is already an account for " + taken->name;
                return false;
            }
            accounts_.push_back(account);
            return true;
        },
        error);
}

bool AccountStore::remove(std::string_view name, std::string& error) {
    return change(
        [&](std::string& why) {
            auto n = std::erase_if(accounts_, namedAs(name));
            if (n == 0) why = noAccount(name);
            return n > 0;
        },
        error);
}

bool AccountStore::setHash(std::string_view name, const std::string& hash, std::string& error) {
    return change(
        [&](std::string& why) {
            auto found = std::find_if(accounts_.begin(), accounts_.end(), namedAs(name));
            if (found == accounts_.end()) {
                why = noAccount(name);
                return false;
            }
            found->hash = hash;
            return true;
        },
        error);
}

}  // namespace vex::host
