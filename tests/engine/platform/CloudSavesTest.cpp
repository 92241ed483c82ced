/*
 * Opens, commits and reads saved games through the local file store, and through a scripted store
 * where two versions must compete. A request is only queued by the call; a later frame carries it
 * out and runs its callback, so the helpers make a request, step one frame and hand back the
 * answer. Writing takes two such rounds, because a commit needs the saved game that an open
 * returned. The clock is pinned so that write times can be compared exactly, and damaged files are
 * made by editing a good one on disk.
 */
#include "engine/platform/CloudSaves.h"

#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "engine/crypto/Base64.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

namespace {

using engine::CloudSaves;
using engine::DateTime;
using engine::DateTimeKind;
using engine::LocalCloudSaves;
using engine::Result;
using engine::SavedGame;
using engine::SavedGameCommit;
using engine::TimeSpan;

// A headless engine with a fresh data folder and a pinned clock; requests finish as frames step.
class CloudSavesTest : public testing_support::EngineFixture {
protected:
    CloudSavesTest() : clock(DateTime(2024, 3, 1, 9, 30, 0, DateTimeKind::Utc)), pin(clock) {}

    // Each request steps one frame; the callback's answer.
    std::optional<Result<SavedGame>> OpenNow(const std::string& name) {
        // The callback writes to this local by reference, which works because it runs inside the
        // StepFrames call below, before the function returns.
        std::optional<Result<SavedGame>> answer;
        CloudSaves::Open(name, engine::SavedGameSource::CacheOrNetwork,
                         engine::ConflictResolution::LongestPlaytime,
                         [&answer](Result<SavedGame> r) { answer = std::move(r); });
        StepFrames(1);
        // Still empty if the callback did not run in that frame, which is why tests check
        // has_value() before looking at the result.
        return answer;
    }

    // Opens, then commits to what was opened.
    std::optional<Result<SavedGame>> WriteNow(const std::string& name, SavedGameCommit commit) {
        auto opened = OpenNow(name);
        // A failed open is returned as the answer of the whole write, so the caller sees one
        // failure whichever of the two steps it came from.
        if (!opened || !opened->ok()) {
            return opened;
        }
        std::optional<Result<SavedGame>> answer;
        CloudSaves::Commit(opened->value(), std::move(commit),
                           [&answer](Result<SavedGame> r) { answer = std::move(r); });
        StepFrames(1);
        return answer;
    }

    std::optional<Result<SavedGame>> ReadNow(const std::string& name) {
        // A read needs only the name, so no open comes first. That matters for a game never saved:
        // an open would answer with an empty one, while a read fails.
        SavedGame opened;
        opened.name = name;
        std::optional<Result<SavedGame>> answer;
        CloudSaves::Read(opened, [&answer](Result<SavedGame> r) { answer = std::move(r); });
        StepFrames(1);
        return answer;
    }

