// A stand-in door for the host's tests: shows the caller how it was started (its arguments, the
// drop file its last argument names, its open descriptors, where its standard error goes, the
// signals ignored and blocked), then waits for Q or the end of its input.
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    std::ostringstream out;
    out << "arguments:";
    for (int i = 1; i < argc; ++i) out << ' ' << argv[i];
    out << "\r\ndrop file:\r\n";
    if (argc > 1) {
        std::ifstream drop(argv[argc - 1], std::ios::binary);
        out << drop.rdbuf();
    }
    out << "descriptors:";
    if (DIR* d = opendir("/proc/self/fd")) {
        int own = dirfd(d);
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::stoi(e->d_name) != own) out << ' ' << e->d_name;
        closedir(d);
    }
    char target[256] = {};
    ssize_t n = readlink("/proc/self/fd/2", target, sizeof target - 1);
    out << "\r\nstandard error: " << (n > 0 ? target : "?") << "\r\n";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigBlk:", 0) == 0) out << line << "\r\n";
    out << "end of report\r\n";
    std::string text = out.str();
    if (write(STDOUT_FILENO, text.data(), text.size()) < 0) return 1;
    char key;
    while (read(STDIN_FILENO, &key, 1) == 1 && key != 'Q') {
    }
    return 0;
}
