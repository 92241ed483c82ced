/*
 * Tests the text helpers of the networking code with tables of inputs and expected results, using
 * no server. They cover finding a charset in a content type, turning body bytes into UTF-8,
 * judging whether a URL is private enough for secrets, and converting HTTP dates to and from Unix
 * seconds. Input that cannot be read gives an empty charset, nullopt or false, depending on the
 * function.
 */
#include "engine/net/BodyText.h"
#include "engine/net/Url.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// The result is lower case without quotes or surrounding spaces, so callers can compare it
// directly. The parameter may follow others, its name may be in any case, and spaces around the
// equals sign are accepted.
TEST(BodyText, CharsetIsReadFromTheContentType) {
    struct Case {
        const char* contentType;
        const char* charset;
    };
    for (const Case& c :
         std::vector<Case>{{"text/plain", ""},
                           {"text/plain; charset=ISO-8859-1", "iso-8859-1"},
                           {"text/html;charset=\"UTF-8\"", "utf-8"},
                           {"text/plain; format=flowed; Charset = windows-1252 ", "windows-1252"},
                           {"", ""}}) {
        EXPECT_EQ(engine::CharsetOf(c.contentType), c.charset) << c.contentType;
    }
}

TEST(BodyText, BodiesBecomeUtf8Text) {
    struct Case {
        std::string bytes;
        const char* contentType;
        // nullopt means the charset is not supported; an empty body is valid text and stays an
        // empty string.
        std::optional<std::string> text;
    };
    // With no charset the bytes are read as UTF-8, and a leading byte order mark is dropped.
    // Malformed input still gives text: the cut-off pair E2 82 becomes one U+FFFD, not two. Some
    // literals are split because a hex escape would otherwise take in the following 5 or b as
    // another digit.
    for (const Case& c : std::vector<Case>{
             {"caf\xC3\xA9", "text/plain", "caf\u00E9"},
             {"\xEF\xBB\xBFOK: ", "text/plain; charset=utf-8", "OK: "},
             {"caf\xE9", "text/plain; charset=ISO-8859-1", "caf\u00E9"},
             {"\xA3"
              "5",
              "text/plain; charset=latin1", "\u00A35"},
             {"\x80 \x93quoted\x94", "text/plain; charset=windows-1252", "\u20AC \u201Cquoted\u201D"},
             // Malformed UTF-8: a lone continuation byte, a cut-off sequence, an overlong slash, a surrogate.
             {"a\x80"
              "b",
              "text/plain", "a\uFFFDb"},
             {"a\xE2\x82", "text/plain", "a\uFFFD"},
             {"\xC0\xAF", "text/plain", "\uFFFD"},
             {"\xED\xA0\x80", "text/plain", "\uFFFD"},
             {"", "text/plain", ""},
             {"\xF0\xD2", "text/plain; charset=koi8-r", std::nullopt},
         }) {
        EXPECT_EQ(engine::DecodeBodyText(c.bytes, c.contentType), c.text) << c.contentType;
    }
}

TEST(Url, SecretsTravelOnlyOverTlsOrToThisMachine) {
    struct Case {
        const char* url;
        bool privateChannel;
    };
    for (const Case& c : std::vector<Case>{{"https://services.example.org/leaderboards/", true},
                                           {"http://127.0.0.1:8080/leaderboards/", true},
                                           {"http://127.10.0.3/", true},
                                           {"http://localhost:9000/", true},
                                           {"http://[::1]:9000/", true},
                                           {"HTTP://LOCALHOST/", true},
                                           {"http://services.example.org/leaderboards/", false},
                                           {"http://127.0.0.1.example.org/", false},
                                           {"http://localhost.example.org/", false},
                                           {"http://128.0.0.1/", false},
                                           {"ftp://127.0.0.1/", false},
                                           {"not an address", false},
                                           {"", false}}) {
        EXPECT_EQ(engine::IsPrivateChannel(c.url), c.privateChannel) << c.url;
    }
}

TEST(Url, HttpDatesReadAndWrite) {
    EXPECT_EQ(engine::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    // The two older forms HTTP still allows.
    EXPECT_EQ(engine::ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), 784111777);
    // The day is padded with a space here, so the parser has to accept two spaces before the 6. In
    // the form above, the two-digit year 94 has to become 1994.
    EXPECT_EQ(engine::ParseHttpDate("Sun Nov  6 08:49:37 1994"), 784111777);
    EXPECT_EQ(engine::ParseHttpDate("Tue, 14 Nov 2023 22:13:20 GMT"), 1700000000);
    // Failure is nullopt because 0 is itself a valid time, the start of 1970, as the last check
    // shows.
    EXPECT_EQ(engine::ParseHttpDate("yesterday"), std::nullopt);
    EXPECT_EQ(engine::ParseHttpDate(""), std::nullopt);
    EXPECT_EQ(engine::FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(engine::FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
}

} // namespace
