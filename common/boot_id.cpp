// Which start of the system this is: the kernel's boot id, new at every boot.
#include "common/boot_id.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vex {
namespace {

// The kernel's text is read in one go and parsed into bytes, two hex digits each. Failure at
// either stage gives an empty result, not an exception.
int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<BootId> parseBootId(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    BootId id{};
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Hyphens are skipped wherever they stand singly between other characters; their exact
        // places are not checked.
        if (text[i] == '-' && i > 0 && i + 1 < text.size() && text[i - 1] != '-') continue;
        const int d = digit(text[i]);
        // Testing for a full id here keeps a surplus digit from being stored past the array's end.
        if (d < 0 || digits == 2 * id.size()) return std::nullopt;
        // The high digit comes first: "3f" makes 3, then 3 << 4 | 15 = 0x3f.
        id[digits / 2] = static_cast<uint8_t>(id[digits / 2] << 4 | d);
        ++digits;
    }
    if (digits != 2 * id.size() ||
        std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; }))
        return std::nullopt;
    return id;
}

std::optional<BootId> systemBootId() {
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[64];
    ssize_t n;
    do {
        n = ::read(fd, text, sizeof text);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    return parseBootId(std::string_view(text, static_cast<std::size_t>(n)));
}

}  // namespace vex
