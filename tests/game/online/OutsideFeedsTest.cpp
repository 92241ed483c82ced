/*
 * Tests the game's outside feeds with their addresses turned to the local web service: multiplayer
 * versions, news and analytics events. The fixture copies the address configuration into the
 * test's own assets folder and then overrides the origin, so requests go to the local service.
 * Online settings and news are each fetched once and then fed literal documents to cover odd
 * input. A separate fixture checks the utility plugin and its controller, which need no service.
 */
#include "engine/core/WallClock.h"
#include "engine/storage/SettingsStore.h"
#include "game/online/Mixpanel.h"
#include "game/online/NewsManager.h"
#include "game/online/OnlineSettings.h"
#include "game/online/ServiceAddresses.h"
#include "game/online/UtilityFunctions.h"
#include "tests/game/online/WebServiceFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

using quillory::Mixpanel;
using quillory::NewsManager;
using quillory::OnlineSettings;

namespace {

// Every outside service at the local web service.
class OutsideFeedsTest : public online_tests::WebServiceFixture {
protected:
    OutsideFeedsTest() {
        std::string origin = service->BaseUrl();
        // Keeps the scheme, host and port and drops the path. The search starts at index 7, behind
        // the two slashes of the scheme, and finds the slash that begins the path; with no path
        // the whole text stays.
        origin = origin.substr(0, origin.find('/', std::string("http://").size()));
        std::filesystem::create_directories(AssetsDir() / "config");
        std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / "config" / "online.json",
                                   AssetsDir() / "config" / "online.json");
        quillory::ServiceAddresses::SetOriginOverride(origin);
        engine::SettingsStore::SetShared(engine::SettingsStore::OpenInMemory());
    }
    // The override and the analytics fields are static and outlive the test, so they are reset
    // here to keep a token or property from reaching the next one.
    ~OutsideFeedsTest() override {
        quillory::ServiceAddresses::SetOriginOverride(std::nullopt);
        Mixpanel::Token.clear();
        Mixpanel::DistinctID.clear();
        Mixpanel::SuperProperties.clear();
    }
};

TEST_F(OutsideFeedsTest, TheMultiplayerVersionsComeFromTheDataServerAndReadThroughTheirText) {
    OnlineSettings* settings = engine::GameObject::Create("OnlineSettings")->AddComponent<OnlineSettings>();
    // A start value other than the served 1 makes it visible that the answer was read.
    settings->mpVersionAndroid = 3;
    StepFrames(1);
    settings->getOnlineSettings();
    EXPECT_TRUE(settings->gettingData);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_FALSE(settings->gettingData);
    EXPECT_EQ(settings->mpVersionAndroid, 1);

    struct Case {
        const char* body;
        int android;
    };
    // The cases run in order on one object. The second has no Android key and so leaves the 6 of
    // the first, a number given as text is read, and "seven" becomes 0. The last two texts are not
    // objects and leave the values alone, which the iOS version of 2 after the loop confirms.
    for (const Case& c : std::vector<Case>{{R"({"multiplayerVersionAndroid": 6})", 6},
                                           {R"({"multiplayerVersionIOS": 2})", 6},
                                           {R"({"multiplayerVersionAndroid": "7"})", 7},
                                           {R"({"multiplayerVersionAndroid": "seven"})", 0},
                                           {"[6]", 0},
                                           {"not json", 0}}) {
        settings->ReadAnswer(c.body);
        EXPECT_EQ(settings->mpVersionAndroid, c.android) << c.body;
    }
    EXPECT_EQ(settings->mpVersionIOS, 2);
}

TEST_F(OutsideFeedsTest, NewsItemsAreReadInOrderAndABadDateEndsTheRead) {
    NewsManager* manager = engine::GameObject::Create("News")->AddComponent<NewsManager>();
    StepFrames(1);
    manager->StartCoroutine(manager->Download());
    ASSERT_TRUE(AwaitIdle());
    // The local service has no news.
    EXPECT_FALSE(manager->isLoaded);

    // The list is sized by the document's three entries, but null is skipped without taking a
    // place, so item 5 lands at index 1 and index 2 stays empty. A date needs dashes but no
    // padding; with slashes the item is kept without a date.
    manager->ReadDocument(R"([{"id": 4, "title": "Grand opening", "text": "Paint it all", "date": "2020-7-1"},
                             null,
                             {"id": "5", "title": "Slashes", "text": "", "date": "2020/7/1"}])");
    ASSERT_TRUE(manager->isLoaded);
    ASSERT_EQ(manager->news.size(), 3u);
    EXPECT_EQ(manager->news[0]->identifier, 4);
    EXPECT_EQ(manager->news[0]->date, (NewsManager::Date{2020, 7, 1}));
    EXPECT_EQ(manager->news[1]->identifier, 5);
    EXPECT_FALSE(manager->news[1]->date);
    EXPECT_FALSE(manager->news[2]);

    // "null" keeps what an earlier read brought; broken text and an empty list load nothing.
    manager->ReadDocument("null");
    EXPECT_TRUE(manager->isLoaded);
    for (const char* text : {"[", "[]", ""}) {
        // Lowered by hand, so a raised flag could only come from this text.
        manager->isLoaded = false;
        manager->ReadDocument(std::string(text));
        EXPECT_FALSE(manager->isLoaded) << text;
    }
    // The 30th of February has the right form but is no real day. That stops the read: the first
    // item remains, the second is not stored and the flag stays down.
    manager->ReadDocument(R"([{"id": 1, "date": "2021-02-10"}, {"id": 2, "date": "2021-02-30"}, {"id": 3}])");
    EXPECT_FALSE(manager->isLoaded);
    EXPECT_EQ(manager->news[0]->identifier, 1);
    EXPECT_FALSE(manager->news[1]);
}

