// The web server's answers to HTTP requests, through libwebsockets: the page's files as the
// rules of page_files.h choose them, and the ranking page.
#pragma once

#include <libwebsockets.h>

#include <string>
#include <string_view>

namespace vex::host {

// A request header's value; empty when the request has none.
std::string requestHeader(lws* wsi, lws_token_indexes token);

// Answers a request for path: a GET of /scores with the ranking in the frame of the root's
// scores.html, never kept by a browser; a GET of anything else with the page's file it names,
// in the copy the browser takes, with its type, tag and cache rules, or 304 when the browser's
// copy is still good; 404 for what is no file of the page (and for any other method), 415 for
// a file of a type the page has none of. Returns what the library's HTTP callback is to return;
// sendingFile says whether a file is still on its way (the library tells its end).
int answerHttp(lws* wsi, const std::string& root, const std::string& scoresFile,
               std::string_view path, bool& sendingFile);

}  // namespace vex::host
