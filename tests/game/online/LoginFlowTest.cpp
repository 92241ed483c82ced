/*
 * Drives the login flow against the local web service: account start, login answer, push
 * registration, league settings and nickname changes, and then the bridge to the native plugin.
 * Native player, store type and service faults have to be set before StartAccount when they should
 * affect the first login. Requests answer later, so the tests wait with AwaitIdle or Await before
 * they compare the client's state with the record the service holds. The answer readers are also
 * called directly with literal bodies, which covers malformed answers without a request.
 */
#include "engine/core/Log.h"
#include "tests/game/online/WebServiceFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using quillory::AndroidPlugin;
using quillory::InternetConnectionStatus;
using quillory::Operations;
using quillory::webservice::LeagueService;
using ::testing::HasSubstr;

namespace {

class LoginFlowTest : public online_tests::WebServiceFixture {
protected:
    // The record is copied out inside the WithLeague callback, so the caller holds a snapshot.
    // Call this again after a request to see what the service has changed.
    std::optional<LeagueService::PlayerRecord> Player(const std::string& udid = "device-a") {
        std::optional<LeagueService::PlayerRecord> record;
        service->WithLeague([&](LeagueService& league) { record = league.FindPlayer(udid); });
        return record;
    }

    // Built with the fixture, so lines written during StartAccount are already caught.
    engine::LogCapture log;
};

TEST_F(LoginFlowTest, TheFirstLoginCarriesTheDeviceAloneAndTheServerComingBackSendsThePlayerToo) {
    native.SetSignedInPlayer("g-77", "Ann");
    // The fault makes the login fail for the client, yet the service still records the device.
    // That is why a player record can be read below while the account is not logged in.
    service->SetFaults({.status = 500});
    StartAccount();
    EXPECT_FALSE(account->isLoggedIn());
    EXPECT_FALSE(Login().IsTryingLogin());
    EXPECT_EQ(Login().GetGameCenterID(), "g-77");
    EXPECT_TRUE(log.Contains("Game services player info: g-77 Ann"));
    // The service saw the first login, which left before the game-services player was read.
    ASSERT_TRUE(Player());
    EXPECT_EQ(Player()->gamecenterid, "");
    EXPECT_EQ(Player()->platform, 2);
    // The native side hears the player id only after a successful login, and there has been none
    // yet.
    EXPECT_EQ(native.CallCount("_setPlayerID"), 0);

    service->SetFaults({});
    // Coming back online logs in again, now with the player; a second announcement sends nothing.
    Login().DovetrixServerOnlineChanged(false, true);
    EXPECT_TRUE(Login().IsTryingLogin());
    Login().DovetrixServerOnlineChanged(false, true);
    // One request in flight after two announcements shows that a login under way is not started
    // again.
    EXPECT_EQ(http->Client().InFlight(), 1u);
    ASSERT_TRUE(AwaitIdle());
    ASSERT_TRUE(account->isLoggedIn());
    EXPECT_EQ(Player()->gamecenterid, "g-77");
    EXPECT_EQ(Player()->gamecentername, "Ann");
    EXPECT_EQ(Login().GetPlayerID(), Player()->id);
    EXPECT_EQ(native.PlayerIdFromGame(), std::to_string(Player()->id));

    // After a good login: the push id goes to the service once, and both league rounds arrive.
    EXPECT_EQ(push.Registrations(), 1);
    // The fallback is a text the service would not hold, so a missing registration id fails the
    // comparison instead of matching an empty gcmid.
    EXPECT_EQ(Player()->gcmid, push.RegistrationId().value_or("?"));
    ASSERT_TRUE(data->multiplayerSettingsLoaded());
    int64_t commonRound = 0;
    // The expected round comes from the service's own league at the service's clock, so the test
    // does not depend on a fixed round number.
    service->WithLeague(
        [&](LeagueService& league) { commonRound = league.RoundId("CommonLeaderboard", serviceNow); });
    EXPECT_EQ(Login().commonSettingsId, commonRound);
    EXPECT_EQ(data->commonSettings->id, commonRound);
    EXPECT_FALSE(data->commonSettings->rewards.empty());

    // Logged in, the server's return sends nothing; neither do the internet and reachability.
    Login().DovetrixServerOnlineChanged(false, true);
    Login().InternetConnectionChanged(false, true);
    EXPECT_EQ(http->Client().InFlight(), 0u);
    // A few more frames give a late second registration the chance to show up in the count.
    StepFrames(3);
    EXPECT_EQ(push.Registrations(), 1);
}

TEST_F(LoginFlowTest, NobodySignedInLogsInWithEmptyPlayerFieldsAndAnotherStoreSkipsPushRegistration) {
    // The store type must be in place before the account starts, because the push registration
    // that follows the login depends on it.
    native.SetStoreType("AMAZON");
    StartAccount();
    ASSERT_TRUE(account->isLoggedIn());
    EXPECT_TRUE(log.Contains("Game services player info: not logged in"));
    EXPECT_EQ(Player()->gamecenterid, "");
    EXPECT_EQ(quillory::WebAccount::WebAccount::storeType, quillory::WebAccount::StoreType::amazon);
    EXPECT_EQ(push.Registrations(), 0);
    EXPECT_EQ(Player()->gcmid, "");
    // The native class is looked up once for the run.
    EXPECT_EQ(native.ClassLookups(), 1);
}

TEST_F(LoginFlowTest, ALoginAnswerIsReadKeyByKey) {
    StartAccount();
    struct Case {
        std::string body;
        bool loggedIn;
        int id;
        bool banned;
        std::optional<std::string> nickname;
    };
    // An unreadable number does not spoil the answer: the id twelve becomes 0 and the player is
    // still logged in. A repeated key does, so two id lines refuse the login. A missing nickname
    // reads as no value, while a refused answer ends with an empty one.
    for (const Case& c : std::vector<Case>{
             {"OK: logged in\nid: 12\nnickname: Zed\nsession_token: t\nis_banned: 1\n", true, 12, true,
              "Zed"},
             {"OK: logged in\nid: 12\nsession_token: t\n", true, 12, false, std::nullopt},
             {"OK: logged in\nid: twelve\nnickname: Zed\nis_banned: x\n", true, 0, false, "Zed"},
             {"OK: logged in\nid: 1\nid: 2\n", false, 0, false, ""},
             {"E: missing udid", false, 0, false, ""},
         }) {
        // Each case starts logged out, so a refused answer cannot pass or fail on the id and
        // nickname of the case before it.
        Login().Logout();
        EXPECT_EQ(Login().ReadLoginAnswer({std::nullopt, c.body}), c.loggedIn) << c.body;
        EXPECT_EQ(Login().IsPlayerLoggedIn(), c.loggedIn) << c.body;
        EXPECT_EQ(Login().GetPlayerID(), c.id) << c.body;
        EXPECT_EQ(Login().IsPlayerBanned(), c.banned) << c.body;
        EXPECT_EQ(Login().GetPlayerNickname(), c.nickname) << c.body;
    }
    // The first member is the transport error and the second the body; here the request failed and
    // there is no body to read.
    EXPECT_FALSE(Login().ReadLoginAnswer({"Connection refused", std::nullopt}));
    EXPECT_FALSE(Login().IsTryingLogin());
}

TEST_F(LoginFlowTest, RereadingTheLeagueSettingsDropsTheFlagsButKeepsTheRecordsUntilNewOnesCome) {
    StartAccount();
    ASSERT_TRUE(data->multiplayerSettingsLoaded());
    Login().GetMultiplayerSettings();
    // Both flags drop during the call itself, before any answer, while the old record stays
    // readable for whoever still shows it.
    EXPECT_FALSE(data->multiplayerSettingsLoadedCommon);
    EXPECT_FALSE(data->multiplayerSettingsLoadedSpecial);
    EXPECT_TRUE(data->commonSettings.has_value());
    ASSERT_TRUE(AwaitIdle());
    EXPECT_TRUE(data->multiplayerSettingsLoaded());

    // A failed answer leaves the flag down and the last record and id in place.
    const int id = Login().specialSettingsId;
    // The fault is set only now, after a good load, so that there is an earlier id to compare
    // with.
    service->SetFaults({.status = 500});
    Login().GetMultiplayerSettings();
    ASSERT_TRUE(AwaitIdle());
    EXPECT_FALSE(data->multiplayerSettingsLoaded());
    EXPECT_EQ(Login().specialSettingsId, id);
    EXPECT_EQ(data->specialSettings->id, id);
}

TEST(LeagueAnswers, SettingsAndRewardsAreReadWholeOrNotAtAll) {
    // A reward line holds a rank and a reward split by a colon and a blank: "10: car_3_1" gives
    // toRank 10 and the reward car_3_1. The round time is in Unix seconds, so 1700000000 is 14
    // November 2023, 22:13:20 UTC.
    auto two = Operations::ReadSettings("OK: settings\nid_setting: 7\nnext_round_starts: 1700000000\n"
                                        "reward_line: 1: coins_1000\nreward_line: 10: car_3_1\n");
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(two.value().id, 7);
    EXPECT_EQ(two.value().nextRoundStarts,
              (engine::DateTime{2023, 11, 14, 22, 13, 20, engine::DateTimeKind::Utc}));
    ASSERT_EQ(two.value().rewards.size(), 2u);
    EXPECT_EQ(two.value().rewards[1].toRank, 10);
    EXPECT_EQ(two.value().rewards[1].reward, "car_3_1");

    // Missing lines are no error: the id stays 0 and the reward list stays empty.
    auto none = Operations::ReadSettings("OK: settings\nnext_round_starts: 0\n");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().rewards.empty());
    EXPECT_EQ(none.value().id, 0);
    EXPECT_EQ(none.value().nextRoundStarts, engine::DateTime::UnixEpoch);