TEST_F(OutsideFeedsTest, AnalyticsSendNothingWithoutATokenAndKeepOneDistinctId) {
    // Without a token nothing is sent, and no distinct id is created or stored either.
    EXPECT_FALSE(Mixpanel::SendEvent("round_end", std::nullopt));
    EXPECT_FALSE(engine::SettingsStore::Shared().HasKey("mixpanel_distinct_id"));

    Mixpanel::Token = "project-token";
    Mixpanel::SuperProperties = {{"build", "desktop"}};
    EXPECT_TRUE(
        Mixpanel::SendEvent("round_end", Mixpanel::Properties{{"meters", 0.5f}, {"map", "Level_01"}}));
    const std::string id = engine::SettingsStore::Shared().GetString("mixpanel_distinct_id");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[8], '-');
    ASSERT_TRUE(AwaitIdle());
    // Clearing the field imitates a new start of the game; the next event must take the id from
    // the settings store instead of making another.
    Mixpanel::DistinctID.clear();
    EXPECT_TRUE(Mixpanel::SendEvent("round_start", std::nullopt));
    EXPECT_EQ(Mixpanel::DistinctID, id);

    auto payload = Mixpanel::Payload("e", Mixpanel::Properties{{"n", 2}});
    ASSERT_TRUE(payload);
    // The order is fixed: distinct id, token, super properties, then the event's own properties.
    EXPECT_EQ(payload.value(), R"({"event":"e","properties":{"distinct_id":")" + id +
                                   R"(","token":"project-token","build":"desktop","n":2}})");
    // An event property may not reuse the name of a super property or of a built-in one such as
    // the token; the event is refused rather than sent with one key twice.
    EXPECT_FALSE(Mixpanel::SendEvent("e", Mixpanel::Properties{{"build", "again"}}));
    EXPECT_FALSE(Mixpanel::SendEvent("e", Mixpanel::Properties{{"token", "x"}}));
    EXPECT_EQ(Mixpanel::EncodeTo64("h\xC3\xA9"), "aD8/");
}

} // namespace

namespace {

using quillory::UtilityFunctions::Plugin;
using quillory::UtilityFunctions::UtilityFunctionsController;

class UtilityFunctionsTest : public testing_support::GameFixture {};

TEST_F(UtilityFunctionsTest, TheControllerAnswersWithoutTheLibraryAndMeasuresTheScreen) {
    // Hours and minutes are both negative, which makes the offset minus five and a half hours, or
    // -19800 seconds.
    engine::FixedWallClock clock{engine::DateTime{2026, 3, 10, 12, 0, 0, engine::DateTimeKind::Utc},
                                 engine::TimeSpan(-5, -30, 0)};
    engine::ScopedWallClock pinned{clock};
    auto* controller = engine::GameObject::Create("Utility")->AddComponent<UtilityFunctionsController>();
    // The instance is set as soon as the component is added, before its first frame.
    EXPECT_EQ(UtilityFunctionsController::Instance, controller);
    StepFrames(1);
    // This machine has no such library: every entry point fails quietly with the empty answer.
    EXPECT_FALSE(Plugin::IsLibraryPresent());
    EXPECT_FALSE(Plugin::Init());
    EXPECT_FALSE(Plugin::IsiCloudAvailable());
    EXPECT_EQ(Plugin::iCloudGetString("k"), "");
    EXPECT_FALSE(UtilityFunctionsController::IsiCloudAvailable());
    EXPECT_EQ(UtilityFunctionsController::GetLocalTimezoneOffset(), -(5 * 3600 + 30 * 60));
    // The diagonal is the root of 1920² + 1080², about 2202.9 pixels, and at 160 dots per inch
    // that gives 13.77 inches.
    EXPECT_NEAR(UtilityFunctionsController::DisplaySizeInInches(1920, 1080, 160.0f), 13.77f, 0.005f);
    // The real screen differs between machines, so only a positive size is expected.
    EXPECT_GT(UtilityFunctionsController::GetDisplaySizeInInches(), 0.0f);
}

} // namespace
