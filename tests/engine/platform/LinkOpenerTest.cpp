/*
 * Decides which links may be opened and checks how the local opener starts a program for them.
 * LinkOpener::OpenUrl turns down any link IsAllowedLink rejects and hands the others to the active
 * opener, whose result it returns. Openers are swapped in for a scope and each puts back the one
 * before it, so they must end in the reverse of the order they began. A recorder takes the links
 * where no program should start; a small script stands in where one should.
 */
#include "engine/platform/LinkOpener.h"

#include "engine/core/Log.h"
#include "engine/platform/LinkRecorder.h"
#include "engine/platform/LocalLinkOpener.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::LinkOpener;
using engine::LinkRecorder;
using engine::LocalLinkOpener;
using engine::LogCapture;

// Makes a given opener the active one for a test.
class Installed {
public:
    // Does not own the opener. Declare it after the opener, so that it is destroyed first and the
    // previous one is active again before the opener goes.
    explicit Installed(LinkOpener& opener) : previous(LinkOpener::Install(&opener)) {}
    ~Installed() { LinkOpener::Install(previous); }

private:
    LinkOpener* previous;
};

TEST(LinkOpener, OnlyWebAndMailLinksReachTheOpener) {
    // The scheme is matched without regard to case, and percent escapes in a query are no
    // obstacle.
    const std::vector<std::string> allowed = {
        "https://www.quillory.example/privacy.htm",
        "http://quillory.example",
        "HTTPS://Quillory.Example/A?b=c#d",
        "mailto:team@quillory.example",
        "https://social.quillory.example/post?text=%22hi%22%3B&lang=en",
    };
    // Besides other schemes, this covers text a program could take for an option, such as "-h",
    // web links without a host, and blanks, line breaks or a zero byte inside or in front of a
    // link.
    const std::vector<std::string> refused = {
        "",
        "quillory.example",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://quillory.example/",
        "-h",
        "--help https://quillory.example",
        "http://",
        "https:///etc/passwd",
        "https://quillory.example/a b",
        "https://quillory.example/\nrm",
        std::string("https://quillory.example/\0x", 26),
        "mailto:",
        " https://quillory.example",
    };
    // Becomes the active opener when constructed, so the allowed links are only noted down and no
    // program starts.
    LinkRecorder recorder;
    LogCapture log;
    for (const std::string& link : allowed) {
        EXPECT_TRUE(LinkOpener::IsAllowedLink(link)) << link;
        EXPECT_TRUE(LinkOpener::OpenUrl(link)) << link;
    }
    for (const std::string& link : refused) {
        EXPECT_FALSE(LinkOpener::IsAllowedLink(link)) << link;
        EXPECT_FALSE(LinkOpener::OpenUrl(link)) << link;
    }
    // Equality covers three things at once: the links arrive unchanged, in order, and with no
    // refused one among them.
    EXPECT_EQ(recorder.Links(), allowed);
    EXPECT_EQ(log.Count("refused to open"), refused.size());
}

TEST(LinkOpener, RecorderRestoresThePreviousOpener) {
    LinkRecorder outer;
    {
        LinkRecorder inner;
        EXPECT_EQ(&LinkOpener::Active(), &inner);
        LinkOpener::OpenUrl("https://a.example");
        inner.SetSucceeds(false);
        // This link is allowed, so the false comes from the opener itself and is passed on by
        // OpenUrl.
        EXPECT_FALSE(LinkOpener::OpenUrl("https://b.example"));
    }
    EXPECT_EQ(&LinkOpener::Active(), &outer);
    LinkOpener::OpenUrl("https://c.example");
    // The two links opened while the inner recorder was active never reached the outer one.
    EXPECT_EQ(outer.Links(), std::vector<std::string>{"https://c.example"});
}

// Gives an empty string for a file that cannot be opened, so a script that never ran fails the
// comparison instead of crashing the test.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stand-in opener program that writes down how many arguments it got and the first one.
std::filesystem::path WriteOpenerScript(const std::filesystem::path& dir) {
    std::filesystem::path script = dir / "opener.sh";
    // The script writes next to itself, to its own path plus ".out". The link is an argument to
    // printf and not part of its format, so percent signs in it are copied as they are.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"$0.out\"\n";
    // A newly written file is not executable, so the opener could not start it without this.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

TEST(LocalLinkOpener, PassesTheLinkAsOneArgumentThatNoShellInterprets) {
    testing_support::TempDir dir;
    std::filesystem::path script = WriteOpenerScript(dir.Path());
    LocalLinkOpener opener(script.string());
    Installed installed(opener);
    // Everything a shell would act on: command substitution, separators, quotes, globs, redirection.
    const std::string link = "https://quillory.example/?a=$(touch%20pwned);touch${IFS}pwned&b='\"`id`\"'|*>x";
    ASSERT_TRUE(LinkOpener::IsAllowedLink(link));
    ASSERT_TRUE(LinkOpener::OpenUrl(link));
    // The script runs as a separate process, so its output can be read only once it has finished.
    opener.WaitForLaunched();
    // The count of 1 shows the link was not split, and the text after it shows nothing in it was
    // expanded.
    EXPECT_EQ(ReadAll(dir.Path() / "opener.sh.out"), "1\n" + link);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "pwned"));
    // A relative path in an executed command would resolve against the working directory, so that
    // is checked as well as the script's folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
    // The file that the ">x" at the end of the link would create if it were taken as a
    // redirection.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x"));
}

TEST(LocalLinkOpener, AProgramThatCannotStartIsLoggedNotFatal) {
    testing_support::TempDir dir;
    // The temporary folder is new and empty, so no program can exist at this path.
    LocalLinkOpener opener((dir.Path() / "no-such-opener").string());
    Installed installed(opener);
    LogCapture log;
    EXPECT_FALSE(LinkOpener::OpenUrl("https://quillory.example/privacy.htm"));
    // Exactly one line, and the checks below want both the program and the link in it, so the log
    // alone tells what failed.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::Log::Level::Error);
    EXPECT_TRUE(log.Contains("no-such-opener"));
    EXPECT_TRUE(log.Contains("https://quillory.example/privacy.htm"));
}

} // namespace
