// The generator's file access: data files created empty and written one whole record per write.
#include "init/record_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vex {
namespace {

[[noreturn]] void fail(const char* action, const std::string& name, int error) {
    throw FileError("cannot " + std::string(action) + " " + name + ": " + std::strerror(error));
}

}  // namespace

RecordOutput::RecordOutput(const std::string& dir, const std::string& name) : name_(name) {
    fd_ = ::open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fail("create", name_, errno);
}

RecordOutput::~RecordOutput() {
    if (fd_ >= 0) ::close(fd_);
}

void RecordOutput::write(std::span<const uint8_t> record) {
    ssize_t n = ::write(fd_, record.data(), record.size());
    if (n < 0) fail("write", name_, errno);
    // A regular file takes less than asked only when the disk is full.
    if (static_cast<std::size_t>(n) != record.size()) fail("write", name_, ENOSPC);
}

// On the disk before it is closed, so that a file put in place of another is whole even after a
// power cut.
void RecordOutput::close() {
    int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        fail("write", name_, error);
    }
    if (::close(fd) != 0) fail("close", name_, errno);
}

void deleteFile(const std::string& dir, const std::string& name) {
    if (::unlink((dir + "/" + name).c_str()) != 0 && errno != ENOENT) fail("delete", name, errno);
}

}  // namespace vex
