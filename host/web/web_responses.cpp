// The web server's answers to HTTP requests: the page's files and the ranking page.
#include "host/web/web_responses.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "host/web/page_files.h"
#include "host/web/scores_page.h"

namespace vex::host {
namespace {

// A ranking file or a page frame larger than this is not the game's, nor the page's.
constexpr std::size_t kReadLimit = 64 * 1024;

// Reads at most kReadLimit bytes and drops the rest of a longer file. A file that cannot be opened
// gives nullopt, an empty one an empty string.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(kReadLimit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Ends an answer that has been written in full. The library returns nonzero when the connection
// cannot take another request, which becomes the callback's -1 to close it.
int completed(lws* wsi) {
    return lws_http_transaction_completed(wsi) ? -1 : 0;
}

int sendStatus(lws* wsi, http_status status) {
    if (lws_return_http_status(wsi, status, nullptr)) return -1;
    return completed(wsi);
}

// Appends one header at *p and moves *p past it; false when it does not fit before end. The name
// carries its own colon, as the library expects.
bool addHeader(lws* wsi, const char* name, std::string_view value, unsigned char** p,
               unsigned char* end) {
    return lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(name),
                                       reinterpret_cast<const unsigned char*>(value.data()),
                                       static_cast<int>(value.size()), p, end) == 0;
}

// The headers that go with a copy of a file, and with the answer that the browser's copy of it
// is still good.
bool addFileHeaders(lws* wsi, const std::string& file, const std::string& tag, unsigned char** p,
                    unsigned char* end) {
    return addHeader(wsi, "etag:", tag, p, end) &&
           addHeader(wsi, "cache-control:", cacheControl(file), p, end) &&
           addHeader(wsi, "vary:", "Accept-Encoding", p, end);
}

}  // namespace

std::string requestHeader(lws* wsi, lws_token_indexes token) {
    int length = lws_hdr_total_length(wsi, token);
    if (length <= 0) return "";
    // One byte more than the value, for the terminating NUL that lws_hdr_copy writes; the resize
    // below takes it off again.
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    if (lws_hdr_copy(wsi, value.data(), length + 1, token) < 0) return "";
    value.resize(static_cast<std::size_t>(length));
    return value;
}

namespace {

// The file a path names, in the copy the browser takes, or 304 for the browser's own copy.
int sendPageFile(lws* wsi, const std::string& root, std::string_view path, bool& sendingFile) {
    std::optional<std::string> file = pageFile(path);
    if (!file) return sendStatus(wsi, HTTP_STATUS_NOT_FOUND);
    std::optional<FileCopy> chosen;
    struct stat st {};
    // The first copy in the order of copiesFor() that is a regular file wins. The loop stops
    // there, so st keeps that copy's size and time for the tag below.
    for (const FileCopy& copy :
         copiesFor(*file, requestHeader(wsi, WSI_TOKEN_HTTP_ACCEPT_ENCODING))) {
        if (::stat((root + "/" + copy.file).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            chosen = copy;
            break;
        }
    }
    if (!chosen) return sendStatus(wsi, HTTP_STATUS_NOT_FOUND);
    // The type follows the file asked for, not the chosen copy: a compressed copy is still sent as
    // the type it unpacks to, with its coding in a header of its own.
    std::optional<std::string_view> type = contentType(*file);
    if (!type) return sendStatus(wsi, HTTP_STATUS_UNSUPPORTED_MEDIA_TYPE);

    // The time goes in as whole nanoseconds, so that two writes within one second can be told
    // apart: 5 s and 250 ns make 5000000250.
    const std::string tag = entityTag(
        static_cast<uint64_t>(st.st_size),
        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, chosen->coding);
    unsigned char buffer[LWS_PRE + 1024];
    // The library may write its framing into the LWS_PRE bytes before start. start stays put while
    // p moves on with the headers added, so p - start is their length.
    unsigned char *start = buffer + LWS_PRE, *p = start, *end = buffer + sizeof buffer - 1;
    if (tagMatches(requestHeader(wsi, WSI_TOKEN_HTTP_IF_NONE_MATCH), tag)) {
        // A 304 has no body, so the answer is complete once its headers are written.
        if (lws_add_http_header_status(wsi, HTTP_STATUS_NOT_MODIFIED, &p, end) ||
            !addFileHeaders(wsi, *file, tag, &p, end) ||
            lws_finalize_write_http_header(wsi, start, &p, end))
            return -1;
        return completed(wsi);
    }
    // The library sends the status, the type, the length and the host's own headers; these
    // go after them.
    if (!chosen->coding.empty() && !addHeader(wsi, "content-encoding:", chosen->coding, &p, end))
        return -1;
    if (!addFileHeaders(wsi, *file, tag, &p, end)) return -1;
    // The headers are passed unfinished, since the library puts its own before them and ends the
    // block itself.
    int sent =
        lws_serve_http_file(wsi, (root + "/" + chosen->file).c_str(), std::string(*type).c_str(),
                            reinterpret_cast<const char*>(start), static_cast<int>(p - start));
    // Below zero the sending failed; above zero the file has gone already and the transaction is
    // ended here. At zero the rest follows in later callbacks, and ending the transaction now
    // would cut it short.
    if (sent < 0 || (sent > 0 && lws_http_transaction_completed(wsi))) return -1;
    sendingFile = sent == 0;
    return 0;
}

// The ranking in the page's frame.
int sendScoresPage(lws* wsi, const std::string& root, const std::string& scoresFile) {
    std::optional<std::string> frame = readFile(root + "/" + kScoresFrame);
    if (!frame) return sendStatus(wsi, HTTP_STATUS_NOT_FOUND);
    // A missing frame is a 404, but a missing ranking file is not: scoresPage() is handed nullopt
    // and still makes a page.
    std::string page = scoresPage(*frame, readFile(scoresFile));
    unsigned char buffer[LWS_PRE + 1024];
    unsigned char *start = buffer + LWS_PRE, *p = start, *end = buffer + sizeof buffer - 1;
    if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, "text/html; charset=utf-8", page.size(),
                                    &p, end) ||
        !addHeader(wsi, "cache-control:", "no-cache", &p, end) ||
        lws_finalize_write_http_header(wsi, start, &p, end))
        return -1;
    // The body is copied behind LWS_PRE spare bytes, because lws_write needs that room before the
    // data it is given.
    std::vector<unsigned char> body(LWS_PRE + page.size());
    std::memcpy(body.data() + LWS_PRE, page.data(), page.size());
    if (lws_write(wsi, body.data() + LWS_PRE, page.size(), LWS_WRITE_HTTP_FINAL) < 0) return -1;
    return completed(wsi);
}

}  // namespace

int answerHttp(lws* wsi, const std::string& root, const std::string& scoresFile,
               std::string_view path, bool& sendingFile) {
    // Cleared first, so that errors, 304s and the ranking page all leave it false; sendPageFile()
    // alone sets it, once a file has been started.
    sendingFile = false;
    // The library fills this token for a GET, so its absence means another method.
    if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0)
        return sendStatus(wsi, HTTP_STATUS_NOT_FOUND);
    if (path == "/scores") return sendScoresPage(wsi, root, scoresFile);
    return sendPageFile(wsi, root, path, sendingFile);
}

}  // namespace vex::host
