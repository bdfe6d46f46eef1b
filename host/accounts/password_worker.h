// Password hashing off the host's loop: one thread makes and checks the slow hashes in turn, and
// an eventfd tells the loop that answers are ready, so that no caller's game waits for them.
// The jobs and answers on their way are shared under a lock; the tickets are the loop's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/base/owner_thread.h"
#include "host/base/thread_annotations.h"

namespace vex::host {

class PasswordWorker {
  public:
    struct Job {
        std::uint64_t ticket;
        std::string password;  // wiped once used
        std::string hash;      // to check against; empty: make a new hash instead
    };
    struct Answer {
        std::uint64_t ticket;
        bool matches = false;  // a check: the password is the hash's
        std::string hash;      // a new hash (empty when it could not be made)
    };

    // Made on the loop's thread, which is the only one to submit and take.
    PasswordWorker();
    ~PasswordWorker();
    PasswordWorker(const PasswordWorker&) = delete;
    PasswordWorker& operator=(const PasswordWorker&) = delete;

    // The eventfd and the thread were made; error() says why not.
    bool ok() const { return event_ >= 0 && thread_.joinable(); }
    const std::string& error() const { return error_; }

    // A ticket of its own for each job.
    std::uint64_t newTicket();
    void submit(Job job) EXCLUDES(mutex_);
    // Readable while answers wait.
    int fd() const { return event_; }
    // The answers ready so far, in the order their jobs were done.
    std::vector<Answer> take() EXCLUDES(mutex_);

  private:
    void work() EXCLUDES(mutex_);
    OwnerThread loop_;
    int event_ = -1;
    std::string error_;
    std::uint64_t lastTicket_ GUARDED_BY(loop_) = 0;
    Mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_ GUARDED_BY(mutex_);
    std::vector<Answer> answers_ GUARDED_BY(mutex_);
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::thread thread_;
};

}  // namespace vex::host
