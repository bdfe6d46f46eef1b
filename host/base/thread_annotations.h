// Which thread owns what, said in the code for Clang's thread-safety analysis (-Wthread-safety):
// the attributes under short names, empty for other compilers, and a mutex that the analysis
// knows (the standard library's is not annotated).
#pragma once

#include <mutex>

#if defined(__clang__)
#define VEX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VEX_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) VEX_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY VEX_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) VEX_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) VEX_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) VEX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) VEX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) VEX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VEX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) VEX_THREAD_ATTRIBUTE(assert_capability(x))

namespace vex::host {

class CAPABILITY("mutex") Mutex {
  public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

  private:
    std::mutex mutex_;
};

class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() RELEASE() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

  private:
    Mutex& mutex_;
};

}  // namespace vex::host