    // Reads in binary so that two copies can be compared byte for byte. A file that cannot be
    // opened gives an empty string.
    static std::string FileText(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void WriteText(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the next request reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // Must stay above the pin, which is built from it. Members are destroyed in reverse order, so
    // the pin is gone before the clock it refers to.
    engine::FixedWallClock clock;
    engine::ScopedWallClock pin;
    engine::LogCapture log;
};

TEST_F(CloudSavesTest, ASavedGameOpensEmptyAndReadsBackWhatWasCommittedOnALaterFrame) {
    auto fresh = OpenNow("save_file");
    ASSERT_TRUE(fresh.has_value());
    ASSERT_TRUE(fresh->ok()) << fresh->error();
    EXPECT_EQ(fresh->value().name, "save_file");
    EXPECT_EQ(fresh->value().data, "");
    // A game that was never saved opens with no data and zero played time instead of failing.
    EXPECT_EQ(fresh->value().playedTime, TimeSpan());

    // Bytes that are not text: a zero byte and an invalid UTF-8 sequence survive unchanged.
    const std::string data = std::string("<SaveData>\0\xff\xfe caf\xc3\xa9</SaveData>", 28);
    bool called = false;
    CloudSaves::Commit(fresh->value(), {data, "Saved at: 3/1/2024", TimeSpan(1, 59, 0)},
                       [&called](Result<SavedGame>) { called = true; });
    // Until a frame steps, the commit is only a waiting request: no callback, one pending entry
    // and no file.
    EXPECT_FALSE(called);
    EXPECT_EQ(CloudSaves::PendingCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(LocalCloudSaves::FileFor("save_file")));
    StepFrames(1);
    EXPECT_TRUE(called);
    EXPECT_EQ(CloudSaves::PendingCount(), 0u);
    EXPECT_EQ(LocalCloudSaves::FileFor("save_file"), DataDir() / "cloud" / "save_file.json");

    // Both requests are finished, one frame each, before the loop body starts. An open must return
    // the same full contents as a read.
    for (auto answer : {OpenNow("save_file"), ReadNow("save_file")}) {
        ASSERT_TRUE(answer.has_value());
        ASSERT_TRUE(answer->ok()) << answer->error();
        EXPECT_EQ(answer->value().name, "save_file");
        EXPECT_EQ(answer->value().data, data);
        EXPECT_EQ(answer->value().description, "Saved at: 3/1/2024");
        EXPECT_EQ(answer->value().playedTime, TimeSpan(1, 59, 0));
        // The time of the write, taken from the pinned clock and kept as UTC, not the time of this
        // later read.
        EXPECT_EQ(answer->value().modified, DateTime(2024, 3, 1, 9, 30, 0, DateTimeKind::Utc));
        EXPECT_EQ(answer->value().modified.Kind(), DateTimeKind::Utc);
    }

    // A commit replaces everything, the played time with the one given.
    clock.Advance(TimeSpan(0, 5, 0));
    // The clock now stands five minutes on, so the write time moves from 9:30 to 9:35. Played time
    // is replaced and not added up: 1:59 followed by 2:00 gives 2:00.
    auto second = WriteNow("save_file", {"second", "two", TimeSpan(2, 0, 0)});
    ASSERT_TRUE(second->ok()) << second->error();
    auto read = ReadNow("save_file");
    ASSERT_TRUE(read->ok()) << read->error();
    EXPECT_EQ(read->value().data, "second");
    EXPECT_EQ(read->value().description, "two");
    EXPECT_EQ(read->value().playedTime, TimeSpan(2, 0, 0));
    EXPECT_EQ(read->value().modified, DateTime(2024, 3, 1, 9, 35, 0, DateTimeKind::Utc));
    // Saved games do not mix.
    EXPECT_FALSE(ReadNow("other")->ok());
}

TEST_F(CloudSavesTest, AConflictKeepsTheVersionWithTheLongestPlayedTime) {
    // Builds one competing version; only the minute of its write time varies, so the cases can set
    // write order against played time.
    auto version = [](const char* data, TimeSpan played, int minute) {
        SavedGame game;
        game.data = data;
        game.playedTime = played;
        game.modified = DateTime(2024, 3, 1, 9, minute, 0, DateTimeKind::Utc);
        return game;
    };
    // In the first two cases the longer played time belongs to the earlier write, so picking the
    // newest would fail: three hours written at 9:01 beat one hour written at 9:50. Only equal
    // times, nine minutes each, are decided by the write, where 9:06 beats 9:05.
    const struct {
        const char* what;
        std::vector<SavedGame> versions;
        std::string kept;
    } cases[] = {
        {"longer first", {version("a", TimeSpan(3, 0, 0), 1), version("b", TimeSpan(1, 0, 0), 50)}, "a"},
        {"longer last", {version("a", TimeSpan(0, 2, 0), 59), version("b", TimeSpan(0, 3, 0), 0)}, "b"},
        {"equal: the later write",
         {version("a", TimeSpan(0, 9, 0), 5), version("b", TimeSpan(0, 9, 0), 6)},
         "b"},
    };
    engine::ScriptedCloudSaves cloud;
    CloudSaves* previous = CloudSaves::Install(&cloud);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two versions under one name are what makes the next open a conflict.
        cloud.versions["save_file"] = c.versions;
        auto opened = OpenNow("save_file");
        ASSERT_TRUE(opened->ok()) << opened->error();
        EXPECT_EQ(opened->value().data, c.kept);
        // The conflict is resolved: the other version is gone.
        ASSERT_EQ(cloud.versions["save_file"].size(), 1u);
        EXPECT_EQ(ReadNow("save_file")->value().data, c.kept);
    }
    CloudSaves::Install(previous);
}

TEST_F(CloudSavesTest, RequestsFromCallbacksWaitForTheNextFrame) {
    int reads = 0;
    CloudSaves::Open("save_file", engine::SavedGameSource::CacheOrNetwork,
                     engine::ConflictResolution::LongestPlaytime, [&reads](Result<SavedGame> opened) {
                         // Asked for while the open's answer is being delivered. It waits for the
                         // next frame, so a chain of requests cannot keep a single frame busy
                         // without end.
                         CloudSaves::Read(opened.value(), [&reads](Result<SavedGame>) { ++reads; });
                     });
    StepFrames(1);
    EXPECT_EQ(reads, 0);
    // The open has been answered and the read is queued but not yet run.
    EXPECT_EQ(CloudSaves::PendingCount(), 1u);
    StepFrames(1);
    EXPECT_EQ(reads, 1);
}

TEST_F(CloudSavesTest, AFailedWriteLeavesTheOldCopyAndNoTemporaryFile) {
    ASSERT_TRUE(WriteNow("save_file", {"old", "old copy", TimeSpan(0, 1, 0)})->ok());
    const std::filesystem::path file = LocalCloudSaves::FileFor("save_file");
    // Kept as raw bytes, so even a partly overwritten file would show in the comparison after the
    // failure.
    const std::string before = FileText(file);

    std::optional<Result<SavedGame>> failed;
    {
        // The new copy cannot be written out whole.
        testing_support::ScopedFileSizeLimit limit(8);
        // Only this write runs under the limit, which ends with the block, so the checks and the
        // second write below work normally. The open inside it still succeeds; the error checked
        // below comes from the commit.
        failed = WriteNow("save_file", {"new", "new copy", TimeSpan(0, 1, 0)});
    }
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->ok());
    EXPECT_NE(failed->error().find("not written"), std::string::npos) << failed->error();
    EXPECT_EQ(FileText(file), before);
    auto read = ReadNow("save_file");
    ASSERT_TRUE(read->ok()) << read->error();
    EXPECT_EQ(read->value().data, "old");

