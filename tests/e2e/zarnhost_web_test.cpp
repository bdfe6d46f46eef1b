// zarnhost's web page end to end: a real headless Chromium plays a game on it over HTTP and over
// HTTPS, on a phone's screen with touch alone, and with a screen reader's view of the page; the
// host serves the page's own files (compressed as the browser takes them, kept by it as long as
// they cannot change) and the ranking, and nothing else; a web caller keeps the same rules as a
// telnet caller.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"
#include "tests/support/web_client.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The page as installed, found relative to the directory of the binaries. A host started without
// --web-root is compared with the files here.
const std::string kPage = std::string(VEX_BIN_DIR) + "/../share/vexmoor/web";

// Binary mode keeps the bytes as they are, which matters for compressed copies. A file that cannot
// be opened gives an empty string rather than an error.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The screenshots a browser script kept under prefix, each removed first.
std::vector<std::string> shotsOf(const std::string& prefix) {
    // An empty file is not counted, so a screenshot that was begun but not written shows up as a
    // wrong count in the caller's check.
    std::vector<std::string> shots;
    std::filesystem::path dir = std::filesystem::path(prefix).parent_path();
    // The dash closes the prefix: without it the shots of desktop-http would take in those of
    // desktop-https as well, since one name begins with the other.
    std::string name = std::filesystem::path(prefix).filename().string() + "-";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(name, 0) == 0 &&
            std::filesystem::file_size(entry.path()) > 0)
            shots.push_back(entry.path().filename().string());
    // A directory is listed in no particular order; sorting keeps the names printed by a failed
    // check readable and the same from run to run.
    std::sort(shots.begin(), shots.end());
    return shots;
}

// Has to run before the browser script starts: shots left by an earlier run would otherwise be
// counted by shotsOf as if this run had made them. It matches names as shotsOf does, but takes
// empty files too.
void removeShots(const std::string& prefix) {
    std::filesystem::path dir = std::filesystem::path(prefix).parent_path();
    std::string name = std::filesystem::path(prefix).filename().string() + "-";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(name, 0) == 0)
            std::filesystem::remove(entry.path());
}

