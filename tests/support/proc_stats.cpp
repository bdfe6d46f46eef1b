// What /proc tells of a process: its resident memory (now and at its peak, and its share of
// the pages it shares), its open descriptors and threads, the CPU time it has used and how
// often its threads have been woken.
#include "tests/support/proc_stats.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vex::test {
namespace {

long fieldOf(const std::string& file, const std::string& field) {
    std::ifstream status(file);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
    return -1;
}

long statusKb(pid_t pid, const std::string& field) {
    return fieldOf("/proc/" + std::to_string(pid) + "/status", field);
}

// The names of the entries of a directory under /proc, "." and ".." left out.
std::vector<std::string> entries(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
}

}  // namespace

long residentKb(pid_t pid) {
    return statusKb(pid, "VmRSS:");
}

long peakResidentKb(pid_t pid) {
    return statusKb(pid, "VmHWM:");
}

long proportionalKb(pid_t pid) {
    return fieldOf("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss:");
}

int openDescriptors(pid_t pid) {
    return static_cast<int>(entries("/proc/" + std::to_string(pid) + "/fd").size());
}

int threadCount(pid_t pid) {
    return static_cast<int>(entries("/proc/" + std::to_string(pid) + "/task").size());
}

long contextSwitches(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    long n = 0;
    for (const std::string& task : entries(tasks))
        n += std::max(0L, fieldOf(tasks + task + "/status", "voluntary_ctxt_switches:")) +
             std::max(0L, fieldOf(tasks + task + "/status", "nonvoluntary_ctxt_switches:"));
    return n;
}

long long cpuNanoseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    long long n = 0;
    for (const std::string& task : entries(tasks)) {
        std::ifstream schedstat(tasks + task + "/schedstat");
        long long running = 0;
        if (schedstat >> running) n += running;
    }
    return n;
}

double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: the state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace vex::test
