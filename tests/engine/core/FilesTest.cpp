/*
 * Exercises atomic file replacement, file reading, JSON parsing, asset lookup and case-insensitive
 * comparison. The tests that touch the disk work in a temporary folder and prepare or inspect it
 * with plain streams, so the functions under test are not used to check themselves. Error texts
 * are mostly compared whole, because the file's label and the place within it are part of what
 * callers get. Asset lookup depends on a shared assets folder setting, which its fixture swaps and
 * puts back.
 */
#include "engine/core/Files.h"

#include "engine/core/IgnoringCase.h"
#include "engine/core/Paths.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Counts direct entries of any kind without going into subfolders; a leftover temporary file
// beside the target therefore raises the count from 1 to 2.
size_t FilesIn(const std::filesystem::path& folder) {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.Path() / "list.json";
    WriteFile(file, "old");
    ASSERT_TRUE(WriteFileAtomically(file, "new bytes").ok());
    EXPECT_EQ(FileBytes(file), "new bytes");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
    // The new file must end up as 0644: readable by everyone, writable by its owner. A temporary
    // file created as 0600 and renamed into place without a change of mode would fail here.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST(WriteFileAtomically, NeverTakesOverAnotherWritersTemporaryFile) {
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.Path() / "save_file";
    // Another process is halfway through its own write of the same file.
    const std::filesystem::path theirs = dir.Path() / "save_file.tmp";
    WriteFile(theirs, "the other writer's bytes");

    ASSERT_TRUE(WriteFileAtomically(file, "mine").ok());
    EXPECT_EQ(FileBytes(file), "mine");
    EXPECT_EQ(FileBytes(theirs), "the other writer's bytes");
}

TEST(WriteFileAtomically, ManyWritersAtOnceEachLeaveAWholeFile) {
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.Path() / "shared.json";
    // Each writer has one letter of its own, so a mixture or truncation of the 100000 bytes
    // differs from all four texts.
    const std::string texts[] = {std::string(100000, 'a'), std::string(100000, 'b'), std::string(100000, 'c'),
                                 std::string(100000, 'd')};
    pid_t children[4];
    for (int i = 0; i < 4; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            bool ok = true;
            for (int n = 0; n < 10; ++n) {
                // The write stands left of && so that it runs in each round, even after an earlier
                // one failed.
                ok = WriteFileAtomically(file, texts[i]).ok() && ok;
            }
            // _exit ends the child without unwinding into the test or running exit handlers;
            // otherwise the child would go on as a second copy of the test run and could clean up
            // the folder the others use.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write succeeds";
    }
    const std::string last = FileBytes(file);
    EXPECT_TRUE(last == texts[0] || last == texts[1] || last == texts[2] || last == texts[3])
        << "one writer's whole bytes, not a mix";
    EXPECT_EQ(FilesIn(dir.Path()), 1u) << "no temporary file is left";
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.Path() / "list.json";
    WriteFile(file, "old");
    Result<void> written = Ok();
    {
        // The limit lives just for this block, so the checks below and their output run without
        // it. The text is 24 bytes, so it cannot be written whole.
        testing_support::ScopedFileSizeLimit limit(4);
        written = WriteFileAtomically(file, "far more than four bytes");
    }
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("list.json"), std::string::npos) << written.error();
    EXPECT_EQ(FileBytes(file), "old");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(ReadFile, GivesTheBytesOrAnErrorNamingTheFile) {
    testing_support::TempDir dir;
    // The explicit length keeps all 5 bytes; without it the string would end at the zero byte
    // after the a.
    const std::string bytes("a\0b\nc", 5);
    WriteFile(dir.Path() / "some.bin", bytes);
    Result<std::string> read = ReadFile(dir.Path() / "some.bin");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value(), bytes);

    EXPECT_EQ(ReadFile(dir.Path() / "none.json", "config/none.json").error(),
              "config/none.json: file not found");
    EXPECT_EQ(ReadFile(dir.Path() / "none.json").error(),
              (dir.Path() / "none.json").string() + ": file not found");
    EXPECT_EQ(ReadFile(dir.Path(), "config").error(), "config: is a folder, not a file");
}

