// Password hashing off the poll loop: one thread makes and checks the slow hashes in turn, and
// an eventfd tells the loop that answers are ready, so that no caller's game waits for them.
#include "host/accounts/password_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "host/accounts/password_hash.h"
#include "host/base/quiet_thread.h"

namespace vex::host {

PasswordWorker::PasswordWorker() : event_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    thread_ = quietThread([this] { work(); });
}

PasswordWorker::~PasswordWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (Job& job : jobs_) wipe(job.password);
    }
    wake_.notify_one();
    thread_.join();
    if (event_ >= 0) ::close(event_);
}

void PasswordWorker::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::vector<PasswordWorker::Answer> PasswordWorker::take() {
    std::uint64_t count = 0;
    if (::read(event_, &count, sizeof count) < 0) count = 0;
    std::lock_guard lock(mutex_);
    return std::exchange(answers_, {});
}

void PasswordWorker::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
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
            std::lock_guard lock(mutex_);
            answers_.push_back(std::move(answer));
        }
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(event_, &one, sizeof one);
    }
}

}  // namespace vex::host
