// The pre-round screen and its map carousel as the player uses them: play spends a battery and
// starts the round after a pause with the menu input off, a newly opened map is revealed once
// popups are gone, only open maps can be centred, pads step between them and A plays.
#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "game/online/AdsController.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/game/UiRewards.h"
#include "game/ui/popups/PopupManager.h"
#include "tests/game/menu/LobbyFixture.h"

#include <string>

namespace lobby_tests {
namespace {

using quillory::LevelState;
using quillory::SceneType;
using quillory::Screens;

class LobbyScreenTest : public LobbyFixture {
protected:
    quillory::UiLoader* Loader() { return quillory::UiLoader::Instance(); }
    // Any loaded scene other than the menu counts as a started round.
    bool RoundStarted() { return Loader()->sceneLoaded != SceneType::Menu; }
    static engine::GameObject* Selected() { return quillory::Controller::selectedObject(); }
};

struct PlayCase {
    const char* what;
    int battery;
    bool unlimited;
    int batteryAfter;
    bool spentShown;
    // Seconds between pressing play and the round's scene being loaded.
    float pause;
};

class LobbyPlayTest : public LobbyScreenTest, public testing::WithParamInterface<PlayCase> {};

TEST_P(LobbyPlayTest, PlaySpendsABatteryAndStartsTheRoundAfterItsPause) {
    const PlayCase& c = GetParam();
    StartMenu();
    SetBatteries(c.battery, 8);
    hub->SetUnlimitedBatteries(c.unlimited);
    ShowLobby();
    // Gives the menu time to turn its input on, so that the later check for input being off proves
    // that play did it.
    StepSeconds(0.2f);
    ASSERT_TRUE(menu->allowInputs());

    lobby->ExecuteButtonPlay();
    // The battery is gone at the press itself, before the pause has run.
    EXPECT_EQ(static_cast<int>(hub->data.battery), c.batteryAfter);
    EXPECT_EQ(Active(std::string(kLobby) + "/Play/DecreaseBattery"), c.spentShown);
    EXPECT_FALSE(menu->allowInputs());
    // Looks on both sides of the pause: with 1.5 seconds the round must not have started at 1.4
    // and must have started at 1.6.
    StepSeconds(c.pause - 0.1f);
    EXPECT_FALSE(RoundStarted()) << "the round waits for the battery to be seen going";
    EXPECT_FALSE(menu->allowInputs());
    StepSeconds(0.2f);
    EXPECT_TRUE(RoundStarted());
}

// Unlimited batteries still take one from the count, 3 to 2, but stop at zero and never block
// play. As no spent battery is shown then, the pause is 0.5 seconds instead of 1.5.
INSTANTIATE_TEST_SUITE_P(Batteries, LobbyPlayTest,
                         testing::Values(PlayCase{"full batteries", 8, false, 7, true, 1.5f},
                                         PlayCase{"the last battery", 1, false, 0, true, 1.5f},
                                         PlayCase{"unlimited still spends one", 3, true, 2, false, 0.5f},
                                         PlayCase{"unlimited with none left", 0, true, 0, false, 0.5f}));

TEST_F(LobbyScreenTest, PlayWithoutABatteryOffersTheRefillAndSpendsNothing) {
    StartMenu();
    SetBatteries(0, 8);
    hub->SetUnlimitedBatteries(false);
    ShowLobby();
    StepSeconds(0.2f);
    lobby->ExecuteButtonPlay();
    // The popup may still be waiting in the queue or already be on its way to the screen, and
    // either counts as offered. The wait runs only when it is not queued.
    EXPECT_TRUE(popups->IsQueued(quillory::PopupType::EnergyRefill) ||
                WaitForPopup("EnergyRefillPopup") != nullptr);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 0);
    EXPECT_FALSE(Active(std::string(kLobby) + "/Play/DecreaseBattery"));
    EXPECT_TRUE(menu->allowInputs());
    // Two seconds outlast the longest pause before a round, 1.5 seconds, so a start that was
    // merely delayed would be caught.
    StepSeconds(2.0f);
    EXPECT_FALSE(RoundStarted());
}

TEST_F(LobbyScreenTest, AFreshSaveShowsTheTutorialMapWithoutAnUnlock) {
    StartMenu();
    ShowLobby();
    EXPECT_TRUE(menu->allowInputs()) << "no unlock to show: input comes back at once";
    EXPECT_EQ(TextOf(std::string(kLobby) + "/Levels/View/Content/Level0/Info/Name"), "TUTORIAL");
    EXPECT_EQ(TextOf(std::string(kLobby) + "/Levels/View/Content/Level3/Info/Name"), "LEVEL 3")
        << "maps are numbered by their index";
    EXPECT_FALSE(Active(std::string(kLobby) + "/Levels/View/Content/Level0/Lock"));
    EXPECT_TRUE(Active(std::string(kLobby) + "/Levels/View/Content/Level1/Lock"));
    // A locked map shows no percentage at all, not a zero.
    EXPECT_EQ(TextOf(std::string(kLobby) + "/Levels/View/Content/Level1/Ring/Percent"), "");
    EXPECT_TRUE(Card(0)->IsSelected());
}

TEST_F(LobbyScreenTest, OnlyTheLatestOpenedMapIsRevealedAndTheEarlierOneAtTheNextVisit) {
    StartMenu();
    // The first number is how many maps are open and the second how many of them have been
    // revealed already. With 3 and 1, maps 1 and 2 wait for their reveal.
    OpenMaps(3, 1); // maps 1 and 2 opened since the last visit
    levels->SetSelectedLevelIndex(0);
    ShowLobby();
    EXPECT_FALSE(menu->allowInputs());
    // The checks follow one sequence at 0.55, 1.85 and 3.85 seconds after the lobby is shown:
    // input still off, carousel on the new map, then input back with the reveal recorded.
    StepSeconds(0.55f);
    EXPECT_FALSE(menu->allowInputs()) << "nothing on top: the slide follows at once";
    StepSeconds(1.3f);
    EXPECT_EQ(levels->SelectedLevelIndex(), 2) << "the carousel slid to the new map";
    StepSeconds(2.0f);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_TRUE(Map(2).unlockingAnimation);
    EXPECT_FALSE(Map(1).unlockingAnimation);
    EXPECT_TRUE(Active(std::string(kLobby) + "/Levels/View/Content/Level1/Lock")) << "still drawn locked";
    EXPECT_FALSE(Active(std::string(kLobby) + "/Levels/View/Content/Level2/Lock"))
        << "the unlock clip opened it";
    EXPECT_TRUE(Active(std::string(kLobby) + "/Levels/View/Content/Level2/Ring/Paint"));

    // Only map 2 was marked as revealed, so on this visit map 1 is the latest one still waiting.
    LeaveLobby();
    ShowLobby();
    StepSeconds(4.0f);
    EXPECT_TRUE(Map(1).unlockingAnimation);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(levels->SelectedLevelIndex(), 1);
}

TEST_F(LobbyScreenTest, APopupOnScreenHoldsTheUnlockBackWithInputOnForIt) {
    StartMenu();
    OpenMaps(2, 1);
    // The popup is up before the lobby is shown, so the unlock sequence meets it from its start.
    popups->ShowSimplePopup("TITLE", "TEXT", nullptr);
    ASSERT_NE(WaitForPopup("SimplePopup", 120), nullptr);
    ShowLobby();
    StepSeconds(3.0f);
    EXPECT_TRUE(menu->allowInputs()) << "the popup must be answerable";
    EXPECT_FALSE(Map(1).unlockingAnimation);

    popups->HideActualPopupByTappingElsewhere();
    ASSERT_TRUE(WaitUntilNoPopup(120));
    // Input goes off again shortly after the popup has left, which tells a sequence that was
    // waiting from one that was dropped.
    StepSeconds(0.2f);
    EXPECT_FALSE(menu->allowInputs()) << "the sequence goes on";
    StepSeconds(3.5f);
    EXPECT_TRUE(Map(1).unlockingAnimation);
    EXPECT_TRUE(menu->allowInputs());
}

TEST_F(LobbyScreenTest, AnAdvertOnScreenHoldsTheUnlockBack) {
    StartMenu();
    OpenMaps(2, 1);
    // Only the flag is set and no advert runs. Four seconds are enough for a whole reveal when
    // nothing holds it back, so the missing reveal is due to the flag.
    quillory::AdsController::Instance()->IsShowingAD = true;
    ShowLobby();
    StepSeconds(4.0f);
    EXPECT_FALSE(Map(1).unlockingAnimation);
    quillory::AdsController::Instance()->IsShowingAD = false;
    StepSeconds(4.0f);
    EXPECT_TRUE(Map(1).unlockingAnimation);
}

TEST_F(LobbyScreenTest, OnlyOpenMapsCentreAndPadStepsStopAtTheirEnds) {
    StartMenu(/*television=*/true);
    // Equal counts leave no reveal pending, so no unlock sequence takes the input away or moves
    // the carousel. Maps 0 to 2 are open and map 3 is locked.
    OpenMaps(3, 3);
    levels->SetSelectedLevelIndex(0);
    ConnectPad();
    ShowLobby();
    // Pad steps reach the carousel only while it has the focus, so the test gives it the focus
    // instead of navigating there.
    quillory::Controller::SetSelectedObject(carousel->selectable->gameObject);
    StepSeconds(0.5f);
    struct Step {
        engine::GamepadButton button;
        int selected;
    } steps[] = {
        {engine::GamepadButton::DpadRight, 1}, {engine::GamepadButton::DpadRight, 2},
        {engine::GamepadButton::DpadRight, 2}, // map 3 is not bought
        {engine::GamepadButton::DpadLeft, 1},  {engine::GamepadButton::DpadLeft, 0},
        {engine::GamepadButton::DpadLeft, 0},
    };
    // The second press to the right at map 2 and the second to the left at map 0 must change
    // nothing. Saved selection and centred card are both compared, as they are separate values
    // that have to agree.
    for (const Step& s : steps) {
        PadPress(s.button);
        StepSeconds(1.0f);
        EXPECT_EQ(levels->SelectedLevelIndex(), s.selected);
        EXPECT_EQ(Scroll()->currentCenteredIndex, s.selected);
    }
    EXPECT_TRUE(Active(std::string(kLobby) + "/Levels/View/Content/Level0/Outline"))
        << "the selected card shows the pad's highlight";
    EXPECT_FALSE(Active(std::string(kLobby) + "/Levels/View/Content/Level1/Outline"));

    // Filled just before the press, so that the drop from 5 to 4 can only come from playing.
    SetBatteries(5, 8);
    PadPress(engine::GamepadButton::South);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 4) << "A plays the selected map";
}