TEST(ParseJson, EveryWayTheTextIsWrongIsAnErrorNamingTheFile) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"{\"a\": 1,\n \"b\": }", "doc.json: malformed JSON: [json.exception.parse_error.101] parse error at "
                                  "line 2, column 7: syntax error while parsing value - unexpected '}'; "
                                  "expected '[', '{', or a literal"},
        {"", "doc.json: malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 1: "
             "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"1e400", "doc.json: the number 1e400 is out of range (line 1, column 5)"},
        {"{\"a\": {\"b\": [0,\n  1, -2e999]}}",
         "doc.json: a.b[2]: the number -2e999 is out of range (line 2, column 11)"},
        {"[[0], {\"c\": [1e400]}]",
         "doc.json: [1].c[0]: the number 1e400 is out of range (line 1, column 18)"},
        {std::string(kMaxJsonDepth + 1, '['), "doc.json: arrays and objects nested deeper than 256 levels"},
        {std::string(100000, '['), "doc.json: arrays and objects nested deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Result<nlohmann::json> parsed = ParseJson(c.text, "doc.json");
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(ParseJson, ReadsWhatNlohmannReadsUpToTheDepthBound) {
    // Covers values at the edge of their types: 18446744073709551615 is the largest unsigned
    // 64-bit integer and the last number is the largest finite double. The repeated key must come
    // out as nlohmann's own parse resolves it.
    const std::string text =
        R"({"a": [1, -2, 3.5, "x", null, true, {"b": {}}, []], "a2": 18446744073709551615,
                                "dup": 1, "dup": 2, "max": 1.7976931348623157e308})";
    Result<nlohmann::json> parsed = ParseJson(text, "doc.json");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed.value(), nlohmann::json::parse(text));
    const std::string deepest = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_TRUE(ParseJson(deepest, "doc.json"));
}

TEST(ReadJsonFile, NamesTheFileByItsLabel) {
    testing_support::TempDir dir;
    WriteFile(dir.Path() / "t.json", R"({"speed": 1e400})");
    EXPECT_EQ(ReadJsonFile(dir.Path() / "t.json", "templates/t.json").error(),
              "templates/t.json: speed: the number 1e400 is out of range (line 1, column 15)");
    EXPECT_EQ(ReadJsonFile(dir.Path() / "u.json", "templates/u.json").error(),
              "templates/u.json: file not found");
    WriteFile(dir.Path() / "good.json", R"({"speed": 2})");
    Result<nlohmann::json> good = ReadJsonFile(dir.Path() / "good.json");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good.value()["speed"], 2);
}

class PathsFind : public ::testing::Test {
protected:
    // previous is initialised before the body runs, so it holds the folder from before the change.
    // The destructor body puts it back before the member dir is destroyed, so the setting does not
    // outlast the temporary folder.
    PathsFind() : previous(Paths::AssetsDir()) { Paths::SetAssetsDir(dir.Path()); }
    ~PathsFind() override { Paths::SetAssetsDir(previous); }
    testing_support::TempDir dir;
    std::filesystem::path previous;
};

TEST_F(PathsFind, AuthoredComesFirstThenGeneratedAndAMissingAssetNamesBothFolders) {
    // The city maps exist only as the build generated them (engine/core builds after them).
    Result<std::filesystem::path> map = Paths::Find("scenes", "Level_01.json");
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(map.value(), Paths::GeneratedDir() / "scenes" / "Level_01.json");

    // Until now the authored folder was empty and the lookup fell through to the generated one;
    // the same name placed here must win over it.
    std::filesystem::create_directories(dir.Path() / "scenes");
    WriteFile(dir.Path() / "scenes" / "Level_01.json", R"({"objects": []})");
    map = Paths::Find("scenes", "Level_01.json");
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(map.value(), dir.Path() / "scenes" / "Level_01.json");

    Result<std::filesystem::path> missing = Paths::Find("scenes", "Nowhere.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "scenes/Nowhere.json: file not found (neither in " +
                                   (dir.Path() / "scenes").string() + " nor in " +
                                   (Paths::GeneratedDir() / "scenes").string() + ")");
}

TEST(IgnoringCase, ComparesAsciiLettersOnly) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // Bytes C4 and E4, the opening bracket and brace, and the at sign and backtick each differ by
    // 0x20, just as A and a do. A comparison that merely ignores that bit would call them equal.
    const Case cases[] = {
        {"Content-Type", "content-TYPE", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"a-b", "a_b", false},
        {"\xC4", "\xE4", false},
        {"[", "{", false},
        {"@", "`", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(StartsWithIgnoringCase("HTTPS://x", "https://"));
    EXPECT_FALSE(StartsWithIgnoringCase("http", "https://"));
}

} // namespace
} // namespace engine
