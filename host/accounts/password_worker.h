// Password hashing off the poll loop: one thread makes and checks the slow hashes in turn, and
// an eventfd tells the loop that answers are ready, so that no caller's game waits for them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

    PasswordWorker();
    ~PasswordWorker();
    PasswordWorker(const PasswordWorker&) = delete;
    PasswordWorker& operator=(const PasswordWorker&) = delete;

    // A ticket of its own for each job.
    std::uint64_t newTicket() { return ++lastTicket_; }
    void submit(Job job);
    // Readable while answers wait.
    int fd() const { return event_; }
    // The answers ready so far, in the order their jobs were done.
    std::vector<Answer> take();

  private:
    void work();
    int event_ = -1;
    std::uint64_t lastTicket_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Answer> answers_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vex::host
