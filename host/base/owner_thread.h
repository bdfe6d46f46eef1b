// The thread that owns a group of objects (the host's loop: the loop's thread), as a capability
// for the thread-safety analysis: what only the owner may touch is GUARDED_BY it, and a
// function that touches it first checks, at run time too, that it runs on the owner.
#pragma once

#include <thread>

#include "host/base/thread_annotations.h"

namespace vex::host {

class CAPABILITY("thread") OwnerThread {
  public:
    // Owned by the thread that makes it.
    OwnerThread() : id_(std::this_thread::get_id()) {}
    OwnerThread(const OwnerThread&) = delete;
    OwnerThread& operator=(const OwnerThread&) = delete;

    // Ends the program when called from another thread than the owner: a thread that touches
    // the loop's objects is a fault that must not go on silently.
    void check() const ASSERT_CAPABILITY(this);

  private:
    std::thread::id id_;
};

}  // namespace vex::host
