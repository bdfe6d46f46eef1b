// The rules of serving the page's files: which file under the web root a request names, which
// of its copies (brotli, gzip, as it is) goes to a browser that says what it takes, and how long
// the browser may keep it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::host {

// The file under the web root that a request's path names ("/" is index.html); nullopt for a
// path that can name no file of the page: a directory, a part that is empty, "." or "..", a name
// starting with a dot, a byte other than letters, digits and "-._/", or the ranking page's frame
// (which only /scores shows).
std::optional<std::string> pageFile(std::string_view path);

// The frame of the ranking page, and where in it the ranking goes.
inline constexpr char kScoresFrame[] = "scores.html";
inline constexpr char kRankingMark[] = "<!-- ranking -->";

// The content type of a file of the page, by its extension; nullopt for any other file.
std::optional<std::string_view> contentType(std::string_view file);

// A copy of a file to send: its name under the root and its content coding ("" as it is).
struct FileCopy {
    std::string file;
    std::string_view coding;
    bool operator==(const FileCopy&) const = default;
};

// The copies that may answer a request for file, best first: file.br and file.gz when the
// request's Accept-Encoding takes them, then the file itself. The build makes the copies.
std::vector<FileCopy> copiesFor(std::string_view file, std::string_view acceptEncoding);

// Whether an Accept-Encoding header takes a coding: named with a q above 0, or covered by "*".
bool accepts(std::string_view acceptEncoding, std::string_view coding);

// A file named after a hash of its content (name.0123456789ab.ext), which never changes.
bool contentNamed(std::string_view file);

// What the browser may do with its copy: keep a content-named file for a year without asking
// again; anything else (the page itself) it asks for again each time, with its entity tag.
std::string_view cacheControl(std::string_view file);

// The entity tag of a copy, from its size, its change time and its coding.
std::string entityTag(uint64_t size, int64_t changedNs, std::string_view coding);

// Whether an If-None-Match header names the tag (a weak tag matches too), or is "*".
bool tagMatches(std::string_view ifNoneMatch, std::string_view tag);

}  // namespace vex::host
