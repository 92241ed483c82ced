// The cloud copy of the save record as the cloud popup and the sign-in use it: saving, peeking at
// the save date, a full restore with the batteries that refilled meanwhile, and copies that must
// not replace the player's record.
#include "game/online/iCloudSave.h"

#include "engine/platform/GameServices.h"
#include "game/online/SocialManager.h"
#include "game/settings/SaveRecordStore.h"
#include "game/settings/Serializer.h"
#include "tests/game/online/OnlineFixture.h"

#include <fstream>

namespace online_tests {
namespace {

using engine::CloudSaves;
using engine::DateTime;
using engine::DateTimeKind;
using engine::Result;
using engine::SavedGame;
using engine::TimeSpan;
using quillory::SaveData;
using quillory::Serializer;

// Drives the cloud component while looking at both ends of it: the copy is read and written
// straight through CloudSaves, and the local record is read from its store. Cloud requests only
// queue up, so each helper also finishes what it started.
class iCloudSaveTest : public OnlineFixture {
protected:
    // The cloud copy as the platform holds it.
    std::optional<SavedGame> CloudCopy() {
        // Stays empty when the read fails. The callback writes to this local, so the request has
        // to be finished before the method returns.
        std::optional<SavedGame> copy;
        SavedGame opened;
        opened.name = quillory::iCloudSave::SAVE_FILE;
        CloudSaves::Read(opened, [&copy](Result<SavedGame> r) {
            if (r) {
                copy = r.value();
            }
        });
        FinishCloudRequests();
        return copy;
    }

    // Puts a record into the cloud as another device would have saved it.
    void PutInCloud(const std::string& text, TimeSpan playedTime = TimeSpan(0, 1, 0)) {
        // A handle with only the name is enough to commit. Finishing the request steps frames, so
        // the hub's own record may change during this call; take any snapshot for comparison
        // afterwards.
        SavedGame opened;
        opened.name = quillory::iCloudSave::SAVE_FILE;
        CloudSaves::Commit(opened, {text, "Saved at: elsewhere", playedTime}, {});
        FinishCloudRequests();
    }

    // Loads from the cloud and takes the answer at once, without a frame, so that the hub's own
    // per-frame battery refill does not mix with the credit of the restore.
    void Load(bool peekOnly) {
        // Makes the later counts of log lines speak of this load alone.
        log.Clear();
        // The return value is false even for a load that goes on to succeed; the outcome comes
        // later, through the callback and the log.
        EXPECT_FALSE(cloud->LoadFromCloud(peekOnly));
        // The open, then the read.
        CloudSaves::FinishPending();
        CloudSaves::FinishPending();
        // Nothing may be left over, such as a retry or a commit, that would run in a later step of
        // the test.
        EXPECT_EQ(CloudSaves::PendingCount(), 0u);
    }

