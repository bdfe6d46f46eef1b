/*
 * Checks the rules for serving page files: which request paths name a file, which compressed
 * copies a browser accepts, how long a file may be cached and when an entity tag matches. These
 * are functions of their arguments, tested from tables without a file being opened. Together they
 * cover a request from its path, through the choice of copy, to the caching headers of the answer.
 */
#include "host/web/page_files.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

TEST(PageFiles, APathNamesAFileUnderTheRootOrNothing) {
    // Percent signs are refused, not decoded, so %2e%2e can't turn into a parent directory later.
    // The row with a NUL gives its length, 11 + 1 + 3 = 15, since a plain literal would end at the
    // NUL and pass as index.html.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"/", "index.html"},
        {"/xterm.0123456789ab.mjs", "xterm.0123456789ab.mjs"},
        {"/folder/inside.css", "folder/inside.css"},
        {"", std::nullopt},
        {"index.html", std::nullopt},
        {"/folder/", std::nullopt},
        {"/folder//inside.css", std::nullopt},
        {"/../etc/passwd", std::nullopt},
        {"/folder/../../etc/passwd", std::nullopt},
        {"/./index.html", std::nullopt},
        {"/.git/config", std::nullopt},
        {"/%2e%2e/etc/passwd", std::nullopt},
        {"/a file.html", std::nullopt},
        {std::string("/index.html\0.js", 15), std::nullopt},
        {"/scores.html", std::nullopt},  // the ranking's frame, shown only as /scores
    };
    for (const auto& [path, file] : cases) EXPECT_EQ(pageFile(path), file) << path;
}

TEST(PageFiles, TheCopiesABrowserTakesComeFirst) {
    struct Case {
        std::string acceptEncoding;
        bool brotli, gzip;
    };
    // An encoding named outright beats the star: "*, br;q=0" refuses br yet takes gzip. A quality
    // of zero in any spelling refuses, while 0.001 still accepts. Names match whole and without
    // regard to case, so gzip2 is not gzip.
    const Case cases[] = {
        {"gzip, deflate, br, zstd", true, true},
        {"gzip, deflate", false, true},
        {"", false, false},
        {"identity", false, false},
        {"BR, Gzip", true, true},
        {" gzip ;q=1 ,br;q=0.5", true, true},
        {"br;q=0, gzip", false, true},
        {"br; q=0.000, gzip;Q=0", false, false},
        {"br;q=0.001", true, false},
        {"*", true, true},
        {"*, br;q=0", false, true},
        {"*;q=0, gzip", false, true},
        {"gzip2, xbr", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceptEncoding);
        EXPECT_EQ(accepts(c.acceptEncoding, "br"), c.brotli);
        EXPECT_EQ(accepts(c.acceptEncoding, "gzip"), c.gzip);
    }
    // Brotli comes before gzip although the header lists gzip first. The plain file ends the list
    // with an empty encoding, so there is something to fall back on when no compressed copy
    // exists.
    EXPECT_EQ(
        copiesFor("page.js", "gzip, br"),
        (std::vector<FileCopy>{{"page.js.br", "br"}, {"page.js.gz", "gzip"}, {"page.js", ""}}));
    EXPECT_EQ(copiesFor("page.js", "deflate"), (std::vector<FileCopy>{{"page.js", ""}}));
}

TEST(PageFiles, OnlyAFileNamedAfterItsContentIsKeptWithoutAsking) {
    // The mark is exactly twelve lower-case hex digits between a name and an extension. The
    // refused rows miss by one thing each: capitals, 11 digits, 13 digits, a g, or no name in
    // front.
    const std::pair<std::string, bool> cases[] = {
        {"xterm.0123456789ab.mjs", true},
        {"folder/vexmoor.fedcba987654.css", true},
        {"index.html", false},
        {"page.js", false},
        {"page.0123456789AB.js", false},
        {"page.0123456789a.js", false},
        {"page.0123456789abc.js", false},
        {"page.0123456789ag.js", false},
        {"0123456789ab.js", false},
        {".0123456789ab.js", false},
    };
    for (const auto& [file, named] : cases) {
        EXPECT_EQ(contentNamed(file), named) << file;
        // 31536000 seconds are 365 days. That is right for a name that changes with its content;
        // under no-cache a browser may store the file but must ask before using it again.
        EXPECT_EQ(cacheControl(file), named ? "public, max-age=31536000, immutable" : "no-cache")
            << file;
    }
}

TEST(PageFiles, AnEntityTagNamesOneCopyOfOneVersion) {
    const std::string tag = entityTag(1548, 1700000000123456789, "");
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag.back(), '"');
    // Each row changes one argument, the numbers by just 1, so a tag that rounded either of them
    // would fail here.
    for (const std::string& other :
         {entityTag(1549, 1700000000123456789, ""), entityTag(1548, 1700000000123456790, ""),
          entityTag(1548, 1700000000123456789, "br"), entityTag(1548, 1700000000123456789, "gzip")})
        EXPECT_NE(other, tag);

    struct Case {
        std::string ifNoneMatch;
        bool matches;
    };
    // A weak W/ prefix is ignored, as HTTP has it for If-None-Match. The last two rows lack the
    // opening quote or carry a character after the closing one, and must not match.
    const Case cases[] = {
        {tag, true},
        {"W/" + tag, true},
        {"\"x\", " + tag + " ,\"y\"", true},
        {"*", true},
        {"", false},
        {"\"x\"", false},
        {tag.substr(1), false},
        {tag + "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagMatches(c.ifNoneMatch, tag), c.matches) << c.ifNoneMatch;
}

}  // namespace
}  // namespace vex::host
