// The generator's file access: data files created empty and written one whole record per write.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace vex {

// A file operation that failed; the message names the file and the reason.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A record file created empty (truncated if it exists) in dir and open for writing.
class RecordOutput {
  public:
    RecordOutput(const std::string& dir, const std::string& name);
    ~RecordOutput();
    RecordOutput(const RecordOutput&) = delete;
    RecordOutput& operator=(const RecordOutput&) = delete;

    // Appends one whole record in one write.
    void write(std::span<const uint8_t> record);
    // Closes the file once what was written is on the disk.
    void close();

  private:
    std::string name_;
    int fd_ = -1;
};

// Deletes the file from dir; a file that does not exist is no error.
void deleteFile(const std::string& dir, const std::string& name);

}  // namespace vex
