// The advert controller on the scripted advertising service: what a rewarded video pays where the
// player is (a round, the menu's screens, the local lobby), what a failed or unrewarded one ends,
// the audio it mutes, and the interstitial's flag.
#include "game/online/AdsController.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/platform/Adverts.h"
#include "game/audio/MusicManager.h"
#include "game/car/CarCamera.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMpAfter.h"
#include "game/modes/CarRevive.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/SaveRecordStore.h"
#include "tests/game/modes/LevelFixture.h"

namespace {

using engine::AdvertEvents;
using engine::AdvertOutcome;
using engine::Adverts;
using quillory::GameStateManager;
using quillory::SceneType;
using quillory::Screens;

// Beside the team match's results screen, which the advert controller tells by message, this counts
// the messages that reach the screen's object.
class ResultsMessageCounter : public engine::Component {
public:
    // Both counts go back to 0 before each row of the menu table, because one counter object
    // serves all its rows.
    int doubled = 0;
    int failed = 0;
    static void Describe(engine::FieldList<ResultsMessageCounter>& f) {
        // The quoted names must stay equal to the messages the controller sends. With a different
        // name here the counts would stay 0 whatever the screen is told.
        f.Method("DoubleReward", &ResultsMessageCounter::DoubleReward)
            .Method("VideoFailed", &ResultsMessageCounter::VideoFailed);
    }
    void DoubleReward() { ++doubled; }
    void VideoFailed() { ++failed; }
};
ENGINE_COMPONENT(ResultsMessageCounter);

// How the scripted video ends: with its reward before or after the close, closed early with a
// reward that still comes 20 frames later, closed early for good, failed.
enum class Ending { Watched, RewardAfterClose, LateReward, ClosedEarly, Failed };

// Runs the controller against a scripted service. Start comes first, since it makes the controller
// that Play uses; ShowMenu then picks a screen where a test needs the menu, and Play takes one
// rewarded video from its start to its settled end.
class AdsControllerTest : public round_tests::LevelFixture {
protected:
    // Install hands back the service it replaces, which is kept so that the destructor can restore
    // it.
    AdsControllerTest() {
        previous = Adverts::Install(&adverts);
        engine::Log::SetQuiet(true);
    }
    // The service is swapped back before the member adverts is destroyed, so the global pointer
    // never names a dead object, not even while the base fixture tears down.
    ~AdsControllerTest() override {
        Adverts::Install(previous);
        engine::Log::SetQuiet(false);
    }

    // The hub, the music and the advert controller, as the start-up scene holds them.
    void Start() {
        StartHub();
        engine::GameObject* music = engine::GameObject::Create("Music");
        music->AddComponent<quillory::MusicManager>();
        // Only the music is marked to survive a level load here. The round test asserts after each
        // load that the controller is still the same instance without such a mark.
        engine::Object::DontDestroyOnLoad(music);
        ads = engine::GameObject::Create("Ads")->AddComponent<quillory::AdsController>();
        // These frames let the components start and the service's announcement arrive; a test
        // reads rewardedVideosReady straight after Start.
        StepFrames(2);
    }
    // Dereferenced unchecked, so a loader must already exist when this is called.
    quillory::UiLoader& Loader() { return *quillory::UiLoader::Instance(); }

    // The menu hub on a screen, with the results screen beside it on its own screen.
    void ShowMenu(Screens screen) {
        // Built on the first call and reused afterwards, so menu and results keep pointing at the
        // same objects through all rows. Inside this block the name screen means the new object;
        // below it, the parameter again.
        if (!menu) {
            menu = engine::GameObject::Create("Menu")->AddComponent<quillory::UiManagerMenu>();
            engine::GameObject* screen = engine::GameObject::Create("Results");
            screen->AddComponent<quillory::UiScreenMpAfter>();
            results = screen->AddComponent<ResultsMessageCounter>();
            // The hub gets time to finish its own opening first, which could otherwise overwrite
            // the screen set below.
            StepFrames(40);
        }
        // Always the menu scene; a caller that wants another one has to set it after this call.
        Loader().sceneLoaded = SceneType::Menu;
        menu->CurrentScreen = screen;
    }

