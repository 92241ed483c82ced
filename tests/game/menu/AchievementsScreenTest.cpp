// The upgrade list as the player meets it: the screen placed from its template on a menu canvas,
// shown and hidden as the hub does, its rows read and its buttons tapped.
#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "game/menu/UiAchievementScrollItem.h"
#include "game/menu/UiScreenAchievements.h"
#include "game/ui/Controller.h"
#include "game/ui/UiScrollRectSnap.h"
#include "game/utility/Functions.h"
#include "tests/game/menu/ScreenFixture.h"

#include <array>
#include <cmath>

namespace {

using progress_tests::ChainTable;
using progress_tests::Link;
using quillory::AchievementState;
using quillory::AchievementType;
using quillory::MusicManager;
using quillory::UiAchievementScrollItem;
using quillory::UiScreenAchievements;

// Both the template to place and the first part of the path to its Back button.
constexpr const char* kScreen = "MenuAchievements";

// Every kind of upgrade once, in kind order, 1000 m apart; the first `reached` links open.
std::string EveryKind(int claimed, int unlocked) {
    // The position in this table is the kind's number, and the picture table further down is read
    // by the same index. A new kind must be added to both in the same place.
    static constexpr std::array<const char*, 26> kinds = {
        "fuelUpgrade",        "slowCops",           "coinUpgrade",           "cisternColliderUpgrade",
        "paintRequirements",  "policeTrigger",      "unlockCopFreezer",      "unlockCopTime",
        "unlockMicromachine", "unlockBrushUP",      "unlockSuperSwitch",     "unlockMagnet",
        "unlockTurbo",        "unlockInvisibility", "copFreezerTime",        "copTimeTime",
        "micromachineTime",   "brushUpTime",        "superSwitchTime",       "magnetTime",
        "turboTime",          "invisibilityTime",   "micromachineSizeBonus", "brushUPSizeBonus",
        "magnetSizeBonus",    "lastSaveFuelBonus"};
    std::vector<std::string> links;
    for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
        // The counts are laid end to end: with 2 claimed and 3 unlocked, links 0 and 1 are
        // claimed, 2 to 4 unlocked and the rest locked, which makes link 5 the one in progress.
        const char* state = i < claimed ? "claimed" : i < claimed + unlocked ? "unlocked" : "locked";
        // Link i is due at 1000 * (i + 1) metres, so link 5 stands at 6000 m. The states are
        // written out here, not worked out from the distance a test passes to Open.
        links.push_back(Link(kinds[static_cast<size_t>(i)], 1.0f, 1000 * (i + 1), state));
    }
    return ChainTable(links);
}

// A test calls Open to start the game and place the hidden screen, then ShowScreen to activate it,
// and only then reads rows through Row and Look, since the rows exist only while the screen is
// shown.
class AchievementsScreenTest : public menu_screen_tests::ScreenFixture {
protected:
    // The game on that chain with that lifetime distance, and the screen placed, not yet shown.
    void Open(const std::string& chainTable, int lifetimeMeters) {
        // The managers must be running before the distance is written and before the screen is
        // placed among them.
        StartGame(chainTable);
        hub->data.totalMetersTraveled = lifetimeMeters;
        AddCanvas();
        engine::GameObject* placed = Place(kScreen);
        ASSERT_NE(placed, nullptr);
        // The screen starts hidden, so ShowScreen is its first real opening, and a test can still
        // change its settings before that.
        placed->SetActive(false);
        screen = placed->GetComponent<UiScreenAchievements>();
        ASSERT_NE(screen, nullptr);
    }
    // Two frames let the rows be made and the list find its place. The sound log is emptied last,
    // so the counts in a test cover only what happens after the screen has opened.
    void ShowScreen() {
        screen->Activate();
        StepFrames(2);
        engine::AudioPlayLog::Clear();
    }
    // Gives null past the last row, or for any index while the list is empty. Only the upper end
    // is checked, so the index must not be negative.
    UiAchievementScrollItem* Row(int i) {
        return i < static_cast<int>(screen->items.size()) ? screen->items[static_cast<size_t>(i)].Get()
                                                          : nullptr;
    }
    // Which of the four looks the row shows.
    std::string Look(int i) {
        UiAchievementScrollItem* row = Row(i);
        if (!row) {
            return "<no row>";
        }
        // The names of all active parts are joined, so a row that wrongly shows two at once reads
        // "claim+locked" and fails a comparison with a single look. With no part active the result
        // is "none".
        std::string look;
        const std::pair<const char*, engine::GameObject*> parts[] = {
            {"claim", row->contentClaimReward.Get()},
            {"progress", row->contentInProgress.Get()},
            {"locked", row->contentLocked.Get()},
            {"claimed", row->contentRewarded.Get()}};
        for (const auto& [name, go] : parts) {
            // Activity in the hierarchy counts, so a part also reads as hidden when its row or the
            // whole screen is off.
            if (go && go->activeInHierarchy()) {
                look += (look.empty() ? "" : "+") + std::string(name);
            }
        }
        return look.empty() ? "none" : look;
    }
    // The parent of the rows. Its child count reveals leftover objects that the items list alone
    // would not show.
    engine::GameObject* Content() { return screen->scrollContent->gameObject; }

