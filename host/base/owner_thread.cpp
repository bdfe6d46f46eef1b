// The thread that owns a group of objects, checked where they are touched.
#include "host/base/owner_thread.h"

#include <cstdio>
#include <cstdlib>

namespace vex::host {

void OwnerThread::check() const {
    if (std::this_thread::get_id() == id_) return;
    std::fputs("zarnhost: the loop's objects were touched from another thread\n", stderr);
    std::abort();
}

}  // namespace vex::host
