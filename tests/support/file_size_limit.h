// A disk that fills up, for a test: the file size limit stands in for it, so that a write past
// the limit stores what fits and says how much that was.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace vex::test {

// While the object lives no file of the process grows past `bytes`; the limit and the handling
// of SIGXFSZ are put back after.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (set_) setrlimit(RLIMIT_FSIZE, &saved_);
        if (previous_ != SIG_ERR) signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Whether the limit is in force.
    bool set() const { return set_; }

  private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_ERR;
    bool set_ = false;
};

}  // namespace vex::test