    // Owned by the scene, not by the fixture, and set by Open.
    UiScreenAchievements* screen = nullptr;
};

TEST_F(AchievementsScreenTest, EachRowShowsItsStateDistanceTextAndAlternatingBackground) {
    // Two claimed, three reached but not claimed, then locked: the sixth link is in progress.
    Open(EveryKind(2, 3), 5400);
    ShowScreen();
    ASSERT_EQ(screen->items.size(), 26u);
    struct Case {
        int row;
        const char* look;
    };
    // The samples sit on the borders between the states: 1 and 2, 4 and 5, 5 and 6, and both ends
    // of the list.
    for (const Case& c : {Case{0, "claimed"}, Case{1, "claimed"}, Case{2, "claim"}, Case{4, "claim"},
                          Case{5, "progress"}, Case{6, "locked"}, Case{25, "locked"}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Look(c.row), c.look);
        UiAchievementScrollItem* row = Row(c.row);
        // Rows count from 0, so the white background belongs to the odd ones: off on row 0, on for
        // row 1.
        EXPECT_EQ(row->whiteBackground->activeInHierarchy(), c.row % 2 == 1);
        EXPECT_EQ(row->currentDistanceObject->activeInHierarchy(), c.row == 5);
        EXPECT_EQ(row->meters->DisplayedText(), quillory::Functions::GetMetersFormat(1000 * (c.row + 1)));
        EXPECT_EQ(row->description->DisplayedText(), quillory::AchievementsPreferences::Instance()
                                                         ->achievementSettings[static_cast<size_t>(c.row)]
                                                         .GetRewardString());
    }
    // The row in progress shows the lifetime distance of 5400 m, not its own goal of 6000 m.
    EXPECT_EQ(Row(5)->currentDistance->DisplayedText(), "5,400 m");
    // The loop compares the text with the game's own formatter; the literal here pins the format
    // itself, thousands comma and unit included.
    EXPECT_EQ(Row(3)->meters->DisplayedText(), "4,000 m");
    // Likewise, the comparison in the loop would also hold if both texts were empty.
    EXPECT_NE(Row(3)->description->DisplayedText(), "");
}

TEST_F(AchievementsScreenTest, EveryKindShowsItsPowerUpPictureOrTheGenericUpgradeIcon) {
    // The links are in kind order, so the row index equals the kind number and the table below can
    // be read with it.
    Open(EveryKind(0, 0), 0);
    ShowScreen();
    // By kind number: the picture shown, empty for the generic upgrade icon.
    const std::array<const char*, 26> pictures = {"",
                                                  "",
                                                  "",
                                                  "",
                                                  "",
                                                  "",
                                                  "ui/powerup_CopFreezer",
                                                  "ui/powerup_CopTime",
                                                  "ui/powerup_Micromachine",
                                                  "ui/powerup_BrushUP",
                                                  "ui/powerup_SuperSwitch",
                                                  "ui/powerup_CashOMagnet",
                                                  "ui/powerup_Turbo",
                                                  "ui/powerup_Invisible",
                                                  "ui/powerup_CopFreezer",
                                                  "ui/powerup_CopTime",
                                                  "ui/powerup_Micromachine",
                                                  "ui/powerup_BrushUP",
                                                  "ui/powerup_SuperSwitch",
                                                  "ui/powerup_CashOMagnet",
                                                  "ui/powerup_Turbo",
                                                  "ui/powerup_Invisible",
                                                  "ui/powerup_Micromachine",
                                                  "ui/powerup_BrushUP",
                                                  "ui/powerup_CashOMagnet",
                                                  ""};
    ASSERT_EQ(screen->items.size(), pictures.size());
    for (size_t kind = 0; kind < pictures.size(); ++kind) {
        SCOPED_TRACE(kind);
        UiAchievementScrollItem* row = Row(static_cast<int>(kind));
        const std::string expected = pictures[kind];
        // Exactly one of the two pictures shows. Kind 6 has its power-up sprite on and the generic
        // icon off; kind 0 has it the other way round.
        EXPECT_EQ(row->achievementIcon->activeInHierarchy(), expected.empty());
        EXPECT_EQ(static_cast<bool>(row->icon->enabled), !expected.empty());
        // For the generic kinds the sprite is not compared, because the image that would draw it
        // is disabled.
        if (!expected.empty()) {
            EXPECT_EQ(row->icon->sprite, expected);
        }
    }
}