    // A normal write after the failed one shows that nothing left behind stands in its way.
    ASSERT_TRUE(WriteNow("save_file", {"new", "new copy", TimeSpan(0, 1, 0)})->ok());
    // Only the saved game itself is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(LocalCloudSaves::Folder())) {
        // Checked after one failed and two good writes, so a leftover from either path would be
        // found.
        EXPECT_EQ(entry.path(), file);
    }
    EXPECT_EQ(ReadNow("save_file")->value().data, "new");
}

TEST_F(CloudSavesTest, AMissingSavedGameIsAFailure) {
    auto read = ReadNow("save_file");
    ASSERT_TRUE(read.has_value());
    ASSERT_FALSE(read->ok());
    // The message names the game and differs from the one for damaged copies, so the two failures
    // can be told apart.
    EXPECT_NE(read->error().find("no saved game \"save_file\""), std::string::npos) << read->error();
}

TEST_F(CloudSavesTest, DamagedCopiesAreReportedAndCanBeWrittenOver) {
    ASSERT_TRUE(WriteNow("save_file", {"<SaveData>coins</SaveData>", "d", TimeSpan(0, 7, 0)})->ok());
    const std::filesystem::path file = LocalCloudSaves::FileFor("save_file");
    const std::string good = FileText(file);
    const nlohmann::json parsed = nlohmann::json::parse(good);

    // Changes a single field of a good copy and leaves the others as they were, so each case can
    // fail only because of that field.
    auto edited = [&parsed](const char* key, const nlohmann::json& value) {
        nlohmann::json copy = parsed;
        copy[key] = value;
        return copy.dump();
    };
    // The same size and checksum with other bytes: "coins" became "cions".
    const std::string swapped = engine::Base64::Encode(std::string_view("<SaveData>cions</SaveData>"));
    // Each text breaks one thing a reader has to check, from being JSON at all to the form of
    // single fields. In the case of the changed size, the file claims 3 while its data decodes to
    // 26 bytes.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"not JSON", "<SaveData/>"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"data changed", edited("data", swapped)},
        {"data not Base64", edited("data", "@@@@")},
        {"size changed", edited("size", 3)},
        {"another saved game", edited("name", "other")},
        {"unknown format", edited("format", 2)},
        {"field of the wrong type", edited("playedTimeTicks", "long")},
        {"bad write time", edited("modified", "yesterday")},
    };
    for (const auto& c : cases) {
        // Each case overwrites the whole file, so no damage carries over from the case before.
        WriteText(file, c.text);
        auto read = ReadNow("save_file");
        ASSERT_TRUE(read.has_value()) << c.what;
        ASSERT_FALSE(read->ok()) << c.what;
        EXPECT_NE(read->error().find("damaged"), std::string::npos) << c.what << ": " << read->error();
    }

    // A damaged copy opens as a fresh one, so saving over it works; its played time is lost.
    log.Clear();
    auto reopened = OpenNow("save_file");
    ASSERT_TRUE(reopened->ok()) << reopened->error();
    // Zero and not the seven minutes committed above: nothing is taken over from a damaged copy.
    EXPECT_EQ(reopened->value().playedTime, TimeSpan());
    EXPECT_TRUE(log.Contains("the next commit replaces it"));
    auto rewritten = WriteNow("save_file", {"fresh", "e", TimeSpan(0, 1, 0)});
    ASSERT_TRUE(rewritten->ok()) << rewritten->error();
    EXPECT_EQ(ReadNow("save_file")->value().data, "fresh");
}