TEST_F(LobbyScreenTest, ArrowKeysAndTheStickStepTheCarouselLikeTheDpad) {
    StartMenu(/*television=*/true);
    OpenMaps(3, 3);
    levels->SetSelectedLevelIndex(0);
    ConnectPad();
    ShowLobby();
    quillory::Controller::SetSelectedObject(carousel->selectable->gameObject);
    StepSeconds(0.5f);
    engine::InputScript keys;
    // One press with its release makes one step, from map 0 to map 1.
    keys.KeyDown(0, engine::KeyCode::RightArrow).KeyUp(3, engine::KeyCode::RightArrow);
    input->Play(keys);
    StepSeconds(1.0f);
    EXPECT_EQ(levels->SelectedLevelIndex(), 1) << "the right arrow key";
    engine::InputScript stick;
    // The stick is pushed fully and then returned to zero, so the script gives a single push and
    // leaves nothing held for later frames.
    stick.PadAxis(0, 0, engine::GamepadAxis::LeftStickX, 1.0f)
        .PadAxis(3, 0, engine::GamepadAxis::LeftStickX, 0.0f);
    input->Play(stick);
    StepSeconds(1.0f);
    EXPECT_EQ(levels->SelectedLevelIndex(), 2) << "the left stick";
    // The same inputs could move the focus to a neighbouring control, so a step must be used up by
    // the carousel.
    EXPECT_EQ(Selected(), carousel->selectable->gameObject) << "the strip keeps the focus";
}