    // Reads what was really stored, not hub->data. Both checks are needed: a read can work and
    // still report that it found no usable record.
    SaveData StoredRecord() {
        auto read = quillory::SaveRecordStore(hub->Store()).Read();
        EXPECT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.value().status, quillory::SaveRecordStore::Status::Loaded) << read.value().reason;
        return read.value().data;
    }
};

TEST_F(iCloudSaveTest, SaveToCloudSavesLocallyAndWritesThePlainRecordWithItsSaveDate) {
    EXPECT_EQ(cloud->GetiCloudSaveDate(), std::nullopt);
    hub->data.coins = 1234;
    EXPECT_TRUE(cloud->SaveToCloud());
    // The local save happened at once, before the save date was stamped.
    EXPECT_EQ(static_cast<int>(StoredRecord().coins), 1234);
    // The stored record keeps its old, empty date because the stamp comes after the local write.
    EXPECT_EQ(StoredRecord().saveDate, "");
    // The date is stamped once the copy is open, in local time, one hour east of UTC.
    EXPECT_EQ(hub->data.saveDate, "");
    FinishCloudRequests();
    EXPECT_EQ(hub->data.saveDate, "Tuesday, 10 March 2026 13:00");
    EXPECT_EQ(cloud->GetiCloudSaveDate(), "Tuesday, 10 March 2026 13:00");

    std::optional<SavedGame> copy = CloudCopy();
    // The record in memory was stamped before it was serialised for the cloud, so the two texts
    // agree to the letter, date included.
    ASSERT_TRUE(copy.has_value());
    // Not enciphered: the serialiser's own text, which reads back as the record.
    EXPECT_EQ(copy->data, Serializer::SerializeObject(hub->data));
    // A position of 0 means the text begins with the XML heading.
    EXPECT_EQ(copy->data.rfind("<?xml", 0), 0u);
    auto record = Serializer::DeserializeObject(copy->data);
    ASSERT_TRUE(record.ok()) << record.error();
    EXPECT_EQ(static_cast<int>(record.value().coins), 1234);
    EXPECT_EQ(record.value().saveDate, "Tuesday, 10 March 2026 13:00");
    // The description puts the month first, so this is 10 March, the same moment as the save date
    // in another format.
    EXPECT_EQ(copy->description, "Saved at: 03/10/2026 13:00:00");
    EXPECT_EQ(copy->playedTime, TimeSpan(0, 1, 0));
    EXPECT_TRUE(log.Contains("iCloud save: True"));

    // Every save adds a minute of played time, so the copy saved most often wins a conflict.
    clock.Advance(TimeSpan(1, 2, 0, 0));
    // One day and two hours have passed, which moves 10 March 13:00 to 11 March 15:00. The played
    // time ignores that and goes from one minute to two.
    EXPECT_TRUE(cloud->SaveToCloud());
    FinishCloudRequests();
    copy = CloudCopy();
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->playedTime, TimeSpan(0, 2, 0));
    EXPECT_EQ(hub->data.saveDate, "Wednesday, 11 March 2026 15:00");
}

TEST_F(iCloudSaveTest, APeekTakesOverOnlyTheSaveDate) {
    SaveData other = hub->data;
    // Coins and battery are set apart from the hub's, so a peek that took over more than the date
    // would show.
    other.coins = 99999;
    other.battery = 0;
    other.saveDate = "Monday, 09 March 2026 08:15";
    PutInCloud(Serializer::SerializeObject(other));
    hub->data.coins = 2500;
    const std::string before = Serializer::SerializeObject(hub->data);

    EXPECT_FALSE(cloud->LoadFromCloud(true));
    // Nothing arrives before a frame has passed.
    EXPECT_EQ(hub->data.saveDate, "");
    FinishCloudRequests();

    EXPECT_EQ(hub->data.saveDate, "Monday, 09 March 2026 08:15");
    EXPECT_EQ(cloud->GetiCloudSaveDate(), "Monday, 09 March 2026 08:15");
    // Built from the record as it was with just the date exchanged; comparing the whole texts then
    // covers the fields that are not named here.
    SaveData expected = Serializer::DeserializeObject(before).value();
    expected.saveDate = hub->data.saveDate;
    EXPECT_EQ(Serializer::SerializeObject(hub->data), Serializer::SerializeObject(expected));
    EXPECT_EQ(log.Count("iCloud load: "), 1u);
    EXPECT_TRUE(log.Contains("iCloud load: True"));
}