TEST_F(CloudSavesTest, NamesThatCouldLeaveTheFolderAreRefused) {
    for (const char* name : {"", "../escape", "a/b", ".hidden", "bad name"}) {
        auto written = WriteNow(name, {"x", "", TimeSpan()});
        ASSERT_TRUE(written.has_value()) << name;
        EXPECT_FALSE(written->ok()) << name;
        EXPECT_FALSE(ReadNow(name)->ok()) << name;
    }
    // Joined to the cloud folder, "../escape" would end up one level higher, directly in the data
    // folder, so that is where a stray file would appear.
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "escape.json"));
    // The folder itself was never made, so the names are refused before anything is created on
    // disk.
    EXPECT_FALSE(std::filesystem::exists(LocalCloudSaves::Folder()));
}

TEST_F(CloudSavesTest, RequestsOfAShutDownEngineAreDropped) {
    bool called = false;
    // No frame steps after this call, so the request is still waiting when the engine is
    // restarted.
    CloudSaves::Open("save_file", engine::SavedGameSource::CacheOrNetwork,
                     engine::ConflictResolution::LongestPlaytime,
                     [&called](Result<SavedGame>) { called = true; });
    RestartEngine();
    log.Clear();
    // The new engine's first request hooks it; the old request is dropped, not run.
    std::optional<Result<SavedGame>> answer = ReadNow("save_file");
    EXPECT_FALSE(called);
    ASSERT_TRUE(answer.has_value());
    // Nothing was ever saved under this name, so failure is the right answer. That an answer came
    // at all shows the new engine is serving requests.
    EXPECT_FALSE(answer->ok());
    EXPECT_TRUE(log.Contains("dropped"));
    EXPECT_EQ(CloudSaves::PendingCount(), 0u);
}

} // namespace