TEST_F(LobbyScreenTest, TappingALockedCardOpensTheMapStoreAndAnOpenOneCentresIt) {
    StartMenu();
    // Maps 0 and 1 are open and map 2 is locked. Starting on map 1 puts an open card on one side
    // and a locked one on the other.
    OpenMaps(2, 2);
    levels->SetSelectedLevelIndex(1);
    ShowLobby();
    StepSeconds(0.5f);
    TapAt(std::string(kLobby) + "/Levels/View/Content/Level0");
    StepSeconds(1.0f);
    EXPECT_EQ(levels->SelectedLevelIndex(), 0);
    // Returning to map 1 brings the locked card back beside the centre for the next tap, and makes
    // index 1 the value that must survive it.
    TapAt(std::string(kLobby) + "/Levels/View/Content/Level1");
    StepSeconds(1.0f);
    TapAt(std::string(kLobby) + "/Levels/View/Content/Level2");
    StepSeconds(0.5f);
    EXPECT_EQ(levels->SelectedLevelIndex(), 1) << "a locked card never centres";
    EXPECT_EQ(menu->CurrentScreen, Screens::StoreMaps);
}

TEST_F(LobbyScreenTest, SelectingAMapPaysTheGoalsItHasReached) {
    StartMenu();
    OpenMaps(1, 1);
    Map(0).percentCompleted = 60.0f; // past the coin and blueprint goals, short of the map goal
    // Goals already marked as rewarded would not be paid again, so all of them are opened first.
    for (auto& goal : Map(0).rewards) {
        goal.isRewarded = false;
    }
    // Read before the lobby is shown, because showing it selects the map and pays its goals.
    const int coins = hub->data.coins;
    const int blueprints = hub->data.blueprints;
    ShowLobby();
    StepFrames(2);
    EXPECT_TRUE(Map(0).rewards[0].isRewarded);
    EXPECT_TRUE(Map(0).rewards[1].isRewarded);
    EXPECT_FALSE(Map(0).rewards[2].isRewarded);
    EXPECT_EQ(static_cast<int>(hub->data.coins), coins + Map(0).rewards[0].coinsReward);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), blueprints + Map(0).rewards[1].blueprintsReward);
    // The card's tick stays off while one of its three goals is still open.
    EXPECT_FALSE(Active(std::string(kLobby) + "/Levels/View/Content/Level0/Tick"));
    // The goal bar under the carousel lights the stars of the goals reached.
    for (int k = 0; k < 3; ++k) {
        engine::GameObject* star = At(std::string(kLobby) + "/Rewards/Reward" + std::to_string(k) + "/Star");
        ASSERT_NE(star, nullptr);
        EXPECT_TRUE(star->activeInHierarchy());
        // An unreached goal keeps its star object active and only turns the image off, so the lit
        // state is read from the image. At 60 percent, stars 0 and 1 are lit and star 2 is not.
        EXPECT_EQ(static_cast<bool>(star->GetComponent<engine::ui::Image>()->enabled), k < 2) << "goal " << k;
    }
}

