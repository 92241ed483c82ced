// The start-up flow through the loader and the rules of the rating request, on the shipped
// start-up scene.
#include "game/ui/UiLoader.h"

#include "engine/core/SceneManager.h"
#include "game/menu/UiManagerMenu.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/RateAppManager.h"
#include "game/ui/game/GUIGame.h"
#include "tests/game/ui/PopupFixture.h"

namespace popup_tests {
namespace {

using quillory::SceneType;
using quillory::Screens;
using quillory::TutorialState;
using quillory::UiLoader;

// Runs the shipped loader scene against minimal target scenes, so each test follows sceneLoaded
// and the objects found rather than real levels. Tests call Start themselves, which lets them
// change the loader's switches or the profile first.
class UiLoaderTest : public PopupFixture {
protected:
    // Each scene holds one named root, by which a test can tell that it is loaded. GameGUI also
    // carries a GUIGame, because the loader's guiGame is compared with the one in the scene.
    UiLoaderTest() {
        firstRun = true;
        WriteScene("Overscan", R"({"objects": [{"name": "OverscanRoot"}]})");
        WriteScene("Level_01", R"({"objects": [{"name": "LEVEL_01"}]})");
        WriteScene("GameGUI", R"({"objects": [{"name": "GameGUI", "components": [{"type": "GUIGame"}]}]})");
    }
    // The override is set through a static call and is not tied to this object. The destructor
    // runs even when an ASSERT ends the test early.
    ~UiLoaderTest() override { quillory::BuildPreferences::SetProfileOverride(""); }

    // Edits a copy of the shipped scene, setting the switch on every BuildPreferences component. A
    // misspelt switch name raises no error here: operator[] just adds it as a new key.
    static nlohmann::json LoaderWith(const std::string& switchName, bool value) {
        nlohmann::json scene = ShippedLoader();
        for (auto& object : scene["objects"]) {
            for (auto& component : object["components"]) {
                if (component["type"] == "BuildPreferences") {
                    component[switchName] = value;
                }
            }
        }
        return scene;
    }
    // Valid only after Start, since the instance is dereferenced without a check.
    UiLoader& Loader() { return *UiLoader::Instance(); }
    // Gives up after 30 frames and returns false, so a load that never completes fails the test
    // instead of hanging it.
    bool Arrived(SceneType type) {
        return StepUntil([&] { return Loader().sceneLoaded == type; }, 30);
    }
};

TEST_F(UiLoaderTest, AFreshRecordOnAnOverscanBuildCalibratesThenPlaysTheFirstRoundThenReachesTheMenu) {
    Start(LoaderWith("overScan", true));
    ASSERT_TRUE(Arrived(SceneType::Overscan));
    EXPECT_NE(Find("OverscanRoot"), nullptr);

    // The calibration's Apply.
    hub->data.overscanShowed = true;
    Loader().LoadNextScene();
    // sceneLoaded is cleared within the call, so the wait below cannot pass on the old Overscan
    // value.
    EXPECT_EQ(Loader().sceneLoaded, SceneType::None);
    ASSERT_TRUE(Arrived(SceneType::Game));
    EXPECT_NE(Find("LEVEL_01"), nullptr);
    EXPECT_EQ(Loader().guiGame.Get(), engine::Object::FindObjectOfType<quillory::GUIGame>());

    // The first-run round ends: the menu opens without an interstitial and the tutorial is done.
    hub->data.tutorial.state = TutorialState::GoToMainMenu;
    // Five rounds would be enough for an interstitial after a normal round, so the zero below
    // shows that the GoToMainMenu state holds it back.
    hub->data.playedCount = 5;
    Loader().LoadMenu(Screens::Lobby);
    ASSERT_TRUE(Arrived(SceneType::Menu));
    EXPECT_EQ(Loader().loadUiScreen, Screens::Lobby);
    EXPECT_EQ(hub->data.tutorial.state, TutorialState::Done);
    EXPECT_EQ(adverts.interstitialsShown, 0);
    EXPECT_EQ(Loader().guiGame.Get(), nullptr);
}

TEST_F(UiLoaderTest, AnInterstitialFollowsOnlyARoundAfterMoreThanTwoPlayed) {
    Start();
    ASSERT_TRUE(Arrived(SceneType::Game));
    // With the tutorial done, only the scene left and the played count decide about the
    // interstitial.
    hub->data.tutorial.state = TutorialState::Done;
    struct Case {
        SceneType from;
        int played;
        int shown;
    };
    // The first two cases fix the limit after a round: 2 played shows none, 3 shows one. The other
    // two have 9 played, so only the scene they come from can hold the interstitial back.
    for (const Case& c : {Case{SceneType::Game, 2, 0}, Case{SceneType::Game, 3, 1},
                          Case{SceneType::MpLobby, 9, 0}, Case{SceneType::Overscan, 9, 0}}) {
        adverts.interstitialsShown = 0;
        hub->data.playedCount = c.played;
        // Written by hand so that LoadMenu takes this as the scene being left, without loading it.
        Loader().sceneLoaded = c.from;
        Loader().LoadMenu(Screens::MainMenu);
        ASSERT_TRUE(Arrived(SceneType::Menu));
        StepFrames(2);
        EXPECT_EQ(adverts.interstitialsShown, c.shown) << c.played;
    }
}

TEST_F(UiLoaderTest, LeavingTheMenuForALevelOrALobbyEmptiesTheBackStack) {
    Start();
    ASSERT_TRUE(Arrived(SceneType::Game));
    Loader().LoadMenu(Screens::MainMenu);
    ASSERT_TRUE(Arrived(SceneType::Menu));
    auto* menu = quillory::UiManagerMenu::Instance();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !menu->isSwitching; }, 60));
    menu->AddToScreenStack(Screens::Options, 0.0f);
    WriteScene("MPLobby", R"({"objects": []})");
    Loader().LoadMpLobby();
    // No frame has run since the call, so the stack is emptied and sceneLoaded set inside
    // LoadMpLobby itself. After the frames below, the menu is fetched anew instead of through this
    // pointer.
    EXPECT_TRUE(menu->screensStack.empty());
    EXPECT_EQ(Loader().sceneLoaded, SceneType::MpLobby);
    StepFrames(2);
    // From a lobby there is no menu to clear.
    Loader().LoadLevel();
    ASSERT_TRUE(Arrived(SceneType::Game));
    Loader().LoadMenu(Screens::MainMenu);
    ASSERT_TRUE(Arrived(SceneType::Menu));
    ASSERT_NE(quillory::UiManagerMenu::Instance(), nullptr);
    EXPECT_TRUE(quillory::UiManagerMenu::Instance()->screensStack.empty());
}

