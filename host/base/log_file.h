// The host's log in a file, as services keep theirs: appended to, each line in one write, and
// opened again by its name on request, so that a rotation that moved the file away is followed.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace vex::host {

class LogFile {
  public:
    explicit LogFile(std::string path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens the file to append to (made, mode 0640, when it is missing); false, with the reason
    // in error, when it cannot be.
    bool open(std::string& error);
    // Opens the file by its name again and writes there from now on; when that fails the log
    // goes on where it was, and error tells why.
    bool reopen(std::string& error);
    const std::string& path() const { return path_; }
    // Where the lines go: each flush (every line the host logs) is one write at the file's end.
    std::ostream& stream() { return stream_; }

  private:
    class Buffer : public std::streambuf {
      public:
        int fd = -1;

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

      private:
        std::string pending_;
    };

    int openFile(std::string& error) const;

    std::string path_;
    Buffer buffer_;
    std::ostream stream_;
};

}  // namespace vex::host