TEST_F(iCloudSaveTest, AFullRestoreCreditsTheBatteriesThatRefilledSinceTheCopyWasSaved) {
    // A battery takes 1200 seconds. Once the due time has passed, one is credited for it and one
    // more for each full 1200 seconds since. At 2500 that is 1 + 2 = 3, so 1 becomes 4, and the
    // next is due at 3600 - 2500 = 1100. Exactly at the due time nothing is credited yet. The
    // count stops at the maximum, but the due time still moves on, even when the battery was full.
    const struct {
        int secondsSinceDue;
        int battery;
        int maxBattery;
        int expectedBattery;
        // Seconds from now to the next battery; nullopt: the copy's own due time stays.
        std::optional<int> nextRefillIn;
    } cases[] = {
        {0, 1, 5, 1, std::nullopt}, {-300, 1, 5, 1, std::nullopt}, {1, 1, 5, 2, 1199},
        {1200, 1, 5, 3, 1200},      {2500, 1, 5, 4, 1100},         {2500, 4, 5, 5, 1100},
        {2500, 5, 5, 5, 1100},      {36000, 0, 5, 5, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.secondsSinceDue << " s, " << c.battery << " of " << c.maxBattery);
        SaveData copy = hub->data;
        copy.coins = 777;
        copy.maxBattery = c.maxBattery;
        copy.battery = c.battery;
        copy.saveDate = "Sunday, 08 March 2026 20:00";
        // A positive number puts the due time in the past, a negative one ahead of now.
        const DateTime due = Now().AddSeconds(-c.secondsSinceDue);
        copy.batteryRefillTime = due;
        PutInCloud(Serializer::SerializeObject(copy));
        // Differs from the copy's 777, and undoes the restore of the previous round.
        hub->data.coins = 5;

        Load(false);

        EXPECT_EQ(static_cast<int>(hub->data.coins), 777);
        EXPECT_EQ(hub->data.saveDate, "Sunday, 08 March 2026 20:00");
        EXPECT_EQ(static_cast<int>(hub->data.maxBattery), c.maxBattery);
        EXPECT_EQ(static_cast<int>(hub->data.battery), c.expectedBattery);
        const DateTime expectedDue = c.nextRefillIn ? Now().AddSeconds(*c.nextRefillIn) : due;
        EXPECT_EQ(hub->data.batteryRefillTime, expectedDue);
        EXPECT_EQ(log.Count("iCloud load: "), 1u);
        EXPECT_TRUE(log.Contains("iCloud load: True"));
    }
}

TEST_F(iCloudSaveTest, ACopyThatIsNotARecordLeavesTheLocalRecordAsItIs) {
    hub->data.coins = 4321;
    hub->data.battery = 2;
    hub->data.saveDate = "Saturday, 07 March 2026 10:00";
    // The car settings are held apart from hub->data, so a restore that stopped halfway could
    // change them without the record showing it.
    const int carState = static_cast<int>(cars->carSettings[0].state);
    // Half a record: well-formed up to where it stops.
    const std::string half = Serializer::SerializeObject(hub->data).substr(0, 2000);

    const std::string cases[] = {
        "",
        "not a record",
        "<?xml version=\"1.0\"?><Inventory><coins/></Inventory>",
        "<SaveData><coins><myValue>lots</myValue><salt>0</salt></coins></SaveData>",
        half,
    };
    // A peek needs only the date but refuses the same texts as a full load.
    for (bool peekOnly : {false, true}) {
        for (const std::string& text : cases) {
            SCOPED_TRACE(testing::Message() << (peekOnly ? "peek " : "load ") << text.substr(0, 40));
            PutInCloud(text);
            // Taken after the frames that wrote the copy, in which the hub's own refill may have run.
            const std::string before = Serializer::SerializeObject(hub->data);
            Load(peekOnly);
            EXPECT_EQ(Serializer::SerializeObject(hub->data), before);
            EXPECT_EQ(static_cast<int>(cars->carSettings[0].state), carState);
            EXPECT_EQ(log.Count("iCloud load: "), 1u);
            EXPECT_TRUE(log.Contains("iCloud load: False"));
            EXPECT_TRUE(log.Contains("the local record is unchanged"));
        }
    }
}