TEST_F(UiLoaderTest, ALobbyThatDoesNotLoadLeavesTheMenuAsItWas) {
    Start();
    ASSERT_TRUE(Arrived(SceneType::Game));
    Loader().LoadMenu(Screens::MainMenu);
    ASSERT_TRUE(Arrived(SceneType::Menu));
    auto* menu = quillory::UiManagerMenu::Instance();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !menu->isSwitching; }, 60));
    // Gives the stack an entry that a clearing done too early, before the lobby is known to load,
    // would lose.
    menu->AddToScreenStack(Screens::Options, 0.0f);
    engine::LogCapture log;
    // No team lobby scene exists in this game yet.
    Loader().LoadMpLocalLobby(false);
    StepFrames(3);
    EXPECT_EQ(Loader().sceneLoaded, SceneType::Menu);
    EXPECT_EQ(quillory::UiManagerMenu::Instance(), menu) << "the menu stays loaded";
    EXPECT_EQ(menu->screensStack, std::vector<Screens>{Screens::Options});
    EXPECT_EQ(log.Count("MPLocalLobby"), 1u);
}

TEST_F(UiLoaderTest, WithoutConsentNothingLoadsUntilTheConsentIsStored) {
    // Set before Start so that it already applies when the loader begins.
    quillory::BuildPreferences::SetProfileOverride("IOS");
    Start();
    ASSERT_NE(WaitForPopup("GDPRPopup"), nullptr);
    // As many frames as Arrived allows, so a load that ignored the missing consent would have had
    // time to show.
    StepFrames(30);
    EXPECT_EQ(Loader().sceneLoaded, SceneType::None);
    EXPECT_EQ(quillory::UiManagerMenu::Instance(), nullptr);
    EXPECT_EQ(engine::Object::FindObjectOfType<quillory::GUIGame>(), nullptr);

    Tap("PopupCanvas/GDPRPopup/Panel/Ok");
    EXPECT_TRUE(hub->data.gdprAccepted);
    // A fresh record goes straight into the first round.
    ASSERT_TRUE(Arrived(SceneType::Game));
}