    // One malformed line refuses the whole answer, unlike the login answer, where a bad number
    // only becomes 0.
    for (const char* bad : {"OK: \nreward_line: 5", "OK: \nid_setting: seven", "OK: \nnext_round_starts",
                            "OK: \nreward_line: x: coins_5"}) {
        EXPECT_FALSE(Operations::ReadSettings(bad)) << bad;
    }

    auto empty = Operations::ReadRewards("OK: ");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value(), (std::pair<int, std::string>{0, ""}));
    // A repeated rank is allowed here and the later line wins, so 3 followed by 4 gives 4.
    auto reward = Operations::ReadRewards("OK: \nrank: 3\nreward: coins_500\nrank: 4\n");
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward.value(), (std::pair<int, std::string>{4, "coins_500"}));
    EXPECT_FALSE(Operations::ReadRewards("OK: \nrank: third"));
    EXPECT_FALSE(Operations::ReadRewards("OK: \nreward"));
}

TEST_F(LoginFlowTest, NicknameChangesAreRefusedByReasonAndAGoodOneIsSeenByItsCallback) {
    StartAccount();
    // A second player owns the name Taken, so the case "taken" also shows that names are compared
    // without regard to case.
    service->WithLeague([](LeagueService& league) { league.AddPlayer("device-b", "Taken"); });
    struct Case {
        std::string nickname;
        Operations::ChangeNicknameResult result;
    };
    for (const Case& c : std::vector<Case>{
             {"a: b", Operations::ChangeNicknameResult::wrong_nickname},
             {"taken", Operations::ChangeNicknameResult::duplicate_nickname},
             {"Speedy", Operations::ChangeNicknameResult::ok},
         }) {
        int calls = 0;
        std::optional<std::string> seen;
        // The callback writes to locals of this loop by reference, so the test has to wait for it
        // before the next round.
        Operations::GetInstance().ChangeNickname(c.nickname, [&](const auto& error, auto result) {
            ++calls;
            EXPECT_EQ(result, c.result) << c.nickname;
            EXPECT_EQ(error.has_value(), c.result != Operations::ChangeNicknameResult::ok) << c.nickname;
            // Read inside the callback to show that a good nickname is already stored when the
            // caller hears of it, and that a refused one leaves the old name.
            seen = Login().GetPlayerNickname();
        });
        ASSERT_TRUE(Await(calls));
        EXPECT_EQ(seen, c.result == Operations::ChangeNicknameResult::ok
                            ? std::optional<std::string>(c.nickname)
                            : Login().GetPlayerNickname());
    }
    EXPECT_EQ(Login().GetPlayerNickname(), "Speedy");

    int calls = 0;
    int count = -1;
    Operations::GetInstance().GetOnlinePlayerCount([&](const auto& error, int n) {
        ++calls;
        EXPECT_FALSE(error);
        count = n;
    });
    ASSERT_TRUE(Await(calls));
    EXPECT_GE(count, 1);
    // The last line decides even when it cannot be read: 4 followed by x gives 0, not 4.
    EXPECT_EQ(Operations::ReadCount("OK: \nonline_players: 4\nonline_players: x\n", "online_players"), 0);
    EXPECT_EQ(Operations::ReadCount("OK: \nonline_players: 4\n", "online_players"), 4);
}

