// Runs the real game binary the way a player or a script would.
#include "engine/render/Texture.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/SaveRecordStore.h"
#include "tests/support/TempDir.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// What one run of the binary left behind. The status stays -1 when the command could not be
// started or did not exit normally, so it cannot be mistaken for an exit code, and output holds
// both output streams in one string.
struct GameRun {
    int status = -1;
    std::string output;
};

// The command is built from fixed arguments and temporary folders only.
GameRun RunGame(const std::string& args, const std::string& environment = "") {
    GameRun run;
    // The environment text stands before the binary's path, where the shell reads NAME=value as a
    // variable for this one command. The redirection at the end sends error messages into the same
    // pipe, because popen by itself captures standard output only.
    std::string command = environment + " " + std::string(QUILLORY_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // The pipe is read to its end before pclose, since closing it earlier would cut off a game
    // that is still writing. The buffer has no terminating zero, so append must be given the
    // length n.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), n);
    }
    int raw = pclose(pipe);
    // pclose returns a wait status and not the exit code itself, so the code has to be unpacked
    // before a test can compare it with 0, 1 or 2.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Single quotes make the shell take spaces and special characters in the path literally. The path
// must not contain a single quote itself.
std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The "Crashed" flag of a store that a running game holds, read without opening it as a store: opening
// one checks that it takes writes, which must not race the game creating it. -1 while there is none.
int CrashedFlagOfLiveStore(const std::string& db) {
    sqlite3* handle = nullptr;
    int flag = -1;
    // Opening read only also means that a missing file is not created, so this probe cannot leave
    // an empty database in the game's way.
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // The file can exist before its table does. Preparing the query then fails and the flag
        // stays -1, which a polling caller reads as not yet.
        if (sqlite3_prepare_v2(handle, "SELECT value FROM prefs WHERE key = 'Crashed'", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            flag = sqlite3_column_int(stmt, 0);
        }
        // After a failed prepare stmt is null, which SQLite accepts here, so both outcomes share
        // one path.
        sqlite3_finalize(stmt);
    }
    // SQLite can hand out a handle even when opening fails, so it is closed on every path.
    sqlite3_close(handle);
    return flag;
}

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
    // count(*) yields one row even for an empty table. This shows that prefs exists and can be
    // read, not that it has entries.
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
}

// The physics testbed is a scene of registered physics components that the binary can run.
TEST(GameBinary, RunsThePhysicsTestbedScene) {
    testing_support::TempDir dir;
    GameRun run = RunGame("--headless --frames 120 --scene PhysicsTestbed --data-dir " + Quote(dir.Path()));
    ASSERT_EQ(run.status, 0) << run.output;
    // An exit status of 0 does not rule out a logged complaint, so the output is searched as well.
    // The search is case sensitive.
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
}

// A map named at start plays as a round, through the start-up scenes and with its interface, even on
// a first run that would otherwise play the first map.
TEST(GameBinary, AMapNamedAtStartPlaysAsTheRoundOfThatMap) {
    testing_support::TempDir dir;
    GameRun run = RunGame("--headless --frames 600 --scene Level_03 --data-dir " + Quote(dir.Path()));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;

    auto store = engine::SettingsStore::Open(dir.Path() / "settings.db");
    ASSERT_TRUE(store.ok()) << store.error();
    auto read = quillory::SaveRecordStore(store.value()).Read();
    ASSERT_TRUE(read.ok()) << read.error();
    const quillory::SaveData& record = read.value().data;
    // The size is asserted first because levels[2] is indexed below. Levels count from zero, so
    // Level_03 is index 2, and the untouched count at index 0 shows that the first map was not
    // played instead.
    ASSERT_GE(record.levels.size(), 3u);
    EXPECT_EQ(static_cast<int>(record.selectedLevelIndex), 2);
    EXPECT_EQ(record.levels[2].playedCount, 1);
    EXPECT_EQ(record.levels[0].playedCount, 0);
}

