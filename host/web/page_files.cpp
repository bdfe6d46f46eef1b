// The rules of serving the page's files: which file a request names, which copy a browser takes,
// and how long it may keep it.
#include "host/web/page_files.h"

#include <algorithm>
#include <cstdio>

#include "host/web/web_request.h"

namespace vex::host {
namespace {

constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
};

// The copies the build makes, best first, by the coding's name in Accept-Encoding.
constexpr std::pair<std::string_view, std::string_view> kCopies[] = {{"br", ".br"},
                                                                     {"gzip", ".gz"}};

constexpr std::size_t kHashDigits = 12;

// A percent sign is not among these, so an encoded path such as "/%2e%2e/x" is refused as it
// stands and is never decoded.
bool allowedByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '/';
}

// Calls each(item) for the comma-separated items of a header's value, blanks around them cut.
template <class Each>
void eachItem(std::string_view list, Each each) {
    // Empty items are skipped: "br, ,gzip" calls each for "br" and "gzip". The last item has no
    // comma after it and ends the loop.
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        if (std::string_view item = trimmedView(list.substr(0, comma)); !item.empty()) each(item);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

// Whether the parameters of one item of Accept-Encoding (";q=0.5") give it a q of 0.
bool refused(std::string_view parameters) {
    // The first q parameter decides, and others before it are passed over. ";q=0.00" holds only
    // zeros and dots, so it refuses; ";q=0.5" does not, nor does an empty "q=" or a list with no
    // q.
    for (std::size_t semi; (semi = parameters.find(';')) != std::string_view::npos;) {
        parameters.remove_prefix(semi + 1);
        std::string_view parameter = trimmedView(parameters.substr(0, parameters.find(';')));
        if (parameter.size() < 2 || !sameText(parameter.substr(0, 2), "q=")) continue;
        std::string_view q = parameter.substr(2);
        return !q.empty() && q.find_first_not_of("0.") == std::string_view::npos;
    }
    return false;
}

}  // namespace

std::optional<std::string> pageFile(std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    path.remove_prefix(1);
    if (path.empty()) return "index.html";
    if (path == kScoresFrame || !std::all_of(path.begin(), path.end(), allowedByte))
        return std::nullopt;
    // Checks the path part by part. "/js/app.js" gives "js" and "app.js" and passes; "/js/" ends
    // in an empty part and "/../x" starts with a dot, so both name no file.
    for (std::string_view rest = path;;) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (part.empty() || part.front() == '.') return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return std::string(path);
}

// Extensions are compared with case, so "logo.PNG" has no type here. No extension in the table is
// the ending of another, so their order does not matter.
std::optional<std::string_view> contentType(std::string_view file) {
    for (const auto& [extension, type] : kTypes)
        if (file.ends_with(extension)) return type;
    return std::nullopt;
}

// An entry for the coding itself outweighs "*", in whichever order they stand: "br;q=0, *" refuses
// br but takes gzip. An empty header takes neither.
bool accepts(std::string_view acceptEncoding, std::string_view coding) {
    std::optional<bool> named, any;
    eachItem(acceptEncoding, [&](std::string_view item) {
        std::string_view name = trimmedView(item.substr(0, item.find(';')));
        // The item comes trimmed, so name starts at its first byte and its size is where the
        // parameters begin; blanks before the semicolon do no harm.
        std::string_view parameters = item.substr(name.size());
        if (sameText(name, coding)) named = !refused(parameters);
        if (name == "*") any = !refused(parameters);
    });
    return named.value_or(any.value_or(false));
}

// The file itself is added whatever the header says, so the list is never empty and a caller can
// fall back on it when a compressed copy is not there.
std::vector<FileCopy> copiesFor(std::string_view file, std::string_view acceptEncoding) {
    std::vector<FileCopy> copies;
    for (const auto& [coding, suffix] : kCopies)
        if (accepts(acceptEncoding, coding))
            copies.push_back({std::string(file).append(suffix), coding});
    copies.push_back({std::string(file), ""});
    return copies;
}

bool contentNamed(std::string_view file) {
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole of file is the
    // name.
    std::string_view name = file.substr(file.rfind('/') + 1);
    std::size_t extension = name.rfind('.');
    if (extension == std::string_view::npos) return false;
    // In "app.0123456789ab.js" the dots are at 3 and 16, which leaves 16 - 3 - 1 = 12 digits. If
    // the only dot comes first, the start of this search wraps to npos, finds that dot again, and
    // the test for 0 below refuses the name.
    std::size_t hash = name.rfind('.', extension - 1);
    if (hash == std::string_view::npos || hash == 0 || extension - hash - 1 != kHashDigits)
        return false;
    std::string_view digits = name.substr(hash + 1, kHashDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string_view cacheControl(std::string_view file) {
    return contentNamed(file) ? "public, max-age=31536000, immutable" : "no-cache";
}

// A size of 1024 and a change time of 255 with "br" give "400-ff-br", quotes included. The coding
// keeps the tags of a file's copies apart even when size and time agree. The longest tag with a
// coding from kCopies, 40 characters and the final zero, fits the buffer.
std::string entityTag(uint64_t size, int64_t changedNs, std::string_view coding) {
    char tag[64];
    int n =
        std::snprintf(tag, sizeof tag, "\"%llx-%llx%s%.*s\"", static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(changedNs), coding.empty() ? "" : "-",
                      static_cast<int>(coding.size()), coding.data());
    return std::string(tag, static_cast<std::size_t>(n));
}

bool tagMatches(std::string_view ifNoneMatch, std::string_view tag) {
    bool match = false;
    eachItem(ifNoneMatch, [&](std::string_view item) {
        // Only the header's side loses its weak mark; tag is expected as entityTag makes it, with
        // its quotes and no prefix.
        if (item.starts_with("W/")) item.remove_prefix(2);
        match = match || item == "*" || item == tag;
    });
    return match;
}

}  // namespace vex::host
