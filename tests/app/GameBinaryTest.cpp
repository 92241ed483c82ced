// Runs the real game binary the way a player or a script would.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct GameRun {
    int status = -1;
    std::string output;
};

// The command is built from fixed arguments and a temporary folder only.
GameRun RunGame(const std::string& args) {
    GameRun run;
    std::string command = std::string(QUILLORY_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), n);
    }
    int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

TEST(GameBinary, HeadlessRunLeavesTheSettingsStore) {
    testing_support::TempDir dir;
    GameRun run = RunGame("--headless --frames 10 --data-dir " + Quote(dir.Path()));
    ASSERT_EQ(run.status, 0) << run.output;

    const auto db = dir.Path() / "settings.db";
    ASSERT_TRUE(std::filesystem::exists(db));
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT count(*) FROM prefs", -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(handle);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
}

TEST(GameBinary, BadCommandLinesPrintTheUsageAndExitWithTwo) {
    for (const char* args : {"--bogus", "--frames nope", "--headless --frames 1 --scene NoSuchScene"}) {
        testing_support::TempDir dir;
        GameRun run = RunGame(std::string(args) + " --data-dir " + Quote(dir.Path()));
        EXPECT_EQ(run.status, 2) << args << "\n" << run.output;
    }
    GameRun bogus = RunGame("--bogus");
    EXPECT_NE(bogus.output.find("Usage:"), std::string::npos) << bogus.output;
}

TEST(GameBinary, HelpAndVersionExitCleanly) {
    GameRun help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--data-dir"), std::string::npos);
    GameRun version = RunGame("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("quillory ", 0), 0u) << version.output;
}

} // namespace