TEST(GameBinary, FirstRunStoresTheStartingRecordAndAQuitClearsTheCrashFlag) {
    testing_support::TempDir dir;
    GameRun run = RunGame("--headless --frames 30 --data-dir " + Quote(dir.Path()));
    ASSERT_EQ(run.status, 0) << run.output;

    auto store = engine::SettingsStore::Open(dir.Path() / "settings.db");
    ASSERT_TRUE(store.ok()) << store.error();
    // The fallback of -1 keeps a missing key from passing as a lowered flag.
    EXPECT_EQ(store.value().GetInt("Crashed", -1), 0);
    auto read = quillory::SaveRecordStore(store.value()).Read();
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read.value().status, quillory::SaveRecordStore::Status::Loaded) << read.value().reason;
    const quillory::SaveData& record = read.value().data;
    EXPECT_EQ(static_cast<int>(record.coins), 2000);
    // The starting battery is full: both of its stored parts, myValue and salt, must equal those
    // of maxBattery.
    EXPECT_EQ(record.battery.myValue, record.maxBattery.myValue);
    EXPECT_EQ(record.battery.salt, record.maxBattery.salt);
    ASSERT_GE(record.levels.size(), 2u);
    EXPECT_EQ(record.levels[0].state, quillory::LevelState::bought);
    EXPECT_EQ(record.levels[1].state, quillory::LevelState::unlocked);
    EXPECT_EQ(record.appSessionCount, 1);
}

TEST(GameBinary, AKilledRunLeavesTheCrashFlagRaised) {
    testing_support::TempDir dir;
    const std::string db = (dir.Path() / "settings.db").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No --frames is given, so the game keeps running until the signal below ends it.
        execl(QUILLORY_BINARY, QUILLORY_BINARY, "--headless", "--data-dir", dir.Path().c_str(), nullptr);
        // Reached only if execl fails. _exit ends the child at once, without running the exit
        // handlers it inherited from the test process or going on with the tests.
        _exit(127);
    }
    // Wait until the running game has raised the flag, then end it without any chance to quit.
    bool raised = false;
    // Polls for at most 600 times 50 ms, about 30 seconds, and stops as soon as the flag reads 1.
    for (int i = 0; i < 600 && !raised; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        raised = std::filesystem::exists(db) && CrashedFlagOfLiveStore(db) == 1;
    }
    // The game is killed and reaped before raised is asserted, so a failed wait leaves no process
    // behind. Waiting also makes sure that the game is gone before its store is opened here.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(raised);

    auto store = engine::SettingsStore::Open(db);
    ASSERT_TRUE(store.ok());
    EXPECT_EQ(store.value().GetInt("Crashed", -1), 1);
    // The next run starts and quits normally, which lowers the flag again.
    GameRun next = RunGame("--headless --frames 5 --data-dir " + Quote(dir.Path()));
    EXPECT_EQ(next.status, 0) << next.output;
    // This message shows that the next run saw the raised flag at its start.
    EXPECT_NE(next.output.find("did not quit"), std::string::npos) << next.output;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Changes the first match only. A missing match is reported and the text comes back unchanged, so
// a renamed field in the scene shows up as a failure of its own. EXPECT is used because ASSERT
// cannot return from a function that gives back a string.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(GameBinary, AStartUpSceneThatDoesNotLoadEndsTheRunWithOneAndTouchesNothing) {
    const std::filesystem::path game = QUILLORY_ASSETS_DIR;
    const std::string loader = ReadText(game / "scenes" / "Loader.json");
    const std::string startup = ReadText(game / "scenes" / "Startup.json");
    struct Case {
        const char* what;
        const char* file;
        std::string text;
    };
    // Three kinds of damage: a file cut to half its length, a string where a number belongs, and a
    // component type that does not exist. It is done to text in memory, so the game's own scenes
    // stay as they are.
    const Case cases[] = {
        {"a truncated Loader", "Loader.json", loader.substr(0, loader.size() / 2)},
        {"a Loader field of the wrong type", "Loader.json",
         Replaced(loader, "\"coinsAtStart\": 2000", "\"coinsAtStart\": \"many\"")},
        {"a Loader with an unknown component", "Loader.json",
         Replaced(loader, "\"type\": \"Tutorial\"", "\"type\": \"NoSuchComponent\"")},
        {"a truncated Startup", "Startup.json", startup.substr(0, startup.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir assets;
        testing_support::TempDir data;
        // Every case gets a full copy of the assets in which one scene differs, so a failed start
        // can be traced to that scene.
        std::filesystem::copy(game, assets.Path(), std::filesystem::copy_options::recursive);
        WriteText(assets.Path() / "scenes" / c.file, c.text);
        // The variable points this one run at the damaged copy. The macro of the same name, used
        // above, is the path the copy was made from.
        GameRun run = RunGame("--headless --frames 30 --data-dir " + Quote(data.Path()),
                              "QUILLORY_ASSETS_DIR=" + Quote(assets.Path()));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.file), std::string::npos) << "the error names the file\n" << run.output;
        // Not even settings.db may appear, so the scenes have to load before the store is created.
        EXPECT_TRUE(std::filesystem::is_empty(data.Path())) << "the player's data folder is left alone";
    }
}

