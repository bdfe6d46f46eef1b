// What /proc tells of a process: its resident memory (now and at its peak, and its share of
// the pages it shares), its open descriptors and threads, the CPU time it has used and how
// often its threads have been woken.
#pragma once

#include <sys/types.h>

namespace vex::test {

// In KiB; -1 when the process is not there.
long residentKb(pid_t pid);
long peakResidentKb(pid_t pid);
// The process's share of its resident memory (Pss: a page shared by n processes counts 1/n).
long proportionalKb(pid_t pid);
int openDescriptors(pid_t pid);
int threadCount(pid_t pid);
// The context switches of all its threads so far: each sleep that ended is one.
long contextSwitches(pid_t pid);
// The CPU time of all its threads so far, in nanoseconds (as the scheduler counts it).
// User and system time together, in seconds.
double cpuSeconds(pid_t pid);
long long cpuNanoseconds(pid_t pid);

}  // namespace vex::test