class NativeBridge : public testing_support::GameFixture {};

TEST_F(NativeBridge, CallsReachTheirNativeNamesAndTheClassIsLookedUpOnce) {
    engine::DesktopNativePlugin native;
    native.SetDeviceId("device-z");
    // The plugin is a local object, so the previous one is kept and installed again at the end of
    // the test.
    engine::NativePlugin* previous = engine::NativePlugin::Install(&native);
    // Dropping the cached class makes the next native call look it up again, which is what lets
    // the lookup count below come out as 1.
    AndroidPlugin::ForgetNativeClass();
    EXPECT_FALSE(AndroidPlugin::JNIclass());
    EXPECT_EQ(AndroidPlugin::getDeviceID(), "device-z");
    EXPECT_TRUE(AndroidPlugin::JNIclass());
    EXPECT_EQ(AndroidPlugin::getPlayerID(), std::nullopt);
    EXPECT_EQ(AndroidPlugin::getPlayerName(), std::nullopt);
    AndroidPlugin::unlockAch("first_ride", 50.0f);
    AndroidPlugin::saveToPrefs("k", "v");
    EXPECT_EQ(AndroidPlugin::loadFromPrefs("k"), "v");
    EXPECT_EQ(native.ClassLookups(), 1);
    // Calls are counted under the native name, which has to match this spelling exactly.
    EXPECT_EQ(native.CallCount("_unockAch"), 1);

    engine::LogCapture log;
    // An inactive object, so the bridge does not start loading the managers' scene.
    engine::GameObject* object = engine::GameObject::Create("AndroidPlugin");
    object->SetActive(false);
    AndroidPlugin* bridge = object->AddComponent<AndroidPlugin>();
    // The popup text is logged as it came, whether or not it is JSON.
    for (const char* data : {R"({"text": "Quit?"})", "{}", "not json"}) {
        bridge->_addOkCancelPopup(data);
        EXPECT_TRUE(log.Contains(std::string("_showOkCancelPopup called: ") + data));
    }
    // Cut-off JSON carries no expectation of its own; the call only has to return.
    bridge->OnMessage("[1, 2");
    // Values that are not strings come back as text, so the number 2 becomes "2". A document that
    // is not an object gives an empty map.
    EXPECT_EQ(quillory::AndroidTools::dataFromJson(R"({"a": "x", "b": 2})"),
              (std::map<std::string, std::string>{{"a", "x"}, {"b", "2"}}));
    EXPECT_TRUE(quillory::AndroidTools::dataFromJson("[]").empty());
    engine::NativePlugin::Install(previous);
}

TEST_F(NativeBridge, TheDesktopDeviceIdIsKeptAcrossStarts) {
    // The id differs between machines, so only its length and its repetition are checked.
    const std::string first = engine::DesktopNativePlugin::StoredDeviceId();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(engine::DesktopNativePlugin::StoredDeviceId(), first);
}

} // namespace
