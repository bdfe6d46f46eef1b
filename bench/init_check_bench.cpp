// Times whole runs of the built zarninit and zarnchek in a scratch directory, and of zarnchek
// drawing the universe's map: median and spread of many runs, process start included.
//
//   make release && build-release/bin/init_check_bench [runs]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program in the current directory with its output thrown away; its wall time in ms.
double timedRun(const std::string& program, const std::vector<std::string>& args = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", program.c_str());
        std::exit(1);
    }
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Prints the figures of one program; true when its median is under the limit.
bool report(const char* name, std::vector<double> times, double limit) {
    std::sort(times.begin(), times.end());
    double median = times[times.size() / 2];
    bool fast = median < limit;
    std::printf("%-14s median %7.3f ms  min %7.3f  max %7.3f  (%zu runs, limit %.0f ms) %s\n", name,
                median, times.front(), times.back(), times.size(), limit, fast ? "ok" : "TOO SLOW");
    return fast;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    std::string bin = VEX_BIN_DIR;
    std::string dir = (std::filesystem::temp_directory_path() / "vexmoor-bench-XXXXXX").string();
    if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) {
        std::perror("scratch directory");
        return 1;
    }
    std::vector<double> init, check, map;
    for (int i = 0; i < runs; ++i) {
        init.push_back(timedRun(bin + "/zarninit"));
        check.push_back(timedRun(bin + "/zarnchek"));
        // The map is laid out anew for every universe; fewer runs of it keep the bench short.
        if (i % 5 == 0) map.push_back(timedRun(bin + "/zarnchek", {"--map", "universe.svg"}));
    }
    bool fast = report("zarninit", init, 50);
    fast = report("zarnchek", check, 10) && fast;
    fast = report("zarnchek --map", map, 1000) && fast;
    std::filesystem::remove_all(dir);
    return fast ? 0 : 2;
}