    // Scripts one outcome, shows the video and steps 100 frames in all, so that a reward coming
    // after the close is dealt with before the caller checks anything.
    void Play(Ending ending) {
        adverts.rewardAfterClose = ending == Ending::RewardAfterClose;
        // A late reward is scripted as an early close, which brings no reward by itself; the
        // reward is raised by hand further down. RewardAfterClose stays a watched video and
        // differs only in the order of its two events.
        adverts.outcomes = {ending == Ending::Failed ? AdvertOutcome::Failed
                            : ending == Ending::ClosedEarly || ending == Ending::LateReward
                                ? AdvertOutcome::ClosedEarly
                                : AdvertOutcome::Watched};
        ads->ShowRewardedAd(false);
        // A video that fails need not be showing or muting at this point, so for that ending only
        // the state at the end is checked.
        if (ending != Ending::Failed) {
            EXPECT_TRUE(ads->IsShowingAD);
            EXPECT_TRUE(engine::AudioListener::pause) << "muted while the video plays";
        }
        StepFrames(20);
        if (ending == Ending::LateReward) {
            // By now the close is some frames old, so the controller has to accept a reward for a
            // video that is no longer on screen.
            Adverts::Raise(&AdvertEvents::rewardedVideoRewarded);
        }
        // Past the time a reward may follow its close.
        StepFrames(80);
        // Whatever the ending, flag and mute must both be released, or the next row would begin
        // with them set.
        EXPECT_FALSE(ads->IsShowingAD);
        EXPECT_FALSE(engine::AudioListener::pause);
    }

    // Reads the record back from the store instead of trusting the hub's memory, so it shows
    // whether a save took place. A failed read gives -1, which no row expects.
    int StoredBattery() {
        auto read = quillory::SaveRecordStore(hub->Store()).Read();
        EXPECT_TRUE(read.ok());
        return read.ok() ? static_cast<int>(read.value().data.battery) : -1;
    }