TEST_F(LobbyScreenTest, TheHintLeadsToTheFirstOlderMapWithAnOpenGoal) {
    struct Case {
        const char* what;
        bool notice;
        bool allOlderRewarded;
        bool hintShown;
    } cases[] = {
        {"an older map has an open goal", true, false, true},
        {"every older goal rewarded", true, true, false},
        {"no notice", false, false, false},
    };
    StartMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMaps(4, 4);
        for (int i = 0; i < 4; ++i) {
            for (auto& goal : Map(i).rewards) {
                // With an open goal wanted, only map 1 gets false and maps 0, 2 and 3 get true, so
                // the hint has one place to lead to. With allOlderRewarded set, every map gets
                // true.
                goal.isRewarded = i != 1 || c.allOlderRewarded;
            }
        }
        // Map 3 is the last open one, which makes maps 0 to 2 the older ones.
        levels->SetSelectedLevelIndex(3);
        hub->data.showTryOldLevels = c.notice;
        ShowLobby();
        StepSeconds(0.5f);
        EXPECT_EQ(Active(std::string(kLobby) + "/Levels/TryOldLevels"), c.hintShown);
        if (c.hintShown) {
            // Following the hint hides it, moves the carousel to map 1 and clears the saved
            // notice, so the hint is used up by one press.
            lobby->ExecuteButtonTryOldLevels();
            StepSeconds(1.0f);
            EXPECT_FALSE(Active(std::string(kLobby) + "/Levels/TryOldLevels"));
            EXPECT_EQ(levels->SelectedLevelIndex(), 1);
            EXPECT_FALSE(hub->data.showTryOldLevels);
            auto* warning = lobby->uiRewards->warningAnimation->GetComponent<engine::Animation>();
            EXPECT_TRUE(warning->isPlaying()) << "the goal bar draws the eye";
        }
        LeaveLobby();
    }
}

