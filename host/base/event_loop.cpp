// The host's one event loop (libuv, on epoll): descriptors watched for as long as their owners
// want it, deadlines, and work done after each round of events.
#include "host/base/event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <uv.h>

#include <cerrno>
#include <cmath>

namespace vex::host {
namespace {

short pollEvents(int status, int uv) {
    if (status < 0) return POLLIN | POLLOUT;
    return static_cast<short>(((uv & UV_READABLE) ? POLLIN : 0) |
                              ((uv & UV_WRITABLE) ? POLLOUT : 0));
}

int uvEvents(short events) {
    return ((events & POLLIN) ? UV_READABLE : 0) | ((events & POLLOUT) ? UV_WRITABLE : 0);
}

// Whether count descriptors can be opened now.
bool descriptorsFree(int count) {
    std::vector<int> opened;
    while (static_cast<int>(opened.size()) < count) {
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) break;
        opened.push_back(fd);
    }
    int error = errno;
    for (int fd : opened) ::close(fd);
    errno = error;
    return static_cast<int>(opened.size()) == count;
}

// A handle is let go by libuv after a round; its memory goes then.
template <class Handle>
void closeHandle(Handle* handle) {
    uv_close(reinterpret_cast<uv_handle_t*>(&handle->handle),
             [](uv_handle_t* h) { delete static_cast<Handle*>(h->data); });
}

}  // namespace

struct EventLoop::Prepare {
    uv_prepare_t handle;
    EventLoop* owner;
};

EventLoop::EventLoop() : loop_(std::make_unique<uv_loop_t>()) {
    // libuv ends the program when it cannot make the pipe it keeps for signals (for good, once
    // a process makes its first loop), and a loop takes two descriptors more and a pipe of its
    // own: that the five are there is found out first (errno says why not).
    if (!descriptorsFree(5) || uv_loop_init(loop_.get()) != 0) return;
    ok_ = true;
    prepare_ = new Prepare{{}, this};
    uv_prepare_init(loop_.get(), &prepare_->handle);
    prepare_->handle.data = prepare_;
    // Always active, so that the loop runs until stop() says otherwise.
    uv_prepare_start(&prepare_->handle, &EventLoop::roundDone);
}

EventLoop::~EventLoop() {
    if (!ok_) return;
    uv_prepare_stop(&prepare_->handle);
    closeHandle(prepare_);
    settle();
    uv_loop_close(loop_.get());
}

void EventLoop::roundDone(uv_prepare_t* handle) {
    EventLoop& self = *static_cast<Prepare*>(handle->data)->owner;
    self.owner_.check();
    if (self.settling_) return;
    for (auto& fn : self.afterRound_) fn();
}

void EventLoop::settle() {
    owner_.check();
    auto closing = [this] {
        bool found = false;
        uv_walk(
            loop_.get(),
            [](uv_handle_t* h, void* found) {
                if (uv_is_closing(h)) *static_cast<bool*>(found) = true;
            },
            &found);
        return found;
    };
    settling_ = true;
    while (closing()) uv_run(loop_.get(), UV_RUN_NOWAIT);
    settling_ = false;
}

void EventLoop::run() {
    owner_.check();
    uv_run(loop_.get(), UV_RUN_DEFAULT);
}

void EventLoop::stop() {
    owner_.check();
    uv_stop(loop_.get());
}

void EventLoop::afterRound(std::function<void()> fn) {
    owner_.check();
    afterRound_.push_back(std::move(fn));
}

struct IoWatch::Poll {
    uv_poll_t handle;
    IoWatch* owner;
    int fd;
    int events = 0;
};

IoWatch::IoWatch(EventLoop& loop, Handler onReady) : loop_(loop), onReady_(std::move(onReady)) {}

IoWatch::~IoWatch() {
    stop();
}

// libuv stops a handle whose descriptor reports an error (a connection reset, a terminal hung
// up); for as long as the owner still wants its events, it is started again, so that the owner
// hears of the error as of any readiness until it has taken it.
void IoWatch::ready(uv_poll_t* handle, int status, int events) {
    Poll& poll = *static_cast<Poll*>(handle->data);
    IoWatch* owner = poll.owner;
    if (!owner) return;
    const int wanted = poll.events;
    if (status < 0) poll.events = 0;
    owner->onReady_(pollEvents(status, events));
    if (status < 0 && poll.owner == owner && poll.events == 0) {
        poll.events = wanted;
        uv_poll_start(&poll.handle, wanted, &IoWatch::ready);
    }
}

void IoWatch::watch(int fd, short events) {
    loop_.owner().check();
    int wanted = fd < 0 ? 0 : uvEvents(events);
    // libuv binds a handle to one descriptor: another one needs a handle of its own.
    if (poll_ && (wanted == 0 || poll_->fd != fd)) release();
    if (wanted == 0) return;
    if (!poll_) {
        poll_ = new Poll{{}, this, fd};
        if (uv_poll_init(loop_.native(), &poll_->handle, fd) != 0) {
            delete poll_;
            poll_ = nullptr;
            return;
        }
        poll_->handle.data = poll_;
    }
    if (poll_->events == wanted) return;
    poll_->events = wanted;
    uv_poll_start(&poll_->handle, wanted, &IoWatch::ready);
}

// The descriptor is no longer watched from here on (libuv takes it out of epoll at once); the
// handle goes after the round.
void IoWatch::release() {
    poll_->owner = nullptr;
    closeHandle(poll_);
    poll_ = nullptr;
}

int IoWatch::fd() const {
    return poll_ ? poll_->fd : -1;
}

struct Timer::Watcher {
    uv_timer_t handle;
    Timer* owner;
};

Timer::Timer(EventLoop& loop, std::function<void()> onDue)
    : loop_(loop), onDue_(std::move(onDue)) {}

void Timer::due(uv_timer_t* handle) {
    Watcher& watcher = *static_cast<Watcher*>(handle->data);
    if (watcher.owner) watcher.owner->onDue_();
}

Timer::~Timer() {
    if (!watcher_) return;
    cancel();
    watcher_->owner = nullptr;
    closeHandle(watcher_);
}

void Timer::at(Clock::time_point when) {
    loop_.owner().check();
    if (!watcher_) {
        watcher_ = new Watcher{{}, this};
        uv_timer_init(loop_.native(), &watcher_->handle);
        watcher_->handle.data = watcher_;
    }
    uv_update_time(loop_.native());
    // libuv counts whole milliseconds of a clock that it reads cut to the millisecond: one
    // more, so that the deadline is never met early.
    double ms = std::chrono::duration<double, std::milli>(when - Clock::now()).count();
    auto delay = ms <= 0 ? 0 : static_cast<std::uint64_t>(std::ceil(ms)) + 1;
    uv_timer_start(&watcher_->handle, &Timer::due, delay, 0);
}

void Timer::cancel() {
    loop_.owner().check();
    if (watcher_) uv_timer_stop(&watcher_->handle);
}

bool Timer::pending() const {
    return watcher_ && uv_is_active(reinterpret_cast<const uv_handle_t*>(&watcher_->handle));
}

}  // namespace vex::host