TEST_F(iCloudSaveTest, AMissingOrDamagedCloudFileChangesNothing) {
    hub->data.coins = 4321;
    const std::string before = Serializer::SerializeObject(hub->data);
    // Nothing has been put into the cloud yet, so this is the missing file.
    Load(false);
    EXPECT_EQ(Serializer::SerializeObject(hub->data), before);
    EXPECT_EQ(log.Count("iCloud load: "), 1u);
    EXPECT_TRUE(log.Contains("no saved game"));

    PutInCloud(before);
    // Overwrites the file with the start of a JSON object. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before the load opens the file.
    std::ofstream(engine::LocalCloudSaves::FileFor(quillory::iCloudSave::SAVE_FILE), std::ios::trunc)
        << "{\"format\":";
    Load(false);
    EXPECT_EQ(Serializer::SerializeObject(hub->data), before);
    EXPECT_EQ(log.Count("iCloud load: "), 1u);
    EXPECT_TRUE(log.Contains("damaged"));
}

// The platform's side of the opening policy and its failures, on the scriptable cloud.
class iCloudSaveOnThePlatformTest : public iCloudSaveTest {
protected:
    // The base fixture is built first, so the scripted cloud takes the place of whatever was
    // installed by then.
    iCloudSaveOnThePlatformTest() : previous(CloudSaves::Install(&platform)) {}
    // Runs before the members are destroyed, so the platform is uninstalled while it still exists.
    ~iCloudSaveOnThePlatformTest() override { CloudSaves::Install(previous); }

    // A copy of the hub's current record with other coins and date. It has no name, as the
    // platform files its versions under the name.
    SavedGame Version(int coins, TimeSpan played, const std::string& saveDate) {
        SaveData record = hub->data;
        record.coins = coins;
        record.saveDate = saveDate;
        SavedGame game;
        game.data = Serializer::SerializeObject(record);
        game.playedTime = played;
        return game;
    }

    engine::ScriptedCloudSaves platform;
    CloudSaves* previous;
};

TEST_F(iCloudSaveOnThePlatformTest, TheVersionWithTheLongestPlayedTimeIsOpenedAndSavedOverWithAMinuteMore) {
    // Set up again before the save, and arranged so that neither the first place nor the later
    // date picks the winner: the longer played time belongs to the second and older version.
    const auto twoVersions = [&] {
        platform.versions[quillory::iCloudSave::SAVE_FILE] = {
            Version(222, TimeSpan(0, 30, 0), "Monday, 09 March 2026 08:00"),
            Version(111, TimeSpan(1, 59, 0), "Sunday, 08 March 2026 08:00")};
    };
    twoVersions();
    Load(false);
    EXPECT_EQ(platform.lastStrategy, engine::ConflictResolution::LongestPlaytime);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 111);
    EXPECT_EQ(hub->data.saveDate, "Sunday, 08 March 2026 08:00");

    twoVersions();
    hub->data.coins = 333;
    bool saved = false;
    cloud->SaveToCloud([&saved](bool ok) { saved = ok; });
    FinishCloudRequests();
    EXPECT_TRUE(saved);
    const std::vector<SavedGame>& kept = platform.versions[quillory::iCloudSave::SAVE_FILE];
    // The save leaves one version in place of the two, with 1:59 and a minute making 2:00.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].playedTime, TimeSpan(2, 0, 0));
    EXPECT_EQ(static_cast<int>(Serializer::DeserializeObject(kept[0].data).value().coins), 333);
}