TEST_F(LobbyScreenTest, TheUpgradesButtonShowsWhatWaits) {
    // One unclaimed upgrade shows the mark; it takes a second one to start the animation too.
    struct Case {
        int unclaimed;
        bool mark;
        bool attention;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    StartMenu();
    auto* chain = quillory::AchievementsPreferences::Instance();
    ASSERT_NE(chain, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unclaimed);
        // The first few of three entries are unlocked and the rest are locked again, so nothing
        // carries over from the case before. With one unclaimed, entry 0 is unlocked and entries 1
        // and 2 are locked.
        for (int i = 0; i < 3; ++i) {
            chain->achievementSettings[static_cast<size_t>(i)].state =
                i < c.unclaimed ? quillory::AchievementState::unlocked : quillory::AchievementState::locked;
        }
        ShowLobby();
        EXPECT_EQ(Active(std::string(kLobby) + "/Achievements/Notification"), c.mark);
        EXPECT_EQ(lobby->achievementAnimation->isPlaying(), c.attention);
        EXPECT_FALSE(TextOf(std::string(kLobby) + "/Achievements/Meters").empty());
        EXPECT_FALSE(Active(std::string(kLobby) + "/Achievements/Completed"));
        LeaveLobby();
    }
}

// The upgrades button opens the upgrades with their rows, without the top bar; Back returns here.
TEST_F(LobbyScreenTest, TheUpgradesButtonOpensTheUpgradesAndTheirBackReturnsHere) {
    StartMenu();
    ShowLobby();
    StepSeconds(2.0f);
    ASSERT_TRUE(menu->allowInputs());
    TapAt(std::string(kLobby) + "/Achievements");
    // Waits at most 120 frames, and for the end of the switch as well as the new screen, so that
    // the checks and the tap on Back meet a settled screen.
    ASSERT_TRUE(StepUntil(
        [&] { return menu->CurrentScreen == quillory::Screens::Achievements && !menu->isSwitching; }, 120));
    StepSeconds(0.5f);
    const engine::GameObject* rows = At("MenuCanvas/Achievements/List/Content");
    ASSERT_NE(rows, nullptr);
    EXPECT_GT(rows->transform->childCount(), 0);
    EXPECT_FALSE(menu->uiMainBar->visibility());
    TapAt("MenuCanvas/Achievements/Back");
    EXPECT_TRUE(StepUntil(
        [&] { return menu->CurrentScreen == quillory::Screens::Lobby && !menu->isSwitching; }, 120));
}

