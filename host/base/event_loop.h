// The host's one event loop (libev, on epoll): descriptors watched for as long as their owners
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

struct ev_loop;
struct ev_io;
struct ev_prepare;
struct ev_timer;

namespace vex::host {

class EventLoop {
  public:
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // False when the kernel gave no event backend (out of descriptors, or of memory).
    bool ok() const { return loop_ != nullptr; }
    // libev's own loop, for a library that runs on it (libwebsockets).
    struct ev_loop* native() const { return loop_; }
    const OwnerThread& owner() const { return owner_; }

    // Runs rounds of events until stop().
    void run();
    void stop();
    // fn runs after every round of events, before the loop waits again, in the order given:
    // where what the round's handlers have marked is carried out and what is over destroyed,
    // so that no handler outlives its object during a round.
    void afterRound(std::function<void()> fn);

  private:
    struct Prepare;
    static void roundDone(struct ev_loop*, ev_prepare* w, int);
    OwnerThread owner_;
    struct ev_loop* loop_;
    std::unique_ptr<Prepare> prepare_;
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
    struct Io;
    static void ready(struct ev_loop*, ev_io* w, int revents);
    EventLoop& loop_;
    std::unique_ptr<Io> io_;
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
    static void due(struct ev_loop*, ev_timer* w, int);
    EventLoop& loop_;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace vex::host