TEST_F(iCloudSaveOnThePlatformTest, APlatformFailureEndsTheRequestWithItsOutcomeAndTheLocalRecordAsItWas) {
    platform.versions[quillory::iCloudSave::SAVE_FILE] = {
        Version(999, TimeSpan(0, 5, 0), "Monday, 09 March 2026 08:00")};
    hub->data.coins = 4321;
    hub->data.saveDate = "Saturday, 07 March 2026 10:00";
    // Each entry points to the error text of one platform step, so the loop can make exactly that
    // step fail.
    const struct {
        const char* what;
        std::string engine::ScriptedCloudSaves::*failing;
    } failures[] = {{"not signed in", &engine::ScriptedCloudSaves::openError},
                    {"read error", &engine::ScriptedCloudSaves::readError},
                    {"commit refused", &engine::ScriptedCloudSaves::commitError}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        // Clears the failure of the previous round before the next line sets one.
        platform.openError = platform.readError = platform.commitError = "";
        platform.*f.failing = f.what;
        const bool commitFails = f.failing == &engine::ScriptedCloudSaves::commitError;
        for (bool peekOnly : {false, true}) {
            // Taken in each round, since a load that succeeds changes the record.
            const std::string before = Serializer::SerializeObject(hub->data);
            // Empty until the callback runs, which tells a missing callback from one that reports
            // failure.
            std::optional<bool> loaded;
            EXPECT_FALSE(cloud->LoadFromCloud(peekOnly, [&loaded](bool ok) { loaded = ok; }));
            FinishCloudRequests();
            ASSERT_TRUE(loaded.has_value());
            if (commitFails) {
                // Loading does not commit.
                EXPECT_TRUE(*loaded);
                continue;
            }
            EXPECT_FALSE(*loaded);
            EXPECT_EQ(Serializer::SerializeObject(hub->data), before);
            EXPECT_TRUE(log.Contains(std::string("iCloud load: False (") + f.what));
        }
        // With only the commit failing, the full load above succeeded and brought in 999 coins and
        // Monday's date.
        hub->data.coins = 4321;
        hub->data.saveDate = "Saturday, 07 March 2026 10:00";
        const int commits = platform.commits;
        std::optional<bool> saved;
        // True although the cloud part may fail later; only the callback tells whether the copy
        // arrived.
        EXPECT_TRUE(cloud->SaveToCloud([&saved](bool ok) { saved = ok; }));
        FinishCloudRequests();
        ASSERT_TRUE(saved.has_value());
        // Saving opens and commits but does not read, so a read error does not stop it.
        const bool reached = f.failing == &engine::ScriptedCloudSaves::readError;
        EXPECT_EQ(*saved, reached);
        // A failed open ends the save before the commit, while a refused commit has still been
        // tried and counts.
        EXPECT_EQ(platform.commits, commits + (f.failing == &engine::ScriptedCloudSaves::openError ? 0 : 1));
        // The local save happened anyway; a copy that did not reach the cloud is not dated.
        EXPECT_EQ(static_cast<int>(StoredRecord().coins), 4321);
        if (!reached) {
            // The refused commit is the telling case: the copy carried a new date, but the record
            // must end up with the old one.
            EXPECT_EQ(hub->data.saveDate, "Saturday, 07 March 2026 10:00");
        }
    }
}

TEST_F(iCloudSaveOnThePlatformTest, OnlyASuccessfulPlatformSignInPeeksAtTheCloudCopy) {
    using Status = engine::GameServices::SignInStatus;
    engine::LocalGameServices services;
    engine::GameServices* previousServices = engine::GameServices::Install(&services);
    for (Status status : {Status::Success, Status::InternalError, Status::Canceled}) {
        SCOPED_TRACE(static_cast<int>(status));
        platform.versions[quillory::iCloudSave::SAVE_FILE] = {
            Version(999, TimeSpan(0, 5, 0), "Monday, 09 March 2026 08:00")};
        hub->data.coins = 10;
        hub->data.saveDate = "";
        // The platform counts over all rounds, so only the difference matters.
        const int opens = platform.opens;
        services.SetSignInAnswers(true, status);
        engine::GameObject* social = engine::GameObject::Create("Social");
        // The manager signs in by itself as it starts; the frames below leave time for the answer
        // and for the open and read that may follow.
        social->AddComponent<quillory::SocialManager>();
        StepFrames(4);
        EXPECT_EQ(platform.opens, opens + (status == Status::Success ? 1 : 0));
        EXPECT_EQ(hub->data.saveDate, status == Status::Success ? "Monday, 09 March 2026 08:00" : "");
        EXPECT_EQ(static_cast<int>(hub->data.coins), 10) << "a peek takes only the date";
        // Gone at once, so that two managers do not exist side by side in the next round.
        engine::Object::DestroyImmediate(social);
    }
    // Has to happen before services goes out of scope.
    engine::GameServices::Install(previousServices);
}

} // namespace
} // namespace online_tests