// Runs the same script twice, each time against a new host and a new game, so the second round
// again finds no account for Ann Smith. What the browser reports is then held against the host's
// log and the game's own player file.
TEST(ZarnhostWeb, ABrowserPlaysAGameOverHttpAndHttps) {
    TempDir keys;
    ASSERT_TRUE(makeCertificate(keys));
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        std::vector<std::string> options = {"--web", "0"};
        if (tls)
            options.insert(options.end(), {"--web-cert", keys.file("cert.pem"), "--web-key",
                                           keys.file("key.pem")});
        // Port 0 lets the host listen on a free port of its own; webPort finds out which, and a
        // result of 0 means there is none to test against.
        HostRun run(kZarn, options);
        int port = webPort(run);
        ASSERT_NE(port, 0) << run.host->log();
        const std::string url =
            std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + "/";
        ASSERT_TRUE(run.logged("web page on " + url)) << run.host->log();
        const std::string shots =
            std::string(VEX_ARTIFACT_DIR) + "/desktop-" + (tls ? "https" : "http");
        removeShots(shots);

        LoggedProcess browser(VEX_NODE, {"play_in_browser.mjs", url, shots}, VEX_BROWSER_DIR);
        // Both the exit code and the verdict on a line of its own are required, so a script that
        // ends early with code 0 does not pass.
        EXPECT_EQ(browser.wait(240s), 0) << browser.log() << run.host->log();
        EXPECT_NE(browser.log().find("\npassed\n"), std::string::npos) << browser.log();
        EXPECT_EQ(shotsOf(shots).size(), 6u) << testing::PrintToString(shotsOf(shots));

        // The host saw a web caller, logged as a telnet caller is, and the game a new player
        // who moved once; leaving the page and opening the ranking beside it did not hang up.
        EXPECT_TRUE(run.logged("connected (web)")) << run.host->log();
        EXPECT_TRUE(run.logged("new account Ann Smith"));
        EXPECT_TRUE(run.logged("caller Ann Smith, colour"));
        EXPECT_TRUE(run.logged("closed: the game ended, game exit code 0")) << run.host->log();
        EXPECT_EQ(run.count("the caller hung up, game exit code"), 0u) << run.host->log();
        EXPECT_TRUE(run.noDoorLeft());
        // The sector is taken from what the script saw on the page and compared below with the one
        // saved in the player's record, which ties the screen to the game's data.
        int sector = numberAfter(browser.log(), "moved to sector ", 0);
        // Read after the check that no door is left, because the record is of use here once the
        // game has ended and saved it.
        std::vector<PlayerRecord> players = loadPlayers(run.game);
        auto ann = std::find_if(players.begin(), players.end(), [](const PlayerRecord& p) {
            return p.realName.text() == "Ann Smith";
        });
        // Fatal on failure, since the lines below dereference ann. The record is found by the
        // account's real name; the alias is a separate field, and the two must not be mixed up.
        ASSERT_NE(ann, players.end());
        EXPECT_EQ(ann->alias.text(), "Zed");
        EXPECT_EQ(ann->sector, sector);

        if (tls) {
            // Plain HTTP on the same port only redirects.
            std::string plain = httpExchange(
                port, "GET /scores HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n\r\n");
            EXPECT_EQ(plain.rfind("HTTP/1.1 301 ", 0), 0u) << plain;
            // The location is the page's root although /scores was asked for: url ends in a slash
            // and the line break right after it rules out a longer path.
            EXPECT_NE(plain.find("\r\nlocation: " + url + "\r\n"), std::string::npos) << plain;
            EXPECT_EQ(plain.find("ranking"), std::string::npos) << plain;
            // A TLS record that is no handshake: a TLS alert (record type 21), and the end.
            std::string record = std::string("\x16\x03\x01\x02\x00", 5) + std::string(512, '\x7f');
            // The last two bytes of the record's header give its length, 0x0200 or 512, which is
            // just the filler that follows. The host therefore has a whole record in hand and must
            // answer it instead of waiting for more.
            std::string alert = httpExchange(port, record);
            EXPECT_EQ(alert.substr(0, 1), "\x15") << visible(alert);
            EXPECT_TRUE(running(run.host->pid()));
        }
    }
}

