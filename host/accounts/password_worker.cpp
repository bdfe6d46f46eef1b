// Password hashing off the host's loop: one thread makes and checks the slow hashes in turn, and
// an eventfd tells the loop that answers are ready, so that no caller's game waits for them.
#include "host/accounts/password_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/accounts/password_hash.h"
#include "host/base/quiet_thread.h"

namespace vex::host {

// Jobs go from submit() into a queue that the single thread in work() empties from the front,
// hashing with the lock released so that the loop waits only for short moves of data. Each result
// joins answers_ and is then signalled through event_, and take() hands over the whole batch.
// Destruction lets the hash in hand finish; jobs still queued get no answer.
PasswordWorker::PasswordWorker() : event_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (event_ < 0) {
        error_ = std::string("cannot make an eventfd: ") + std::strerror(errno);
        return;
    }
    try {
        thread_ = quietThread([this] { work(); });
    } catch (const std::system_error& e) {
        error_ = std::string("cannot start a thread: ") + e.what();
    }
}

PasswordWorker::~PasswordWorker() {
    {
        MutexLock lock(mutex_);
        // Set under the lock, so that the thread cannot miss it between testing its condition and
        // falling asleep.
        stopping_ = true;
        for (Job& job : jobs_) wipe(job.password);
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    // Closed only after the join, since the thread may still write to it.
    if (event_ >= 0) ::close(event_);
}

std::uint64_t PasswordWorker::newTicket() {
    loop_.check();
    return ++lastTicket_;
}

void PasswordWorker::submit(Job job) {
    loop_.check();
    {
        MutexLock lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::vector<PasswordWorker::Answer> PasswordWorker::take() {
    loop_.check();
    std::uint64_t count = 0;
    // One read resets the counter, however many answers were signalled. It comes before the
    // answers are taken: one added in between leaves the descriptor readable for another round,
    // whereas reading afterwards could swallow its signal.
    if (::read(event_, &count, sizeof count) < 0) count = 0;
    MutexLock lock(mutex_);
    return std::exchange(answers_, {});
}

void PasswordWorker::work() {
    for (;;) {
        Job job;
        {
            MutexLock lock(mutex_);
            while (!stopping_ && jobs_.empty()) wake_.wait(mutex_);
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Answer answer{job.ticket, false, ""};
        if (job.hash.empty()) {
            answer.hash = hashPassword(job.password);
        } else {
            answer.matches = passwordMatches(job.hash, job.password);
        }
        wipe(job.password);
        {
            MutexLock lock(mutex_);
            answers_.push_back(std::move(answer));
        }
        // Signalled after the answer is stored, so that a woken loop finds it.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(event_, &one, sizeof one);
    }
}

}  // namespace vex::host