TEST_F(AchievementsScreenTest, TheListOpensWithTheFirstLockedUpgradeAtTheTopOfTheView) {
    // Links 0 to 11 are reached, so row 12 is the first locked one. The state decides this, not
    // the distance: 13500 m is already past that link's 13000 m, and it still shows as in
    // progress.
    Open(EveryKind(10, 2), 13500);
    ShowScreen();
    ASSERT_EQ(Look(12), "progress");
    // OnScreen counts y upwards here, so yMax is an upper edge. The row in progress has to meet
    // the view's top, and row 10 must have its lower edge at or above it.
    const engine::Rect view = OnScreen(screen->uiScrollRectSnap->scrollRect->gameObject);
    const engine::Rect row = OnScreen(Row(12)->gameObject);
    EXPECT_NEAR(row.yMax(), view.yMax(), 1.0f);
    // The rows before it lie above the view, out of sight.
    EXPECT_GT(OnScreen(Row(10)->gameObject).yMin(), view.yMax() - 1.0f);
}

TEST_F(AchievementsScreenTest, WithEveryUpgradeReachedNoRowIsInProgressAndTheListStaysAtItsStart) {
    // 20 claimed and 6 unlocked make up all 26 links, so no locked one is left for the list to
    // move to.
    Open(EveryKind(20, 6), 99000);
    ShowScreen();
    for (int i = 0; i < 26; ++i) {
        EXPECT_NE(Look(i), "progress") << i;
        EXPECT_FALSE(Row(i)->currentDistanceObject->activeInHierarchy()) << i;
    }
    const engine::Rect view = OnScreen(screen->uiScrollRectSnap->scrollRect->gameObject);
    // With nothing to move to, the first row's upper edge stays at the view's upper edge.
    EXPECT_NEAR(OnScreen(Row(0)->gameObject).yMax(), view.yMax(), 1.0f);
}

TEST_F(AchievementsScreenTest, TappingClaimPaysTheUpgradeRedrawsTheRowAndFocusesBack) {
    Open(ChainTable({Link("coinUpgrade", 0.1f, 1000, "claimed"), Link("unlockTurbo", 1.0f, 2000, "unlocked"),
                     Link("turboTime", 2.0f, 3000), Link("slowCops", 0.2f, 4000)}),
         2500);
    ShowScreen();
    ASSERT_EQ(Look(1), "claim");
    ASSERT_EQ(Look(2), "progress");
    // The focus is cleared so that the last check proves the claim put it on the back button, and
    // not that it was there from the opening.
    quillory::Controller::SetSelectedObject(nullptr);

    // The tap goes through the input system, so it also proves that the button is visible and can
    // be hit.
    Tap(Row(1)->contentClaimReward.Get());

    EXPECT_EQ(chain->achievementSettings[1].state, AchievementState::claimed);
    EXPECT_TRUE(chain->IsAchievementUnlocked(AchievementType::unlockTurbo));
    EXPECT_EQ(Played(MusicManager::SoundType::ClaimCoin), 1);
    EXPECT_EQ(Look(1), "claimed");
    // Claiming changes row 1 alone: row 2 was already the first locked link and stays the one in
    // progress.
    EXPECT_EQ(Look(2), "progress");
    EXPECT_EQ(Look(3), "locked");
    // The rows were redrawn, not made again.
    EXPECT_EQ(screen->items.size(), 4u);
    // The child count would give away old rows left beside new ones, which the items list could
    // hide.
    EXPECT_EQ(Content()->transform->childCount(), 4);
    EXPECT_EQ(quillory::Controller::lastSelection(), screen->backButton->gameObject);
}