// Both phones play on one host and in one game, one after the other, so the second round also
// shows that the first left the door free.
TEST(ZarnhostWeb, OnAPhoneThePageFitsAndAGameIsPlayedWithTouchAlone) {
    HostRun run(kZarn, {"--web", "0"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    struct Phone {
        std::string size, first;
    };
    // The first names differ because the accounts outlast a round: a second Ann Smith would be
    // known already, and the check for a new account further down would not be testing this round.
    for (const Phone& phone : {Phone{"360x740", "Ann"}, Phone{"412x915", "Bob"}}) {
        SCOPED_TRACE(phone.size);
        const std::string shots = std::string(VEX_ARTIFACT_DIR) + "/phone-" + phone.size;
        removeShots(shots);
        LoggedProcess browser(
            VEX_NODE,
            {"play_on_phone.mjs", url, phone.size, shots, phone.first, "Smith", "correct horse"},
            VEX_BROWSER_DIR);
        EXPECT_EQ(browser.wait(240s), 0) << browser.log() << run.host->log();
        EXPECT_NE(browser.log().find("\npassed\n"), std::string::npos) << browser.log();
        EXPECT_EQ(shotsOf(shots).size(), 6u) << testing::PrintToString(shotsOf(shots));
        EXPECT_TRUE(run.logged("new account " + phone.first + " Smith")) << run.host->log();
    }
    // Counted over both rounds, one normal end for each phone. A game that ended by a hang-up is
    // logged in other words and would leave this at one.
    EXPECT_EQ(run.count("closed: the game ended, game exit code 0"), 2u) << run.host->log();
    EXPECT_TRUE(run.noDoorLeft());
}

// The judgement of what a screen reader gets is made in the script; the test checks its verdict,
// its three screenshots and that the game was played to a normal end.
TEST(ZarnhostWeb, AScreenReaderIsGivenTheSectorViewAsText) {
    HostRun run(kZarn, {"--web", "0"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string shots = std::string(VEX_ARTIFACT_DIR) + "/screen-reader";
    removeShots(shots);
    LoggedProcess browser(VEX_NODE,
                          {"screen_reader.mjs", url, shots, "Cy", "Young", "correct horse"},
                          VEX_BROWSER_DIR);
    EXPECT_EQ(browser.wait(240s), 0) << browser.log() << run.host->log();
    EXPECT_NE(browser.log().find("\npassed\n"), std::string::npos) << browser.log();
    EXPECT_EQ(shotsOf(shots).size(), 3u) << testing::PrintToString(shotsOf(shots));
    EXPECT_TRUE(run.logged("closed: the game ended, game exit code 0")) << run.host->log();
}

// Each case adds one bad setting to options that work otherwise, and expects exit code 1, the
// reason in the log and no sign of listening. The last check needs a second host that already
// holds the port.
TEST(ZarnhostWeb, AHostThatCannotServeThePageDoesNotStart) {
    TempDir empty, keys, pageOnly;
    // A readable file with the wrong contents: it passes the check that the file can be read and
    // fails later, when the web server loads it as a certificate. The cases below rely on that
    // difference.
    keys.write("cert.pem", "not a certificate\n");
    pageOnly.write("index.html", "<!DOCTYPE html>");
    // Stays alive to the end of the test, as its port must still be taken when the last host is
    // told to use it.
    HostRun busy(kReportDoor, {"--web", "0"});
    const std::string busyPort = std::to_string(webPort(busy));
    struct Case {
        std::vector<std::string> options;
        std::string logged;
    };
    // The cases for the root go one step further each time: no such directory, a directory without
    // index.html, then one that has it but lacks scores.html. A host that checked less would start
    // and fail at the first visitor.
    const Case cases[] = {
        {{"--web-root", "/nonexistent"},
         "cannot serve the web page from /nonexistent: No such file or directory"},
        {{"--web-root", empty.path()},
         "cannot serve the web page from " + empty.path() + ": no index.html in it"},
        {{"--web-root", pageOnly.path()},
         "cannot serve the web page from " + pageOnly.path() + ": no scores.html in it"},
        {{"--web-cert", keys.file("cert.pem"), "--web-key", keys.file("cert.pem")},
         "the web server cannot start: problem getting cert '" + keys.file("cert.pem") + "'"},
        // A file that is not there is named with the reason in one plain line.
        {{"--web-cert", keys.file("none.pem"), "--web-key", keys.file("none.pem")},
         "cannot read the web page's certificate " + keys.file("none.pem") +
             ": No such file or directory\n"},
        {{"--web-cert", keys.file("cert.pem"), "--web-key", keys.path()},
         "cannot read the web page's key " + keys.path() + ": not a file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        std::vector<std::string> options = {"--web", "0"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        HostRun run(kReportDoor, options);
        EXPECT_EQ(run.host->wait(), 1);
        EXPECT_NE(run.host->log().find(c.logged), std::string::npos) << run.host->log();
        // The host must give up before it announces any listening, not start in part and then
        // stop.
        EXPECT_EQ(run.host->log().find("listening on"), std::string::npos);
    }
    HostRun taken(kReportDoor, {"--web", busyPort});
    EXPECT_EQ(taken.host->wait(), 1);
    EXPECT_NE(taken.host->log().find("cannot listen on 127.0.0.1 port " + busyPort),
              std::string::npos)
        << taken.host->log();
}

// The status line and, for a 200, the content type of a response.
std::string statusOf(const std::string& response) {
    // Gives one string to compare, such as "HTTP/1.1 200 OK, text/css". Other statuses come back
    // as the bare status line, so the expected values need not name the type of an error page.
    std::string status = response.substr(0, response.find("\r\n"));
    std::size_t type = response.find("\r\ncontent-type: ");
    // The 16 is the length of the searched text, its line break included. The end is looked for
    // from type + 2, past that first line break, or the search would find the header's own start
    // and not its end.
    if (status.find(" 200 ") != std::string::npos && type != std::string::npos)
        status += ", " + response.substr(type + 16, response.find("\r\n", type + 2) - type - 16);
    return status;
}

// Everything after the first blank line, taken as it came: a body sent in chunks would still hold
// its chunk sizes. A response without a blank line gives an empty body.
std::string bodyOf(const std::string& response) {
    std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? "" : response.substr(end + 4);
}

// A response's header (its name in lower case, as the host sends it); "-" when it has none.
std::string headerOf(const std::string& response, const std::string& name) {
    // The line break in front ties the name to the start of a line, so that asking for "tag" does
    // not find "etag".
    std::size_t at = response.find("\r\n" + name + ": ");
    // A match beyond the blank line belongs to the body and is no header. The dash tells a missing
    // header from one with an empty value.
    if (at == std::string::npos || at > response.find("\r\n\r\n")) return "-";
    // Four characters besides the name are skipped: the line break before it and the colon and
    // space after it. For etag that makes 8.
    at += name.size() + 4;
    return response.substr(at, response.find("\r\n", at) - at);
}

TEST(ZarnhostWeb, ThePageItsOwnFilesAndTheRankingAreServedAndNothingElse) {
    TempDir root, game;
    root.write("index.html", "<!DOCTYPE html><title>Vexmoor</title>");
    root.write("scores.html", "<main>\n<!-- ranking -->\n<p><a href=\"/\">Play</a></p>\n</main>\n");
    root.write("page.js", "export {};\n");
    root.write("notes.bak", "not for callers");
    ASSERT_EQ(mkdir(root.file("folder").c_str(), 0755), 0);
    root.write("folder/inside.css", "p {}\n");
    // A game directory of the test's own, passed to HostRun below, so that the ranking file can be
    // written by hand before the host starts.
    Universe::basic().save(game);
    // The ranking as the game writes it, with aliases a page must not take for markup.
    game.write("SCORES.DAT",
               "\r\nVexmoor player ranking\r\n\r\nExperience   Player\r\n==========   ======"
               "\r\n 1050        <b>Ann</b> & \"Co\"\r\n   12        O'Neil\x80\r\n");
    HostRun run(kReportDoor, {"--web", "0", "--web-root", root.path()}, &game);
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();

    // Starts with a line break because it ends the request line, and closes with the blank line. A
    // case can thus carry a header of its own after the request line, as the POST does with its
    // Content-Length.
    const std::string host =
        "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    struct Case {
        std::string request;
        std::string status;
    };
    // The paths that climb out of the root come plain, with the dots encoded (%2e) and with the
    // slashes encoded (%2f), since a check made before decoding would miss the last two. A file
    // that exists but has no known type gets 415, unlike a missing one.
    const Case cases[] = {
        {"GET / HTTP/1.1", "HTTP/1.1 200 OK, text/html; charset=utf-8"},
        {"GET /page.js HTTP/1.1", "HTTP/1.1 200 OK, text/javascript"},
        {"GET /folder/inside.css HTTP/1.1", "HTTP/1.1 200 OK, text/css"},
        {"GET /scores HTTP/1.1", "HTTP/1.1 200 OK, text/html; charset=utf-8"},
        // No directory listing, no file of an unknown type, nothing outside the root, and the
        // ranking's frame only as the ranking.
        {"GET /folder/ HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"GET /folder HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"GET /notes.bak HTTP/1.1", "HTTP/1.1 415 Unsupported Media Type"},
        {"GET /missing.html HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"GET /scores.html HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"GET /../../../../etc/passwd HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"GET /%2e%2e/%2e%2e/%2e%2e/etc/passwd HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"GET /folder/..%2f..%2f..%2fetc/passwd HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"POST /scores HTTP/1.1\r\nContent-Length: 0", "HTTP/1.1 404 Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        std::string response = httpExchange(port, c.request + host);
        EXPECT_EQ(statusOf(response), c.status) << response;
        // No other site may frame the page, nor load anything into it.
        EXPECT_NE(response.find("\r\nx-frame-options: DENY\r\n"), std::string::npos);
        // The semicolon right after 'self' shows that no other source is listed by default. These
        // headers are checked on the refusals as well as on the pages, as the loop makes no
        // difference between them.
        EXPECT_NE(response.find("\r\ncontent-security-policy: default-src 'self'; "),
                  std::string::npos);
        EXPECT_NE(response.find("frame-ancestors 'none'"), std::string::npos);
        EXPECT_NE(response.find("\r\nx-content-type-options: nosniff\r\n"), std::string::npos);
        // The usual first entry of /etc/passwd begins this way, so a leak is caught whatever the
        // status line says.
        EXPECT_EQ(response.find("root:"), std::string::npos);
    }
    EXPECT_EQ(bodyOf(httpExchange(port, "GET / HTTP/1.1" + host)), root.read("index.html"));
    std::string scores = httpExchange(port, "GET /scores HTTP/1.1" + host);
    // The table takes the place of the ranking comment in scores.html, and the title and the rule
    // of equals signs are dropped. Markup characters in an alias become entities, and the lone
    // byte 0x80, which is not valid UTF-8, becomes the replacement character (ef bf bd).
    EXPECT_EQ(bodyOf(scores),
              "<main>\n<table>\n<tr><th>Experience</th><th>Player</th></tr>\n"
              "<tr><td>1050</td><td>&lt;b&gt;Ann&lt;/b&gt; &amp; &quot;Co&quot;</td></tr>\n"
              "<tr><td>12</td><td>O&#39;Neil\xef\xbf\xbd</td></tr>\n</table>\n"
              "<p><a href=\"/\">Play</a></p>\n</main>\n");
    // The ranking changes as the game is played, so a browser has to ask the host again before it
    // shows a stored one.
    EXPECT_EQ(headerOf(scores, "cache-control"), "no-cache");
    // HTTP/2 over an upgrade is not offered.
    std::string h2c =
        httpExchange(port,
                     "GET / HTTP/1.1\r\nConnection: Upgrade, HTTP2-Settings\r\nUpgrade: h2c\r\n"
                     "HTTP2-Settings: AAMAAABkAARAAAAAAAIAAAAA" +
                         host);
    EXPECT_EQ(h2c.find("101 Switching Protocols"), std::string::npos) << h2c;
    EXPECT_TRUE(running(run.host->pid()));
}

TEST(ZarnhostWeb, AFileGoesInTheCopyTheBrowserTakesAndIsKeptAsLongAsItCannotChange) {
    TempDir root;
    root.write("index.html", "<!DOCTYPE html><title>Vexmoor</title>");
    root.write("scores.html", "<!-- ranking -->");
    root.write("page.js", "export {};\n");
    // The copies hold plain words instead of compressed data, so the body of a response tells
    // which file was sent. The host passes them on unchecked.
    root.write("page.js.br", "the brotli copy");
    root.write("page.js.gz", "the gzip copy");
    // The twelve hex digits in the name stand for contents that will not change under that name.
    // It is the one file here that is expected to be kept for long, and it has no compressed
    // copies.
    root.write("page.0123456789ab.js", "export const named = 1;\n");
    HostRun run(kReportDoor, {"--web", "0", "--web-root", root.path()});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    const std::string host =
        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
    // Here host ends after its last header without the blank line; headers brings its own line
    // breaks, and the final one closes the request. Leaving a line break off a header would run it
    // into the end of the request.
    auto get = [&](const std::string& path, const std::string& headers) {
        return httpExchange(port, "GET " + path + host + headers + "\r\n");
    };

    // The age is one year in seconds, 365 * 24 * 3600 = 31536000; immutable tells the browser not
    // to ask again even on a reload.
    const std::string kept = "public, max-age=31536000, immutable";
    struct Case {
        std::string path, acceptEncoding, body, coding, cacheControl;
    };
    // Brotli wins over gzip whatever their order in the header, and a star accepts it too. In
    // "br;q=0, GZIP" the zero weight refuses brotli, and the coding's name counts in any case, so
    // the gzip copy goes out. No header, or identity alone, gets the file itself.
    const Case cases[] = {
        {"/page.js", "gzip, deflate, br, zstd", "the brotli copy", "br", "no-cache"},
        {"/page.js", "gzip, deflate", "the gzip copy", "gzip", "no-cache"},
        {"/page.js", "br;q=0, GZIP", "the gzip copy", "gzip", "no-cache"},
        {"/page.js", "*", "the brotli copy", "br", "no-cache"},
        {"/page.js", "", "export {};\n", "-", "no-cache"},
        {"/page.js", "identity", "export {};\n", "-", "no-cache"},
        // A copy that the build did not make: the file as it is.
        {"/page.0123456789ab.js", "gzip, br", "export const named = 1;\n", "-", kept},
        {"/", "gzip, br", "<!DOCTYPE html><title>Vexmoor</title>", "-", "no-cache"},
    };
    std::vector<std::string> tags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " for " + c.acceptEncoding);
        // An empty entry sends no Accept-Encoding header at all, which is not the same request as
        // one with an empty value.
        std::string response =
            get(c.path,
                c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n");
        EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
        EXPECT_EQ(bodyOf(response), c.body);
        EXPECT_EQ(headerOf(response, "content-encoding"), c.coding);
        EXPECT_EQ(headerOf(response, "cache-control"), c.cacheControl);
        // Expected on the uncompressed answers too: a shared cache that stored one of them without
        // it could give it to a browser that asked for something else, or the other way round.
        EXPECT_EQ(headerOf(response, "vary"), "Accept-Encoding");
        // Stored once per case, so an index into tags is an index into cases. A case put in before
        // the sixth shifts the numbers used below.
        tags.push_back(headerOf(response, "etag"));
    }
    // Each copy has a tag of its own, so that a cache never takes one for another.
    EXPECT_NE(tags[0], tags[1]);
    // Tags 0, 1 and 4 belong to the brotli copy, the gzip copy and the file itself; 4 and 5 are
    // the same file asked for in two ways and must agree.
    EXPECT_NE(tags[1], tags[4]);
    EXPECT_EQ(tags[4], tags[5]);

    // The page asked for again with its tag: unchanged, without its bytes.
    const std::string tag = headerOf(get("/", ""), "etag");
    // Without a tag the request below would send the dash from headerOf, and its failure would say
    // little about the cause.
    ASSERT_NE(tag, "-");
    std::string again = get("/", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(again.rfind("HTTP/1.1 304 Not Modified\r\n", 0), 0u) << again;
    EXPECT_EQ(bodyOf(again), "");
    EXPECT_EQ(headerOf(again, "etag"), tag);
    EXPECT_EQ(headerOf(again, "cache-control"), "no-cache");
    // Changed, it comes whole again.
    root.write("index.html", "<!DOCTYPE html><title>Vexmoor, changed</title>");
    // The host has not been restarted, so it must notice the new file by itself; the old tag no
    // longer matches and the request is answered in full.
    std::string changed = get("/", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(changed.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << changed;
    EXPECT_EQ(bodyOf(changed), root.read("index.html"));
    EXPECT_NE(headerOf(changed, "etag"), tag);
}

// The files of the installed page that text names in quotes ("name", 'name', './name').
std::vector<std::string> namedIn(const std::string& text) {
    std::vector<std::string> names;
    // Each round takes one quoted stretch: the next quote of either kind, then the next of the
    // same kind. For "./page.js" it yields page.js once the leading ./ is removed. A quote that is
    // not closed ends the scan.
    for (std::size_t at = 0; (at = text.find_first_of("\"'", at)) != std::string::npos;) {
        std::size_t end = text.find(text[at], at + 1);
        if (end == std::string::npos) break;
        std::string name = text.substr(at + 1, end - at - 1);
        if (name.rfind("./", 0) == 0) name.erase(0, 2);
        // With an error code to fill, the file check reports a failure as false instead of
        // throwing, as most quoted text names no file.
        std::error_code error;
        if (!name.empty() && name.size() < 64 &&
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-_") ==
                std::string::npos &&
            std::filesystem::is_regular_file(kPage + "/" + name, error))
            names.push_back(name);
        // Goes past the closing quote, which would otherwise be taken as the opening of the next
        // stretch. Repeated names are kept; the caller drops them.
        at = end + 1;
    }
    return names;
}

TEST(ZarnhostWeb, TheInstalledPageIsServedCompressedAndWhatItNamesIsKeptForGood) {
    HostRun run(kReportDoor, {"--web", "0"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    const std::string host = " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nAccept-Encoding: gzip, deflate, br\r\nConnection: close\r\n\r\n";
    // The pages, what they name, and what those name in turn.
    std::vector<std::string> files = {"index.html", "scores.html"};
    // The list grows while it is walked, so the loop goes by index: push_back would invalidate an
    // iterator. A name is added once, which makes the walk end even when two files name each
    // other.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (const std::string& name : namedIn(fileBytes(kPage + "/" + files[i])))
            if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
    // The two pages and the five files reached from them. A file added to the page changes this
    // number, and one that is no longer found by its quoted name does so too.
    EXPECT_EQ(files.size(), 7u) << testing::PrintToString(files);
    for (const std::string& file : files) {
        // The host does not serve this file under its own name, and at /scores the table is put
        // into it, so its bytes on disk are not what a browser gets.
        if (file == "scores.html") continue;
        SCOPED_TRACE(file);
        std::string response =
            httpExchange(port, "GET /" + (file == "index.html" ? "" : file) + host);
        EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
        EXPECT_EQ(headerOf(response, "content-encoding"), "br");
        // Compared with the .br file beside the original: the host sends the installed copy and
        // does not compress anew.
        EXPECT_EQ(bodyOf(response), fileBytes(kPage + "/" + file + ".br"));
        // The first page names the others, so it must be asked for again; if it were kept as long
        // as they are, a browser would go on using the old names after a new page is installed.
        EXPECT_EQ(headerOf(response, "cache-control"),
                  file == "index.html" ? "no-cache" : "public, max-age=31536000, immutable");
    }
}

// One caller plays at a time, whichever way they come in. The telnet caller must be seen in the
// game before the web caller logs in, or the order in line would be left to chance.
TEST(ZarnhostWeb, AWebCallerWaitsInLineBehindATelnetCaller) {
    HostRun run(kReportDoor, {"--web", "0"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    Client telnet(run.port);
    ASSERT_TRUE(logIn(telnet));
    ASSERT_TRUE(telnet.readUntil("end of report"));

    WebClient web(port);
    ASSERT_TRUE(web.open()) << web.head();
    EXPECT_NE(web.head().find("\r\nSec-WebSocket-Protocol: vexmoor\r\n"), std::string::npos);
    ASSERT_TRUE(logIn(web, "Bob", "Jones"));
    ASSERT_TRUE(web.readUntil("press Q to leave the line.\r\n")) << visible(web.received());
    // The whole screen is compared, which also shows what is left out: the names are echoed, while
    // nothing appears after the two password prompts.
    EXPECT_EQ(web.received(),
              "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\n"
              "What is your first name? Bob\r\nWhat is your last name? Jones\r\n"
              "There is no account for Bob Jones yet. To make one, choose a password of\r\n"
              "at least 8 characters; to give another name, press Enter.\r\n"
              "New password: \r\nType it again: \r\nYour account has been made.\r\n"
              "To change your password, press P.\r\nDo you want colour (Y/N)? N\r\n"
              "\r\nAnother caller is playing right now. You are next. The game starts when it "
              "is\r\nyour turn; press Q to leave the line.\r\n");
    EXPECT_TRUE(run.logged("waiting in line, place 1"));

    // The telnet caller leaves; the web caller's game starts, with the account's name.
    telnet.send("Q");
    // Marks the end of the screen so far, so that the searches below look at the game's output and
    // not at the login or the waiting line.
    std::size_t seen = web.received().size();
    ASSERT_TRUE(web.readUntil("end of report", 20s, seen)) << visible(web.received());
    EXPECT_EQ(dropFileIn(web.received(), seen), dropFileOf("Bob", "Jones"))
        << visible(web.received());
    web.send("Q");
    EXPECT_TRUE(web.readToEnd());
    // 1000 is the WebSocket code for a normal close, which the page can tell from a dropped
    // connection.
    EXPECT_EQ(web.closeCode(), 1000);
    EXPECT_TRUE(run.logged("closed: the game ended, game exit code 0"));
    EXPECT_TRUE(run.noDoorLeft());
}

TEST(ZarnhostWeb, BehindAProxyEachCallerIsKnownByTheAddressTheProxyForwards) {
    HostRun run(kReportDoor, {"--web", "0", "--web-proxy", "127.0.0.1"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    auto through = [&](const std::string& address, const std::string& from = "") {
        return std::make_unique<WebClient>(
            port, from,
            upgradeRequest(port, ownOrigin(port), "vexmoor",
                           "X-Forwarded-For: 10.9.9.9, " + address + "\r\n"));
    };
    // Ten callers through the proxy, each from an address of its own, are all served (the limits
    // per address do not count the proxy's), and five from one address are limited as telnet
    // callers from one address are.
    std::vector<std::unique_ptr<WebClient>> callers;
    // The clients are kept in callers so that their connections stay open and count together; if
    // they were let go, no limit would be reached.
    for (int i = 1; i <= 10; ++i) {
        callers.push_back(through("203.0.113." + std::to_string(i)));
        EXPECT_TRUE(callers.back()->readUntil(kFirstPrompt)) << callers.back()->head();
    }
    for (int i = 0; i < 5; ++i) callers.push_back(through("198.51.100.7"));
    // Indexes 0 to 9 are the ten single callers and 10 to 14 the five that share an address. Four
    // of these are served and the fifth, at 14, is turned away, with the reason on its screen and
    // not as an HTTP error.
    for (int i = 10; i < 14; ++i) EXPECT_TRUE(callers[i]->readUntil(kFirstPrompt));
    EXPECT_TRUE(callers[14]->readToEnd());
    EXPECT_EQ(callers[14]->received(),
              "\r\nVexmoor: too many connections from your address. Please try again later.\r\n");
    EXPECT_TRUE(run.logged(" 203.0.113.10 via 127.0.0.1:"));
    EXPECT_TRUE(run.logged(" 198.51.100.7 via 127.0.0.1:"));
    EXPECT_TRUE(run.logged("refused: too many connections from this address"));
    // Anyone else's X-Forwarded-For is not believed.
    auto other = through("192.0.2.1", "127.0.0.2");
    EXPECT_TRUE(other->readUntil(kFirstPrompt));
    EXPECT_TRUE(run.logged(" 127.0.0.2:"));
    EXPECT_EQ(run.host->log().find("192.0.2.1"), std::string::npos);
}

TEST(ZarnhostWeb, AWebCallerWhoStopsReadingNeitherBlocksTheHostNorKeepsTheDoor) {
    HostRun run(kChattyDoor, {"--web", "0"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    WebClient slow(port);
    ASSERT_TRUE(logIn(slow));
    ASSERT_TRUE(run.logged("game started, process "));
    std::this_thread::sleep_for(300ms);  // the door fills every buffer on the way
    auto before = SteadyClock::now();
    WebClient other(port);
    EXPECT_TRUE(other.readUntil(kFirstPrompt, 5s));
    Client caller(run.port);
    EXPECT_TRUE(caller.readUntil(kFirstPrompt, 5s));
    // The real bound on both logins together: the 5 second waits above merely end a hopeless wait,
    // and a host held up for a few seconds by the slow caller would still pass them.
    EXPECT_LT(SteadyClock::now() - before, 2s);
    // The slow caller types far more than the door takes (it reads nothing), in messages the
    // host accepts, then hangs up without reading: the hang-up is seen at once all the same,
    // and the door is hung up too.
    std::string keys;
    // 64 messages of 4000 bytes make 256000 bytes of keys, while a message alone stays under the
    // host's limit of 4096. One larger message would end the session for its size and not by the
    // hang-up meant here.
    for (int i = 0; i < 64; ++i) keys += frame(2, std::string(4000, 'k'));
    slow.sendRaw(keys, 2s);
    slow.close();
    // An exit code of 128 plus a signal's number is how a shell reports a process ended by it;
    // SIGHUP is 1, so this is 129. It shows that the door was ended by the hang-up and did not
    // finish by itself.
    EXPECT_TRUE(run.logged("game exit code " + std::to_string(128 + SIGHUP))) << run.host->log();
    EXPECT_TRUE(run.noDoorLeft());
}

}  // namespace
}  // namespace vex::test
