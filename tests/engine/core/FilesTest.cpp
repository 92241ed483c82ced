#include "engine/core/Files.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

size_t FilesIn(const std::filesystem::path& folder) {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.Path() / "list.json";
    WriteFile(file, "old");
    ASSERT_TRUE(WriteFileAtomically(file, "new bytes").ok());
    EXPECT_EQ(ReadFile(file), "new bytes");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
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
    EXPECT_EQ(ReadFile(file), "mine");
    EXPECT_EQ(ReadFile(theirs), "the other writer's bytes");
}

TEST(WriteFileAtomically, ManyWritersAtOnceEachLeaveAWholeFile) {
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.Path() / "shared.json";
    const std::string texts[] = {std::string(100000, 'a'), std::string(100000, 'b'), std::string(100000, 'c'),
                                 std::string(100000, 'd')};
    pid_t children[4];
    for (int i = 0; i < 4; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            bool ok = true;
            for (int n = 0; n < 10; ++n) {
                ok = WriteFileAtomically(file, texts[i]).ok() && ok;
            }
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write succeeds";
    }
    const std::string last = ReadFile(file);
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
        testing_support::ScopedFileSizeLimit limit(4);
        written = WriteFileAtomically(file, "far more than four bytes");
    }
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("list.json"), std::string::npos) << written.error();
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

} // namespace
} // namespace engine
