// A stand-in door for timing the host: answers every key with itself at once, and S with a
// full 80 x 24 screen in colour written at once, as the game's terminal writes a screen.
#include <termios.h>
#include <unistd.h>

#include <string>

int main() {
    termios saved{}, raw{};
    bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    std::string screen;
    for (int row = 0; row < 24; ++row) {
        screen += "\x1b[0;1;3" + std::to_string(1 + row % 7) + "m";
        screen += std::string(78, static_cast<char>('A' + row)) + "\r\n";
    }
    char key;
    while (::read(STDIN_FILENO, &key, 1) == 1) {
        if (key == 'Q') break;
        if (key == 'S') {
            if (::write(STDOUT_FILENO, screen.data(), screen.size()) < 0) break;
        } else if (::write(STDOUT_FILENO, &key, 1) != 1) {
            break;
        }
    }
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}
