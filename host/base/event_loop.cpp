// The host's one event loop (libev, on epoll): descriptors watched for as long as their owners
// want it, deadlines, and work done after each round of events.
#include "host/base/event_loop.h"

#include <ev.h>
#include <poll.h>

#include <algorithm>

namespace vex::host {
namespace {

short pollEvents(int libev) {
    return static_cast<short>(((libev & EV_READ) ? POLLIN : 0) | ((libev & EV_WRITE) ? POLLOUT : 0));
}

int libevEvents(short events) {
    return ((events & POLLIN) ? EV_READ : 0) | ((events & POLLOUT) ? EV_WRITE : 0);
}

template <class Owner, class Watcher>
Owner& ownerOf(Watcher* w) {
    return *static_cast<Owner*>(w->data);
}

}  // namespace

struct EventLoop::Prepare {
    ev_prepare watcher;
};

EventLoop::EventLoop()
    // No environment may choose another backend, and libev leaves the signal mask alone: the
    // host reads its signals from a signalfd.
    : loop_(ev_loop_new(static_cast<unsigned>(EVBACKEND_EPOLL) | EVFLAG_NOENV | EVFLAG_NOSIGMASK)),
      prepare_(std::make_unique<Prepare>()) {
    if (!loop_) return;
    ev_prepare_init(&prepare_->watcher, &EventLoop::roundDone);
    prepare_->watcher.data = this;
    // Always active, so that the loop runs until stop() says otherwise.
    ev_prepare_start(loop_, &prepare_->watcher);
}

EventLoop::~EventLoop() {
    if (!loop_) return;
    ev_prepare_stop(loop_, &prepare_->watcher);
    ev_loop_destroy(loop_);
}

void EventLoop::roundDone(struct ev_loop*, ev_prepare* w, int) {
    EventLoop& self = ownerOf<EventLoop>(w);
    self.owner_.check();
    for (auto& fn : self.afterRound_) fn();
}

void EventLoop::run() {
    owner_.check();
    ev_run(loop_, 0);
}

void EventLoop::stop() {
    owner_.check();
    ev_break(loop_, EVBREAK_ALL);
}

void EventLoop::afterRound(std::function<void()> fn) {
    owner_.check();
    afterRound_.push_back(std::move(fn));
}

struct IoWatch::Io {
    ev_io watcher;
    Handler onReady;
};

IoWatch::IoWatch(EventLoop& loop, Handler onReady) : loop_(loop), io_(std::make_unique<Io>()) {
    io_->onReady = std::move(onReady);
    ev_io_init(&io_->watcher, &IoWatch::ready, -1, 0);
    io_->watcher.data = io_.get();
}

void IoWatch::ready(struct ev_loop*, ev_io* w, int revents) {
    ownerOf<Io>(w).onReady(pollEvents(revents));
}

IoWatch::~IoWatch() {
    stop();
}

void IoWatch::watch(int fd, short events) {
    loop_.owner().check();
    ev_io& w = io_->watcher;
    int wanted = fd < 0 ? 0 : libevEvents(events);
    bool active = ev_is_active(&w);
    if (active && w.fd == fd && (w.events & (EV_READ | EV_WRITE)) == wanted) return;
    if (active) ev_io_stop(loop_.native(), &w);
    if (wanted == 0) return;
    ev_io_set(&w, fd, wanted);
    ev_io_start(loop_.native(), &w);
}

int IoWatch::fd() const {
    return ev_is_active(&io_->watcher) ? io_->watcher.fd : -1;
}

struct Timer::Watcher {
    ev_timer watcher;
    std::function<void()> onDue;
};

Timer::Timer(EventLoop& loop, std::function<void()> onDue)
    : loop_(loop), watcher_(std::make_unique<Watcher>()) {
    watcher_->onDue = std::move(onDue);
    ev_timer_init(&watcher_->watcher, &Timer::due, 0., 0.);
    watcher_->watcher.data = watcher_.get();
}

void Timer::due(struct ev_loop*, ev_timer* w, int) {
    ownerOf<Watcher>(w).onDue();
}

Timer::~Timer() {
    cancel();
}

void Timer::at(Clock::time_point when) {
    loop_.owner().check();
    ev_timer& w = watcher_->watcher;
    ev_timer_stop(loop_.native(), &w);
    ev_now_update(loop_.native());
    double delay = std::chrono::duration<double>(when - Clock::now()).count();
    ev_timer_set(&w, std::max(0.0, delay), 0.);
    ev_timer_start(loop_.native(), &w);
}

void Timer::cancel() {
    loop_.owner().check();
    ev_timer_stop(loop_.native(), &watcher_->watcher);
}

bool Timer::pending() const {
    return ev_is_active(&watcher_->watcher);
}

}  // namespace vex::host