TEST_F(LobbyScreenTest, TheTeamPlayBannerWaitsForTheFifthMapAndASecondSession) {
    // Both conditions are needed: four maps after five sessions show no banner, nor do five maps
    // in the first session.
    struct Case {
        bool fifthShown;
        int sessions;
        bool banner;
    } cases[] = {{false, 5, false}, {true, 2, true}, {true, 1, false}};
    StartMenu();
    for (const Case& c : cases) {
        OpenMaps(c.fifthShown ? 5 : 4, c.fifthShown ? 5 : 4);
        hub->data.appSessionCount = c.sessions;
        // Opened anew for each case just before the screen is shown, so a line naming the banner's
        // animator can only come from this visit.
        engine::LogCapture log;
        ShowLobby();
        EXPECT_EQ(Active(std::string(kLobby) + "/Multiplayer"), c.banner) << c.sessions;
        EXPECT_FALSE(log.Contains("Animator 'Multiplayer'")) << "a hidden banner is left alone";
        LeaveLobby();
    }
}

TEST_F(LobbyScreenTest, TheBannersWiggleComesEveryEightSecondsAcrossVisits) {
    StartMenu();
    OpenMaps(5, 5);
    hub->data.appSessionCount = 2;
    ShowLobby();
    engine::Animator* banner = lobby->multiplayerBannerAnimator.Get();
    ASSERT_NE(banner, nullptr);
    auto wiggling = [&] { return banner->GetCurrentAnimatorStateInfo().name == "MpBannerWiggle"; };
    // Frame counts stand for seconds at 60 frames each, so this watches for six seconds.
    EXPECT_FALSE(StepUntil(wiggling, 6 * 60)) << "not before eight seconds";
    LeaveLobby();
    ShowLobby();
    // Six seconds have passed on the first visit, so about two are left and 2.5 are enough. A wait
    // that began again with the visit would need eight.
    EXPECT_TRUE(StepUntil(wiggling, static_cast<int>(2.5f * 60))) << "the visit does not restart the wait";
    // Lets the clip run out, or the next search would find the same wiggle still playing. This
    // second and the six that follow make seven, still short of eight.
    StepSeconds(1.0f);
    EXPECT_FALSE(StepUntil(wiggling, 6 * 60)) << "and the next comes eight seconds later";
    EXPECT_TRUE(StepUntil(wiggling, 3 * 60));
}

TEST_F(LobbyScreenTest, FreeBatteriesAreADeveloperControlOnly) {
    // The editor profile fills the batteries from 2 to the maximum of 8, while the phone profile
    // leaves them at 2.
    struct Case {
        quillory::PlatformSettingsType profile;
        int battery;
    } cases[] = {{quillory::PlatformSettingsType::Editor, 8},
                 {quillory::PlatformSettingsType::AndroidMobile, 2}};
    StartMenu();
    for (const Case& c : cases) {
        quillory::BuildPreferences::Instance()->platformSettingsType = c.profile;
        SetBatteries(2, 8);
        ShowLobby();
        lobby->ExecuteButtonFreeBattery();
        EXPECT_EQ(static_cast<int>(hub->data.battery), c.battery);
        LeaveLobby();
    }
}

TEST_F(LobbyScreenTest, TheFreeCarPopupComesOnceAfterTheFreeCar) {
    StartMenu();
    hub->data.gotFreeCarLevel10 = true;
    hub->data.showedFreeCarLevel10 = false;
    ShowLobby();
    // The saved flag is set as soon as the lobby is shown, without waiting for the popup to be
    // answered.
    EXPECT_TRUE(hub->data.showedFreeCarLevel10);
    EXPECT_TRUE(popups->IsQueued(quillory::PopupType::FreeCar) || WaitForPopup("FreeCarPopup") != nullptr);
}

} // namespace
} // namespace lobby_tests
