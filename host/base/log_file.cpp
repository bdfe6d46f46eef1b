// The host's log in a file, as services keep theirs: appended to, each line in one write, and
// opened again by its name on request, so that a rotation that moved the file away is followed.
#include "host/base/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/base/write_all.h"

namespace vex::host {

LogFile::LogFile(std::string path) : path_(std::move(path)), stream_(&buffer_) {}

LogFile::~LogFile() {
    stream_.flush();
    if (buffer_.fd >= 0) ::close(buffer_.fd);
}

int LogFile::openFile(std::string& error) const {
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
    if (fd < 0) error = "cannot open the log file " + path_ + ": " + std::strerror(errno);
    return fd;
}

bool LogFile::open(std::string& error) {
    buffer_.fd = openFile(error);
    return buffer_.fd >= 0;
}

bool LogFile::reopen(std::string& error) {
    stream_.flush();
    int fd = openFile(error);
    if (fd < 0) return false;
    if (buffer_.fd >= 0) ::close(buffer_.fd);
    buffer_.fd = fd;
    return true;
}

LogFile::Buffer::int_type LogFile::Buffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
}

std::streamsize LogFile::Buffer::xsputn(const char* s, std::streamsize n) {
    pending_.append(s, static_cast<std::size_t>(n));
    return n;
}

// A line that cannot be written (a full disk) is dropped: the host goes on serving.
int LogFile::Buffer::sync() {
    if (fd >= 0 && !pending_.empty()) writeAll(fd, pending_);
    pending_.clear();
    return 0;
}

}  // namespace vex::host
