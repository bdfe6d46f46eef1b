// The host's one event loop (libuv, on epoll): descriptors watched for as long as their owners
// want it (IoWatch, its events changed as theirs change), deadlines (Timer), and work done after
// each round of events, before the loop waits again (afterRound). It sleeps until a descriptor
// is ready or the next deadline is due, so nothing wakes it while nothing happens. It and every
// watcher on it belong to the thread that made it, which each of their calls checks.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "host/base/owner_thread.h"

struct uv_loop_s;
struct uv_poll_s;
struct uv_prepare_s;
struct uv_timer_s;

namespace vex::host {

class EventLoop {
  public:
    EventLoop();
    // Carries out the closes still asked for (libuv lets a handle go only in a round of its
    // own, which this runs), once every owner of a watcher has gone.
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // False when the kernel gave no event backend (out of descriptors, or of memory).
    bool ok() const { return ok_; }
    // libuv's own loop, for a library that runs on it (libwebsockets).
    uv_loop_s* native() const { return loop_.get(); }
    const OwnerThread& owner() const { return owner_; }

    // Runs rounds of events until stop().
    void run();
    void stop();
    // Runs the rounds that libuv needs to carry out the closes asked for, until none is left
    // (a library closes its own handles in stages, one round after another), without the work
    // after each round: for an owner that lets such a library go.
    void settle();
    // fn runs after every round of events, before the loop waits again, in the order given:
    // where what the round's handlers have marked is carried out and what is over destroyed,
    // so that no handler outlives its object during a round.
    void afterRound(std::function<void()> fn);

  private:
    struct Prepare;
    static void roundDone(uv_prepare_s* handle);
    OwnerThread owner_;
    std::unique_ptr<uv_loop_s> loop_;
    bool ok_ = false;
    Prepare* prepare_ = nullptr;  // libuv's until it is closed
    bool settling_ GUARDED_BY(owner_) = false;
    std::vector<std::function<void()>> afterRound_ GUARDED_BY(owner_);
};

// One descriptor watched for the events its owner wants now: POLLIN, POLLOUT or both. The
// handler gets those that came (a hang-up or an error counts as both).
class IoWatch {
  public:
    using Handler = std::function<void(short revents)>;
    IoWatch(EventLoop& loop, Handler onReady);
    // Stops watching (before the owner closes the descriptor, as epoll needs).
    ~IoWatch();
    IoWatch(const IoWatch&) = delete;
    IoWatch& operator=(const IoWatch&) = delete;

    // Watches fd for events from now on; changes the loop's set only when something differs.
    // A negative fd or no events stops the watch.
    void watch(int fd, short events);
    void stop() { watch(-1, 0); }
    int fd() const;

  private:
    struct Poll;
    static void ready(uv_poll_s* handle, int status, int events);
    void release();
    EventLoop& loop_;
    Handler onReady_;
    Poll* poll_ = nullptr;  // libuv's handle for the descriptor watched, while there is one
};

// A deadline: the handler runs once when it is due, unless it is moved or cancelled first.
class Timer {
  public:
    using Clock = std::chrono::steady_clock;
    Timer(EventLoop& loop, std::function<void()> onDue);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Due at when (at once when it is past); replaces the deadline set before.
    void at(Clock::time_point when);
    void cancel();
    bool pending() const;

  private:
    struct Watcher;
    static void due(uv_timer_s* handle);
    EventLoop& loop_;
    std::function<void()> onDue_;
    Watcher* watcher_ = nullptr;  // made when first set; libuv's until it is closed
};

}  // namespace vex::host