TEST_F(AchievementsScreenTest, AFingerDragsTheListBackToTheReachedUpgradesAndClaimsOne) {
    // Rows 0 to 3 are claimed, 4 to 6 can be claimed and row 7 is in progress. The list opens on
    // row 7, so the claimable rows start above the view.
    Open(EveryKind(4, 3), 7500);
    ShowScreen();
    engine::GameObject* view = screen->uiScrollRectSnap->scrollRect->gameObject;
    UiAchievementScrollItem* reached = Row(5);
    ASSERT_EQ(Look(5), "claim");
    // Above the view while the list opens on the link in progress.
    EXPECT_GT(OnScreen(reached->gameObject).yMin(), OnScreen(view).yMax() - 1.0f);

    // With y counted upwards, a negative value drags the finger down, which pulls the earlier rows
    // into sight.
    Drag(view, {0.0f, -600.0f});
    const engine::Rect shown = OnScreen(view);
    const engine::Rect button = OnScreen(reached->contentClaimReward.Get());
    // The button has to lie wholly inside the view before the tap, or the tap might land on
    // something else.
    ASSERT_GE(button.yMin(), shown.yMin());
    ASSERT_LE(button.yMax(), shown.yMax());
    Tap(reached->contentClaimReward.Get());

    EXPECT_EQ(chain->achievementSettings[5].state, AchievementState::claimed);
    EXPECT_EQ(Look(5), "claimed");
    // The neighbour is still waiting, so the tap claimed just the row it hit.
    EXPECT_EQ(Look(4), "claim");
    EXPECT_EQ(Look(7), "progress");
}

TEST_F(AchievementsScreenTest, APadReachesTheClaimButtonsAboveTheViewAndBringsThemIntoSight) {
    Open(EveryKind(4, 3), 7500);
    ShowScreen();
    engine::InputScript connect;
    // The pad is connected by script at frame 0; the frames after it let the game switch to pad
    // control, which puts the focus on the back button.
    connect.PadConnect(0, 0);
    input->Play(connect);
    StepFrames(3);
    ASSERT_TRUE(quillory::Controller::IsEnabled());
    ASSERT_EQ(quillory::Controller::selectedObject(), screen->backButton->gameObject);
    const engine::Rect view = OnScreen(screen->uiScrollRectSnap->scrollRect->gameObject);
    // Up, and up again: each claim button the focus lands on lies inside the view.
    for (int press = 0; press < 3; ++press) {
        SCOPED_TRACE(press);
        engine::InputScript up;
        // Pressed at frame 0 and released at frame 2; the four frames stepped below cover both, so
        // each pass is one separate press.
        up.PadButtonDown(0, 0, engine::GamepadButton::DpadUp)
            .PadButtonUp(2, 0, engine::GamepadButton::DpadUp);
        input->Play(up);
        StepFrames(4);
        engine::GameObject* selected = quillory::Controller::selectedObject();
        ASSERT_NE(selected, nullptr);
        // The focus must have left the back button for the list's content. The three presses climb
        // through the claimable rows from 6 over 5 to 4.
        ASSERT_TRUE(selected->transform->IsChildOf(Content()->transform)) << selected->name;
        const engine::Rect shown = OnScreen(selected);
        // The list has to scroll along with the focus, because these rows start above the view.
        // Half a pixel is allowed for rounding.
        EXPECT_GE(shown.yMin(), view.yMin() - 0.5f);
        EXPECT_LE(shown.yMax(), view.yMax() + 0.5f);
    }
    // The last press reached the first reached upgrade; A claims it.
    EXPECT_EQ(quillory::Controller::selectedObject(), Row(4)->contentClaimReward.Get());
    engine::InputScript a;
    a.PadButtonDown(0, 0, engine::GamepadButton::South).PadButtonUp(1, 0, engine::GamepadButton::South);
    input->Play(a);
    // The frames cover the press and the release; the claimed row loses its button, so the focus
    // has to go back to the back button.
    StepFrames(3);
    EXPECT_EQ(chain->achievementSettings[4].state, AchievementState::claimed);
    EXPECT_EQ(quillory::Controller::selectedObject(), screen->backButton->gameObject);
}

