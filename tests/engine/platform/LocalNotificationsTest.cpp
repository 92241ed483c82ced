#include "engine/platform/LocalNotifications.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/WallClock.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::LocalNotification;
using engine::LocalNotifications;
using engine::TimeSpan;

// A fresh stand-in installed over a fresh data folder.
class LocalNotificationsTest : public testing::Test {
protected:
    // The initialiser list saves the old data folder before the body replaces it. The "player"
    // folder is only named here, not created, which lets a test put a plain file in its place.
    LocalNotificationsTest() : previousDataDir(engine::Paths::DataDir()), install(service) {
        engine::Paths::SetDataDir(data.Path() / "player");
    }
    // A destructor body runs before the members are destroyed, so the global path is put back
    // while the temporary directory still exists.
    ~LocalNotificationsTest() override { engine::Paths::SetDataDir(previousDataDir); }

    static LocalNotification Make(int id, std::string text, DateTime fireTime) {
        return LocalNotification{id, "qy_channel", "Quillory", std::move(text), fireTime};
    }

    // Parsing runs with exceptions off: a missing or malformed file gives a discarded value, and
    // the checks on its contents then fail instead of throwing.
    static nlohmann::json ListOnDisk() {
        std::ifstream in(engine::DesktopNotifications::ListFile());
        return nlohmann::json::parse(in, nullptr, false);
    }

    // Declaration order matters here. The install refers to the service, so the service has to be
    // built before it and destroyed after it.
    testing_support::TempDir data;
    std::filesystem::path previousDataDir;
    engine::DesktopNotifications service;
    engine::ScopedLocalNotifications install;
    engine::LogCapture log;
};

TEST_F(LocalNotificationsTest, ScheduledNotificationsAreKeptByIdListedOnDiskAndLogged) {
    const DateTime morning(2024, 3, 2, 10, 0, 0, DateTimeKind::Utc);
    ASSERT_TRUE(LocalNotifications::Schedule(Make(2, "Battery fully charged.", morning.AddHours(3))));
    ASSERT_TRUE(LocalNotifications::Schedule(Make(0, "Grab your pocket money!", morning)));
    ASSERT_TRUE(LocalNotifications::Schedule(Make(1, "Only 300 meters to go", morning.AddDays(2))));
    // The same id again replaces the pending one.
    ASSERT_TRUE(LocalNotifications::Schedule(Make(2, "Battery fully charged!", morning.AddHours(4))));

    auto scheduled = LocalNotifications::Scheduled();
    // The ids went in as 2, 0, 1, 2 and come out as 0, 1, 2, so the list is ordered by id and not
    // by call or by fire time.
    ASSERT_EQ(scheduled.size(), 3u);
    EXPECT_EQ(scheduled[0].text, "Grab your pocket money!");
    EXPECT_EQ(scheduled[1].id, 1);
    EXPECT_EQ(scheduled[2].text, "Battery fully charged!");
    EXPECT_EQ(scheduled[2].fireTime, morning.AddHours(4));
    EXPECT_EQ(scheduled[2].fireTime.Kind(), DateTimeKind::Utc);

    nlohmann::json disk = ListOnDisk();
    ASSERT_TRUE(disk.contains("notifications")) << disk.dump();
    ASSERT_EQ(disk["notifications"].size(), 3u);
    EXPECT_EQ(disk["notifications"][2]["id"], 2);
    EXPECT_EQ(disk["notifications"][2]["channel"], "qy_channel");
    EXPECT_EQ(disk["notifications"][2]["title"], "Quillory");
    EXPECT_EQ(disk["notifications"][2]["text"], "Battery fully charged!");
    // The replacement's time is what reaches the disk: 10:00 plus four hours is 14:00, and the Z
    // marks UTC.
    EXPECT_EQ(disk["notifications"][2]["fireTime"], "2024-03-02T14:00:00Z");

    // Four calls give four lines although three notifications remain, since a replacement is
    // logged like a first scheduling.
    EXPECT_EQ(log.Count("LocalNotifications: #"), 4u);
    EXPECT_TRUE(log.Contains("Only 300 meters to go"));
    EXPECT_TRUE(log.Contains("2024-03-02T10:00:00Z"));
    EXPECT_EQ(log.Count("replaces the pending one"), 1u);
}

TEST_F(LocalNotificationsTest, CancelAllEmptiesTheListInMemoryAndOnDisk) {
    const DateTime when(2024, 3, 2, 10, 0, 0, DateTimeKind::Utc);
    ASSERT_TRUE(LocalNotifications::Schedule(Make(0, "a", when)));
    ASSERT_TRUE(LocalNotifications::Schedule(Make(1, "b", when)));
    LocalNotifications::CancelAll();
    EXPECT_TRUE(LocalNotifications::Scheduled().empty());
    EXPECT_TRUE(ListOnDisk()["notifications"].empty());
    // An id used before the cancel can be scheduled again and counts once.
    ASSERT_TRUE(LocalNotifications::Schedule(Make(1, "c", when)));
    ASSERT_EQ(LocalNotifications::Scheduled().size(), 1u);
}

TEST_F(LocalNotificationsTest, ALocalFireTimeIsKeptAsTheInstantItNames) {
    // The pinned zone is two hours ahead of UTC, so 12:00 local must be stored as 10:00 UTC
    // whatever zone the test machine is in.
    engine::FixedWallClock clock(DateTime(2024, 3, 1, 12, 0, 0, DateTimeKind::Utc), TimeSpan(2, 0, 0));
    engine::ScopedWallClock pin(clock);
    ASSERT_TRUE(
        LocalNotifications::Schedule(Make(0, "a", DateTime(2024, 3, 2, 12, 0, 0, DateTimeKind::Local))));
    ASSERT_TRUE(LocalNotifications::Schedule(Make(1, "b", DateTime(2024, 3, 2, 12, 0, 0))));
    auto scheduled = LocalNotifications::Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].fireTime, DateTime(2024, 3, 2, 10, 0, 0));
    EXPECT_EQ(scheduled[0].fireTime.Kind(), DateTimeKind::Utc);
    // Unspecified is already UTC.
    EXPECT_EQ(scheduled[1].fireTime, DateTime(2024, 3, 2, 12, 0, 0));
}

TEST_F(LocalNotificationsTest, NotificationsWithoutChannelOrTextAreRefused) {
    LocalNotification noChannel = Make(0, "text", DateTime::UnixEpoch);
    noChannel.channel.clear();
    // Clearing the log for each bad notification makes the count of one line apply to that refusal
    // alone.
    for (const LocalNotification& bad : {noChannel, Make(1, "", DateTime::UnixEpoch)}) {
        log.Clear();
        EXPECT_FALSE(LocalNotifications::Schedule(bad)) << bad.id;
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    EXPECT_TRUE(LocalNotifications::Scheduled().empty());
    // A refusal must happen before the list is saved, so no file appears.
    EXPECT_FALSE(std::filesystem::exists(engine::DesktopNotifications::ListFile()));
}

TEST_F(LocalNotificationsTest, AListThatCannotBeWrittenKeepsTheNotificationsScheduled) {
    // A plain file now occupies the data folder's path, so nothing can be created beneath it.
    // Scheduling still succeeds and the failure is only logged.
    std::ofstream(data.Path() / "player") << "a file where the data folder should be";
    EXPECT_TRUE(LocalNotifications::Schedule(Make(0, "a", DateTime::UnixEpoch)));
    EXPECT_EQ(LocalNotifications::Scheduled().size(), 1u);
    EXPECT_TRUE(log.Contains("was not written"));
}

} // namespace