    engine::ScriptedAdverts adverts;
    Adverts* previous = nullptr;
    quillory::AdsController* ads = nullptr;
    // Null until the first ShowMenu, as is results. The engine's objects own both components.
    quillory::UiManagerMenu* menu = nullptr;
    ResultsMessageCounter* results = nullptr;
};

// Each row sets the hub's memory and its store to different numbers, plays one video, then
// compares both. The rows share one controller, menu and counter, so each row resets whatever it
// later reads.
TEST_F(AdsControllerTest, AVideoOutsideARoundPaysOneBatteryOnlyWhereOneIsOfferedAndTellsTheResultsScreen) {
    Start();
    struct Row {
        const char* where;
        SceneType scene;
        // In the local lobby rows the scene decides the payment. Their screen is MainMenu, which
        // pays nothing in the menu scene.
        Screens screen;
        Ending ending;
        int battery;
        int expectedBattery;
        // Messages expected at the results object: one for a watched video and one for a failed
        // one while MpAfter is open, none for an early close or on other screens.
        int doubled;
        int failed;
    };
    const Row rows[] = {
        {"battery store", SceneType::Menu, Screens::StoreBattery, Ending::Watched, 1, 2, 0, 0},
        {"battery store, reward after the close", SceneType::Menu, Screens::StoreBattery,
         Ending::RewardAfterClose, 1, 2, 0, 0},
        {"battery store, full", SceneType::Menu, Screens::StoreBattery, Ending::Watched, 5, 5, 0, 0},
        {"pre-round screen", SceneType::Menu, Screens::Lobby, Ending::Watched, 0, 1, 0, 0},
        {"pre-round screen, late reward", SceneType::Menu, Screens::Lobby, Ending::LateReward, 0, 1, 0, 0},
        {"local lobby", SceneType::MpLobby, Screens::MainMenu, Ending::Watched, 3, 4, 0, 0},
        {"local lobby, full", SceneType::MpLobby, Screens::MainMenu, Ending::Watched, 5, 5, 0, 0},
        {"main menu", SceneType::Menu, Screens::MainMenu, Ending::Watched, 1, 1, 0, 0},
        {"options", SceneType::Menu, Screens::Options, Ending::Watched, 1, 1, 0, 0},
        {"car store", SceneType::Menu, Screens::StoreCars, Ending::Watched, 1, 1, 0, 0},
        {"results screen", SceneType::Menu, Screens::MpAfter, Ending::Watched, 1, 1, 1, 0},
        {"results screen, failed", SceneType::Menu, Screens::MpAfter, Ending::Failed, 1, 1, 0, 1},
        {"results screen, closed", SceneType::Menu, Screens::MpAfter, Ending::ClosedEarly, 1, 1, 0, 0},
        {"battery store, closed", SceneType::Menu, Screens::StoreBattery, Ending::ClosedEarly, 1, 1, 0, 0},
        {"battery store, failed", SceneType::Menu, Screens::StoreBattery, Ending::Failed, 1, 1, 0, 0},
        {"local lobby, failed", SceneType::MpLobby, Screens::MainMenu, Ending::Failed, 1, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        ShowMenu(row.screen);
        // Must follow ShowMenu, which sets the menu scene; in the other order the lobby rows would
        // run as main menu rows.
        Loader().sceneLoaded = row.scene;
        // The limit the full rows test: 5 batteries stay 5 after a watched video, where 1 becomes
        // 2.
        hub->data.maxBattery = 5;
        hub->data.battery = row.battery;
        // An hour ahead, so the refill time is not reached during the row and a change in the
        // battery comes from the video.
        hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddHours(1);
        hub->SaveAll();
        // A marker that only a save after the video can store.
        hub->data.battery = row.battery + 100;
        hub->SaveAll();
        // Memory returns to the row's number without a save, which leaves the store exactly 100
        // above it.
        hub->data.battery = row.battery;
        results->doubled = results->failed = 0;

        Play(row.ending);

        EXPECT_EQ(static_cast<int>(hub->data.battery), row.expectedBattery);
        // Full rows count as offered: the battery stays at 5, yet the save still happens. The
        // results screen does not count, since its reward is a message and not a battery.
        const bool offered = row.ending != Ending::Failed && row.ending != Ending::ClosedEarly &&
                             (row.scene == SceneType::MpLobby || row.screen == Screens::StoreBattery ||
                              row.screen == Screens::Lobby);
        if (offered) {
            // For the battery store starting at 1, the store holds 101 before the video. A paid
            // video overwrites that with 2; an unpaid one leaves 101.
            EXPECT_EQ(StoredBattery(), row.expectedBattery) << "saved at once";
        } else {
            EXPECT_EQ(StoredBattery(), row.battery + 100) << "nothing saved";
        }
        EXPECT_EQ(results->doubled, row.doubled);
        EXPECT_EQ(results->failed, row.failed);
    }
}

// Each row enters a fresh level, pauses the round as the last-save offer does and plays one video.
// A reward must revive the car and resume play; an end without one must finish the round.
TEST_F(AdsControllerTest, AVideoInARoundRefuelsAndResumesItAndAnyEndWithoutTheRewardEndsIt) {
    Start();
    struct Row {
        const char* what;
        Ending ending;
        // Claimed links of the last-save fuel bonus.
        std::vector<float> bonus;
        // When true, the fuel column is not compared.
        bool over;
        float fuel;
    };
    const Row rows[] = {
        {"watched", Ending::Watched, {}, false, 30.0f},
        {"watched with upgrades worth 50", Ending::Watched, {20.0f, 30.0f}, false, 45.0f},
        {"reward after the close", Ending::RewardAfterClose, {}, false, 30.0f},
        {"closed, the reward a moment later", Ending::LateReward, {}, false, 30.0f},
        {"closed before its reward", Ending::ClosedEarly, {}, true, 0.0f},
        {"failed to show", Ending::Failed, {}, true, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The controller came with the start-up scene and lives on through every level load.
        EnterLevel({.withCamera = true});
        // Everything below uses ads, so the test stops here if a level load replaced the
        // controller.
        ASSERT_EQ(quillory::AdsController::Instance(), ads);
        engine::GameObject* chainObject = engine::GameObject::Create("Chain");
        // Kept inactive while its list is filled, so that the component becomes active with its
        // links and their count already in place.
        chainObject->SetActive(false);
        auto* chain = chainObject->AddComponent<quillory::AchievementsPreferences>();
        for (float value : row.bonus) {
            chain->achievementSettings.push_back(
                {quillory::AchievementType::lastSaveFuelBonus, quillory::AchievementState::claimed, value});
        }
        // The count is a field of its own and does not follow the vector, so it is set once all
        // links are added; with no bonus it is 0.
        chain->achievementSettingsCount = static_cast<int>(chain->achievementSettings.size());
        chainObject->SetActive(true);
        StartRound();
        // The last-save offer stops the round and closes in on the car before the video.
        controller->PauseGame();
        // Zoom 0 differs from the 1 expected later, so the check proves that resuming the round
        // moved the camera back.
        controller->carCamera->SetZoom(0);
        // A static count that runs on through the rows, hence the comparison by difference.
        const int revives = quillory::CarRevive::revives;

        Play(row.ending);

        EXPECT_EQ(controller->IsOver(), row.over);
        EXPECT_EQ(quillory::CarRevive::revives, revives + (row.over ? 0 : 1));
        // lastFuel is static and still holds an earlier row's value when no revive took place, so
        // it is read only after a revive. In the upgrade row 20 and 30 add up to 50, and 30 raised
        // by 50 per cent is 45.
        if (!row.over) {
            EXPECT_FALSE(GameStateManager::gamePaused);
            EXPECT_FLOAT_EQ(quillory::CarRevive::lastFuel, row.fuel);
            EXPECT_FLOAT_EQ(controller->carCamera->zoom, 1.0f);
        }
        // Removed so that the next row's bonus is not mixed with these links.
        engine::Object::Destroy(chainObject);
    }
}

// Covers the service withdrawing its video: the controller's flag follows, a request in the menu
// completes with false, and a request in a paused round ends that round.
TEST_F(AdsControllerTest, WithNoVideoNothingIsShownMutedOrPaidAndAWaitingRoundEnds) {
    Start();
    EXPECT_TRUE(ads->rewardedVideosReady) << "the service announced its video";
    adverts.SetRewardedReady(false);
    // The controller hears of the change within a frame.
    StepFrames(1);
    EXPECT_FALSE(ads->rewardedVideosReady);
    EXPECT_FALSE(ads->IsRewardedAdsReady());

    ShowMenu(Screens::StoreBattery);
    hub->data.battery = 1;
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddHours(1);
    // Keeps every report, so the comparison below also fails on a second callback, not just on a
    // wrong value.
    std::vector<bool> completions;
    ads->ShowRewardedAd(false, [&](bool rewarded) { completions.push_back(rewarded); });
    EXPECT_EQ(completions, std::vector<bool>{false}) << "reported at once";
    EXPECT_FALSE(ads->IsShowingAD);
    EXPECT_FALSE(engine::AudioListener::pause);
    // Two more frames would bring out a video or a payment that was merely delayed.
    StepFrames(2);
    EXPECT_EQ(adverts.rewardedShown, 0);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 1);

    EnterLevel();
    StartRound();
    controller->PauseGame();
    ads->ShowRewardedAd(false);
    // Checked without stepping a frame: the round ends inside the call.
    EXPECT_TRUE(controller->IsOver()) << "the round must not wait for a video that never comes";
    EXPECT_FALSE(engine::AudioListener::pause);
}

TEST_F(AdsControllerTest, InterstitialsTheirFlagThePauseAndTheDelayedRequest) {
    Start();
    int started = 0;
    int ended = 0;
    // These events are static and the handlers capture local counters by reference, so both ids
    // are removed before the test returns; a later event would otherwise write to dead variables.
    const int startedId = quillory::AdsController::OnVideoStarted.Add([&] { ++started; });
    const int endedId = quillory::AdsController::OnVideoEnded.Add([&] { ++ended; });

    ads->ShowInterstitialAd();
    // The flag is up as soon as the call returns, and the scripted advert closes within the next
    // frame.
    EXPECT_TRUE(ads->IsShowingAD);
    EXPECT_FALSE(engine::AudioListener::pause) << "an interstitial keeps the sound";
    StepFrames(1);
    EXPECT_FALSE(ads->IsShowingAD);
    EXPECT_EQ(adverts.interstitialsShown, 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);

    adverts.interstitialReady = false;
    // With nothing ready the request is dropped: the flag stays down and the count stays at 1.
    ads->ShowInterstitialAd();
    EXPECT_FALSE(ads->IsShowingAD);
    EXPECT_EQ(adverts.interstitialsShown, 1);

    // Any interstitial end clears the flag, also one a rewarded video set.
    for (auto event : {&AdvertEvents::interstitialClosed}) {
        // Raised by hand with no advert running, so that only the event can lower it.
        ads->IsShowingAD = true;
        Adverts::Raise(event);
        StepFrames(1);
        EXPECT_FALSE(ads->IsShowingAD);
    }
    // Apart from the closed event because these two carry an error text.
    for (auto event : {&AdvertEvents::interstitialLoadFailed, &AdvertEvents::interstitialShowFailed}) {
        ads->IsShowingAD = true;
        Adverts::Raise(event, "no fill");
        StepFrames(1);
        EXPECT_FALSE(ads->IsShowingAD);
    }

    Engine().SendApplicationPause(true);
    Engine().SendApplicationPause(false);
    // Both changes are passed on to the service, in the order they came.
    EXPECT_EQ(adverts.pauses, (std::vector<bool>{true, false}));

    ads->RequestRewardedVideoWithDelay(0.5f);
    // Half a second is 30 frames at 60 a second: after 25 nothing may show yet, after 35 the video
    // must have been shown.
    StepFrames(25);
    EXPECT_EQ(adverts.rewardedShown, 0);
    StepFrames(10);
    EXPECT_EQ(adverts.rewardedShown, 1);
    quillory::AdsController::OnVideoStarted.Remove(startedId);
    quillory::AdsController::OnVideoEnded.Remove(endedId);
}

// The error arrives as a message by name with its text. No frame is stepped afterwards, so
// logging, resuming and restoring the zoom all happen within the message.
TEST_F(AdsControllerTest, AnErrorFromTheServicesNativeLayerIsLoggedAndResumesTheRound) {
    Start();
    EnterLevel({.withCamera = true});
    StartRound();
    controller->PauseGame();
    controller->carCamera->SetZoom(0);
    ads->SendMessage("OnNativeExceptionReceivedFromSDK", std::string("native crash in the advert"));
    EXPECT_TRUE(Logged("native crash in the advert"));
    EXPECT_FALSE(GameStateManager::gamePaused);
    EXPECT_FLOAT_EQ(controller->carCamera->zoom, 1.0f);
}

} // namespace
