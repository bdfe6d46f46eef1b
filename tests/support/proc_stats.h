// What /proc tells of a process: its resident memory (now and at its peak), its open
// descriptors and the CPU time it has used.
#pragma once

#include <sys/types.h>

namespace vex::test {

// In KiB; -1 when the process is not there.
long residentKb(pid_t pid);
long peakResidentKb(pid_t pid);
int openDescriptors(pid_t pid);
// User and system time together, in seconds.
double cpuSeconds(pid_t pid);

}  // namespace vex::test