class RateAppRulesTest : public UiLoaderTest {
protected:
    // Drops whatever start-up queued, so the tests begin with an empty pool.
    void SetUp() override {
        Start(LoaderWith("showRateUpPopUp", true));
        popups->popupPool.clear();
    }
    quillory::SL_RateApp& Rate() { return hub->data.rateApp; }
    // Whether Check made a request.
    bool Checked() {
        // Emptied first so that only a request from this very call is found. Check also records
        // the attempt, so a true result uses one up and calling this twice is not neutral.
        popups->popupPool.clear();
        quillory::RateAppManager::Check();
        return popups->IsQueued(quillory::PopupType::RateApp);
    }
    // Index 3 is the fourth level. This progress alone is enough for the first request.
    void PaintFourthMap() { hub->data.levels.at(3).percentCompleted = 4; }
};

TEST_F(RateAppRulesTest, TwoRequestsAtMostWithTheWaitAndACarObtainedInBetween) {
    EXPECT_FALSE(Checked());
    // A car bought before the first request does not count.
    quillory::RateAppManager::BoughtNewCar();
    EXPECT_FALSE(Rate().boughtNewCar);
    PaintFourthMap();
    EXPECT_TRUE(Checked());
    EXPECT_TRUE(Rate().showedAttempt1);
    EXPECT_TRUE(Rate().showedAttemptMp1);
    EXPECT_FALSE(Checked());

    // Dismissed at 10:00 UTC; a car is bought.
    quillory::RateAppManager::CloseRatePopUp();
    quillory::RateAppManager::BoughtNewCar();
    EXPECT_TRUE(Rate().boughtNewCar);
    // Eleven hours bring the clock to 21:00, still inside the wait, so the finished level is not
    // recorded. One more hour makes it 22:00, exactly twelve after closing, and the level counts:
    // the end of the wait is inclusive.
    clock.Advance(engine::TimeSpan(11, 0, 0));
    quillory::RateAppManager::FinishedNewLevel();
    EXPECT_FALSE(Rate().finishedNewLevel);
    EXPECT_FALSE(Checked());
    clock.Advance(engine::TimeSpan(1, 0, 0));
    quillory::RateAppManager::FinishedNewLevel();
    EXPECT_TRUE(Rate().finishedNewLevel);
    EXPECT_TRUE(Checked());
    EXPECT_TRUE(Rate().showedAttempt2);
    EXPECT_TRUE(Rate().showedAttemptMp2);

    // Closing the second request starts no new wait, and no third request comes.
    const engine::DateTime waitEnd = Rate().time;
    quillory::RateAppManager::CloseRatePopUp();
    // An unchanged time shows that only closing the first request sets the wait.
    EXPECT_EQ(Rate().time.Ticks(), waitEnd.Ticks());
    quillory::RateAppManager::WonMultiplayerGame();
    EXPECT_FALSE(Checked());
}

TEST_F(RateAppRulesTest, ATeamMatchWinLeadsToTheFirstRequestAndALaterOneCountsOnlyAfterTheWait) {
    // No request has been made yet, so there is no wait and the win counts at once. The request
    // then uses the win up, which is why the flag is false again below.
    quillory::RateAppManager::WonMultiplayerGame();
    EXPECT_TRUE(Rate().wonMultiplayer);
    EXPECT_TRUE(Checked());
    EXPECT_TRUE(Rate().showedAttempt1);
    EXPECT_FALSE(Rate().wonMultiplayer);

    quillory::RateAppManager::CloseRatePopUp();
    quillory::RateAppManager::BoughtNewCar();
    quillory::RateAppManager::WonMultiplayerGame();
    EXPECT_FALSE(Rate().wonMultiplayer);
    // One second past the twelve hours. The win during the wait was dropped, not kept for later,
    // so a new one is needed.
    clock.Advance(engine::TimeSpan(12, 0, 1));
    quillory::RateAppManager::WonMultiplayerGame();
    EXPECT_TRUE(Rate().wonMultiplayer);
    EXPECT_TRUE(Checked());
    EXPECT_TRUE(Rate().showedAttempt2);
}

TEST_F(RateAppRulesTest, RatingOrTheSwitchOffStopsEveryRequest) {
    PaintFourthMap();
    quillory::BuildPreferences::Instance()->showRateUpPopUp = false;
    EXPECT_FALSE(Checked());
    quillory::RateAppManager::WonMultiplayerGame();
    // The switch stops the request but not the recording, so after it is turned on again both the
    // map and the win speak for a request, and only RatedUs prevents it.
    EXPECT_TRUE(Rate().wonMultiplayer);
    quillory::BuildPreferences::Instance()->showRateUpPopUp = true;
    quillory::RateAppManager::RatedUs();
    EXPECT_FALSE(Checked());
}

} // namespace
} // namespace popup_tests