TEST(GameBinary, ASecondGameOnTheSameDataFolderStopsAndNamesIt) {
    testing_support::TempDir dir;
    const std::string db = (dir.Path() / "settings.db").string();
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        execl(QUILLORY_BINARY, QUILLORY_BINARY, "--headless", "--data-dir", dir.Path().c_str(), nullptr);
        _exit(127);
    }
    bool running = false;
    for (int i = 0; i < 600 && !running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::filesystem::exists(db)) {
            auto store = engine::SettingsStore::Open(db);
            running = store.ok() && store.value().GetInt("Crashed", 0) == 1;
        }
    }
    GameRun second = RunGame("--headless --frames 5 --data-dir " + Quote(dir.Path()));
    // The first game quits the polite way and saves as usual.
    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
    // Checked only after the first game has been stopped and reaped, so that a failure here does
    // not leave it running.
    ASSERT_TRUE(running);
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find(dir.Path().string()), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("in use"), std::string::npos) << second.output;
    // The running game keeps its flag raised, and the second one must report a folder in use
    // rather than take that flag for a crash.
    EXPECT_EQ(second.output.find("did not quit"), std::string::npos) << "no crash is reported\n"
                                                                     << second.output;
    // Exiting with 0 means that the game handled SIGTERM itself. Had the signal ended it,
    // WIFEXITED would be false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto store = engine::SettingsStore::Open(db);
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_EQ(store.value().GetInt("Crashed", -1), 0);
    // Once the folder is free again, the next game plays on it.
    GameRun later = RunGame("--headless --frames 5 --data-dir " + Quote(dir.Path()));
    EXPECT_EQ(later.status, 0) << later.output;
    EXPECT_EQ(later.output.find("did not quit"), std::string::npos) << later.output;
}

TEST(GameBinary, BadCommandLinesPrintTheUsageAndExitWithTwo) {
    // A scene name that is well formed but matches no scene counts as a bad command line too, with
    // the same status as an unknown option.
    for (const char* args : {"--bogus", "--frames nope", "--headless --frames 1 --scene NoSuchScene",
                             "--headless --frames 1 --scene ../../etc/some"}) {
        testing_support::TempDir dir;
        GameRun run = RunGame(std::string(args) + " --data-dir " + Quote(dir.Path()));
        EXPECT_EQ(run.status, 2) << args << "\n" << run.output;
    }
    GameRun bogus = RunGame("--bogus");
    EXPECT_NE(bogus.output.find("Usage:"), std::string::npos) << bogus.output;
}

TEST(GameBinary, NavigationTestbedLoadsAndRunsWithoutComplaint) {
    testing_support::TempDir dir;
    GameRun run = RunGame("--headless --frames 60 --scene NavTestbed --data-dir " + Quote(dir.Path()));
    EXPECT_EQ(run.status, 0) << run.output;
    // Navigation complaints are recognised by the word NavMesh, so any line that mentions it fails
    // the test.
    EXPECT_EQ(run.output.find("NavMesh"), std::string::npos) << run.output;
}