TEST_F(AchievementsScreenTest, AClaimOnARowNotReachedOrAlreadyClaimedDoesNothing) {
    Open(ChainTable({Link("coinUpgrade", 0.1f, 1000, "claimed"), Link("unlockTurbo", 1.0f, 2000, "unlocked"),
                     Link("turboTime", 2.0f, 3000)}),
         2500);
    ShowScreen();
    // Link 0 raises this value and is already claimed, so paying it a second time would change the
    // number.
    const float coinsBefore = chain->GetAchievementValue(AchievementType::coinUpgrade);
    // Row 0 is already claimed and row 2 is still locked, the two cases in which a claim must be
    // refused.
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        const AchievementState before = chain->achievementSettings[static_cast<size_t>(i)].state;
        // Called directly, because neither row shows a claim button that could be tapped.
        Row(i)->ExecuteButtonClaim();
        EXPECT_EQ(chain->achievementSettings[static_cast<size_t>(i)].state, before);
    }
    EXPECT_FLOAT_EQ(chain->GetAchievementValue(AchievementType::coinUpgrade), coinsBefore);
    EXPECT_EQ(Played(MusicManager::SoundType::ClaimCoin), 0);
    // A row drawn before its link was claimed elsewhere pays nothing twice.
    chain->ClaimCompletedAchievement(1);
    // The claim made straight on the chain may leave a sound in the log; emptying it leaves only
    // what the row's own call plays.
    engine::AudioPlayLog::Clear();
    // The row was drawn while the link could be claimed, so the refusal must come from the chain's
    // present state and not from the look of the row.
    Row(1)->ExecuteButtonClaim();
    EXPECT_EQ(Played(MusicManager::SoundType::ClaimCoin), 0);
}

TEST_F(AchievementsScreenTest, RowsAreMadeOnEveryVisitAndGoneWhenTheScreenIsLeft) {
    Open(EveryKind(3, 1), 4500);
    // Several visits, because rows left over from one would show up as a higher count on the next:
    // 52 children instead of 26.
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        ShowScreen();
        EXPECT_EQ(screen->items.size(), 26u);
        EXPECT_EQ(Content()->transform->childCount(), 26);
        EXPECT_EQ(Look(4), "progress");
        screen->Deactivate();
        // Destroyed objects may leave the hierarchy only at the end of a frame, so the children
        // are counted after two more.
        StepFrames(2);
        EXPECT_TRUE(screen->items.empty());
        EXPECT_EQ(Content()->transform->childCount(), 0);
    }
}

TEST_F(AchievementsScreenTest, BackClicksAndAsksTheHubForThePreRoundScreen) {
    Open(EveryKind(0, 1), 1000);
    ShowScreen();
    // Opening the screen puts the focus on the back button even though no pad is connected.
    EXPECT_EQ(quillory::Controller::lastSelection(), screen->backButton->gameObject);
    Tap(std::string(kScreen) + "/Back");
    EXPECT_EQ(Played(MusicManager::SoundType::Click), 1);
    // The fixture's menu records each request for a screen. Exactly one is expected, so a tap that
    // asked twice would fail here.
    ASSERT_EQ(menu->switches.size(), 1u);
    EXPECT_EQ(menu->switches[0].first, quillory::Screens::Lobby);
    EXPECT_FLOAT_EQ(menu->switches[0].second, 0.3f);
}

TEST_F(AchievementsScreenTest, ARowTemplateWithoutItsComponentIsReportedAndMakesNoRows) {
    Open(EveryKind(0, 1), 1000);
    // The template name is changed after placing and before showing, which works because the rows
    // are made only when the screen opens.
    screen->itemPrefab.name = "SimplePopup";
    ShowScreen();
    EXPECT_TRUE(screen->items.empty());
    StepFrames(2);
    // Besides the empty items list, no half-made copy of the wrong template may remain under the
    // content once the frames have passed.
    EXPECT_EQ(Content()->transform->childCount(), 0);
}

} // namespace