TEST(GameBinary, AScreenshotShowsTheLastFrameOfAWindowedRun) {
    testing_support::TempDir dir;
    // The window opens on SDL's offscreen driver, so the run needs no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const auto shot = dir.Path() / "shot.png";
    GameRun run = RunGame("--scene RenderTestbed --frames 3 --screenshot " + Quote(shot) + " --data-dir " +
                          Quote(dir.Path()));
    // The game inherited the variable from this process. It is removed right after the run, before
    // any check can leave the test, so later tests do not see it.
    unsetenv("SDL_VIDEODRIVER");
    // Only status 1 together with this message counts as a machine without the needed OpenGL. Any
    // other failure goes on to the assertion below.
    if (run.status == 1 && run.output.find("cannot draw") != std::string::npos) {
        GTEST_SKIP() << "no OpenGL 3.3 on this machine: " << run.output;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    auto picture = engine::Texture2D::LoadPng(shot);
    ASSERT_TRUE(picture.ok()) << picture.error();
    const engine::Image& image = picture.value()->image();
    // No --window was given, so this is the default size.
    EXPECT_EQ(image.Width(), 1280);
    EXPECT_EQ(image.Height(), 720);
    // The testbed's ground, blocks and shadows: many colours, none of them the black of an empty frame.
    std::set<uint32_t> colours;
    int black = 0;
    // Every eighth pixel in both directions is enough: 160 times 90, or 14400 samples of a 1280 by
    // 720 picture.
    for (int y = 0; y < image.Height(); y += 8) {
        for (int x = 0; x < image.Width(); x += 8) {
            engine::Image::Rgba p = image.GetPixel(x, y);
            // Packs the three channels into one number, so that the set counts distinct colours:
            // red 1, green 2 and blue 3 give 0x010203. Alpha is left out.
            colours.insert(uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b);
            // The sum is compared before the choice is made, and it is zero only when all three
            // channels are.
            black += p.r + p.g + p.b == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(colours.size(), 20u);
    EXPECT_EQ(black, 0);
}

TEST(GameBinary, AMachineWithoutOpenGlGetsOneClearMessageAndStatusOne) {
    testing_support::TempDir dir;
    // SDL's dummy video driver makes windows but has no OpenGL.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Without --headless the game has to open a window, which is what leads it to ask for OpenGL.
    GameRun run = RunGame("--frames 3 --data-dir " + Quote(dir.Path()));
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot draw"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("OpenGL"), std::string::npos) << run.output;
}

TEST(GameBinary, HelpAndVersionExitCleanly) {
    GameRun help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--data-dir"), std::string::npos);
    GameRun version = RunGame("--version");
    EXPECT_EQ(version.status, 0);
    // rfind with a start position of 0 can match only at the very beginning, so nothing may be
    // printed before the version line.
    EXPECT_EQ(version.output.rfind("quillory ", 0), 0u) << version.output;
}

TEST(GameBinary, AnInputScriptIsPlayedAndABadOneIsNamed) {
    testing_support::TempDir dir;
    const auto good = dir.Path() / "run.json";
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the game reads it.
    std::ofstream(good) << R"({"events": [{"frame": 1, "type": "padConnect", "pad": 0},
        {"frame": 2, "type": "padButtonDown", "pad": 0, "button": "buttonSouth"},
        {"frame": 3, "type": "touchDown", "finger": 0, "x": 10, "y": 10}]})";
    GameRun run =
        RunGame("--headless --frames 6 --input-script " + Quote(good) + " --data-dir " + Quote(dir.Path()));
    EXPECT_EQ(run.status, 0) << run.output;

    const auto bad = dir.Path() / "bad.json";
    std::ofstream(bad) << R"({"events": [{"frame": 0, "type": "keyDown", "key": "Hyper"}]})";
    GameRun refused =
        RunGame("--headless --frames 6 --input-script " + Quote(bad) + " --data-dir " + Quote(dir.Path()));
    // A bad script ends with the same status as a bad command line. The message must give the file
    // and the place inside it, here the key of the first event, counted from zero.
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("bad.json: events[0].key"), std::string::npos) << refused.output;
}

} // namespace
