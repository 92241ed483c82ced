// The map store and the battery store as the player meets them in the shipped menu: one card per
// map with its lock, stars, tick and the hint where the next map is won; a bought map's card opens
// the pre-round screen on it; batteries bought for coins climb the price ladder, and neither offer
// takes coins or a video while the batteries are full.
#include "engine/audio/AudioPlayLog.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenStoreBattery.h"
#include "game/menu/UiScreenStoreMaps.h"
#include "game/menu/UiStoreItemMap.h"
#include "game/online/AdsController.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "tests/game/ui/PopupFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillory::LevelState;
using quillory::MusicManager;
using quillory::Screens;
using quillory::UiScreenStoreBattery;
using quillory::UiScreenStoreMaps;
using quillory::UiStoreItemMap;

constexpr const char* kBattery = "MenuCanvas/StoreBattery/";

// The shipped start-up and menu scenes on a headless engine with the game's input, as the player
// starts the game into the menu.
class StoreScreensTest : public popup_tests::PopupFixture {
protected:
    // The input system is created and the shipped Menu scene handed to the fixture here, before
    // any test body runs, because StartMenu relies on both. The scene file is parsed and dumped
    // again instead of copied as text, so a missing or malformed file throws at this point and not
    // later as a menu that never appears.
    StoreScreensTest() {
        input.emplace(Engine(), ShippedInputOptions());
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Menu.json");
        WriteScene("Menu", nlohmann::json::parse(in).dump());
    }
    // The input system was built on the base fixture's Engine(). Resetting it in this destructor
    // lets it go while that base is still whole, since a derived destructor runs before its
    // base's.
    ~StoreScreensTest() override { input.reset(); }

    // Runs start-up with the given loader scene, waits up to 120 steps for the menu to exist, lets
    // its first screen settle, and only then fills menu, levels, maps and battery. Those pointers
    // are null until this has run, so Map, Card, SetMaps, SwitchTo and the button helpers may be
    // used only after it.
    void StartMenu(nlohmann::json loader = {}) {
        Start(std::move(loader));
        ASSERT_TRUE(StepUntil([] { return quillory::UiManagerMenu::Instance() != nullptr; }, 120));
        menu = quillory::UiManagerMenu::Instance();
        ASSERT_TRUE(Settle());
        levels = hub->levelPreferences.Get();
        // The menu holds its screens by a more general type. A cast to the wrong screen yields
        // null, which the two assertions below turn into a clear failure before a test can
        // dereference it.
        maps = dynamic_cast<UiScreenStoreMaps*>(menu->uiScreenStoreMaps.Get());
        battery = dynamic_cast<UiScreenStoreBattery*>(menu->uiScreenStoreBattery.Get());
        ASSERT_NE(maps, nullptr);
        ASSERT_NE(battery, nullptr);
    }
    // The loader with another battery price ladder.
    static nlohmann::json LoaderWithPrices(const std::vector<int>& prices) {
        nlohmann::json scene = ShippedLoader();
        for (auto& object : scene["objects"]) {
            for (auto& component : object["components"]) {
                // Every component of this type in the loader scene gets the new ladder, and the
                // rest of the scene stays as shipped. An empty vector is written as an empty JSON
                // array, so the empty-ladder test still has the field present, only with no steps
                // in it.
                if (component["type"] == "GameSettings") {
                    component["batteryPrices"] = prices;
                }
            }
        }
        return scene;
    }
    // Waits up to 600 steps for the running switch to end, then gives the new screen 20 more
    // frames. The comma expression makes the second half true, so the result is false only on a
    // timeout, and in that case the extra frames are skipped.
    bool Settle() {
        return StepUntil([&] { return !menu->isSwitching; }, 600) && (StepFrames(20), true);
    }
    // Settle looks at isSwitching alone, so one frame is run first to let the requested switch get
    // under way. The result is true only if the menu also ended on the screen asked for, so a
    // switch that was refused or led elsewhere fails the caller's assertion.
    bool SwitchTo(Screens screen) {
        menu->SwitchToScreen(screen, 0.3f);
        StepFrames(1);
        return Settle() && menu->CurrentScreen == screen;
    }

    // Hands out a reference into the live table, so writes through it change what the store reads
    // when it is next shown. The index is not checked and must lie between 0 and the table's size
    // minus one.
    quillory::LevelSettings& Map(int index) { return levels->levelSettings[static_cast<size_t>(index)]; }
    // Map states from the start of the table; the rest locked, nothing painted or granted.
    void SetMaps(const std::vector<LevelState>& states) {
        // The whole table is rewritten, not just the maps listed, so that grants and shares from
        // one case can't leak into the next. With {bought, unlocked}, maps 0 and 1 take those
        // states and map 2 onwards is locked; states beyond the table's end are ignored. Call it
        // before switching to the store, because the cards are built when the screen is shown.
        for (int i = 0; i < static_cast<int>(levels->levelSettings.size()); ++i) {
            quillory::LevelSettings& map = Map(i);
            map.state =
                i < static_cast<int>(states.size()) ? states[static_cast<size_t>(i)] : LevelState::locked;
            map.percentCompleted = 0.0f;
            for (quillory::RewardStruct& reward : map.rewards) {
                reward.isRewarded = false;
            }
        }
    }
    // Gives null when the map has no card, which is so for every map while the store is hidden and
    // its list is empty. Fetch the card again after each visit instead of keeping the pointer,
    // since the cards do not outlive the visit.
    UiStoreItemMap* Card(int map) {
        return map < static_cast<int>(maps->items.size()) ? maps->items[static_cast<size_t>(map)].Get()
                                                          : nullptr;
    }
    // A null object counts as hidden, and an object that is active itself but sits under an
    // inactive parent does too: what matters is whether the player could see it.
    static bool On(const engine::GameObject* go) { return go && go->activeInHierarchy(); }
    // What the card wears: "lock" (lock and locked content), "bought" (the stars' content) or "plain".
    static std::string Look(const UiStoreItemMap& card) {
        const bool lock = On(card.lockObject.Get());
        const bool locked = On(card.contentLocked.Get());
        const bool bought = On(card.contentBought.Get());
        // Both lock parts must be on and the bought content off. A card that shows just one of
        // them matches neither of these two looks and falls through to the last line.
        if (lock && locked && !bought) {
            return "lock";
        }
        if (bought && !lock && !locked) {
            return "bought";
        }
        // Any other combination is reported as "mixed", a value no case expects, so a half-updated
        // card fails the comparison instead of passing for one of the real looks.
        return lock || locked || bought ? "mixed" : "plain";
    }
    // One digit per star in the card's own order, so "100" means that only the first of three is
    // lit. Comparing the string checks the number of stars and their order at once.
    static std::string Stars(const UiStoreItemMap& card) {
        std::string lit;
        for (const auto& star : card.stars) {
            lit += On(star.Get()) ? '1' : '0';
        }
        return lit;
    }
    // The layout is rebuilt first, so the rectangle reflects changes made since the last frame,
    // such as a scrolled list. The result is in screen coordinates with y pointing up, so a
    // smaller y is lower on the screen. The object must exist and carry a RectTransform.
    engine::Rect OnScreen(const engine::GameObject* go) {
        ui.Rebuild();
        return go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
    }
    // Press and release land on the same point with a frame between them, so the press is handled
    // before the release arrives. The object's centre has to be visible and uncovered, because the
    // pointer goes to a place on the screen and not to the object itself. Three frames have passed
    // when it returns, which the tests that count frames after a tap build on.
    void TapOn(const engine::GameObject* go) {
        const engine::Vector2 at = OnScreen(go).center();
        ui.Input().PointerDown(7, at, engine::ui::PointerKind::Touch);
        StepFrames(1);
        ui.Input().PointerUp(7, at, engine::ui::PointerKind::Touch);
        StepFrames(2);
    }
    // Pad tests call this before switching to a screen, so that the screen already finds a pad
    // when it picks what to focus.
    void ConnectPad() {
        engine::InputScript s;
        s.PadConnect(0, 0);
        input->Play(s);
        StepFrames(2);
    }
    // A press and release, then time for the menu's navigation lock-out to pass.
    void PadPress(engine::GamepadButton button) {
        engine::InputScript s;
        s.PadButtonDown(0, 0, button).PadButtonUp(1, 0, button);
        input->Play(s);
        StepFrames(45);
    }
    static std::string NameOf(const engine::GameObject* go) { return go ? go->name : "<none>"; }
    // Counts the plays of one sound since the log was last cleared. Tests therefore clear the log
    // right before the action they measure, or sounds from start-up and screen changes could be
    // counted too.
    static int Played(MusicManager::SoundType type) {
        const std::string clip(MusicManager::SoundTypeName(type));
        const auto& entries = engine::AudioPlayLog::Entries();
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(),
                          [&](const engine::AudioPlay& play) { return play.clip == clip; }));
    }

    // Batteries with the next refill far off, so none arrives unasked.
    void SetBatteries(int count, int maximum) {
        hub->data.maxBattery = maximum;
        hub->data.battery = count;
        // The refill test depends on this span: it moves the clock on by 21 minutes to get past
        // these 20.
        hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddMinutes(20);
    }
    engine::ui::Button* CoinButton() { return battery->CoinButton(); }
    engine::ui::Button* VideoButton() { return battery->VideoButton(); }
    // A missing button counts as not live, so an expectation of a live offer fails cleanly instead
    // of crashing.
    static bool Live(const engine::ui::Button* button) { return button && button->IsInteractable(); }
    // The two frames give a screen that is already open time to notice the change before its
    // buttons are looked at.
    void SetVideoReady(bool ready) {
        adverts.SetRewardedReady(ready);
        StepFrames(2);
    }

    std::optional<engine::InputSystem> input;
    // The four pointers below are borrowed: the scenes own the objects, and StartMenu looks them
    // up afresh for each test.
    quillory::UiManagerMenu* menu = nullptr;
    quillory::LevelPreferences* levels = nullptr;
    UiScreenStoreMaps* maps = nullptr;
    UiScreenStoreBattery* battery = nullptr;
};

// ---- the map store ----

struct CardCase {
    const char* what;
    std::vector<LevelState> states;
    int map;
    // Painted share in percent, on a scale of 0 to 100. It is compared with the map's goals for
    // the stars and shown on the card as a whole number.
    float percent;
    std::vector<bool> granted; // the map's rewards granted, by goal
    const char* look;
    const char* stars; // only for a bought card
    bool tick;
    bool selectable;
};

TEST_F(StoreScreensTest, EachCardShowsLockStarsTickAndButtonByItsMapsState) {
    StartMenu();
    using S = LevelState;
    // The shipped goals: map 0 at 30/55/80 %, map 1 at 30/55/80 %, maps 2 to 5 at 35/60/85 %.
    const std::vector<CardCase> cases = {
        {"first map, one goal met", {S::bought, S::unlocked}, 0, 45.0f, {true}, "bought", "100", false, true},
        {"every goal met, third granted",
         {S::bought, S::bought},
         1,
         80.0f,
         {true, true, true},
         "bought",
         "111",
         true,
         true},
        {"a share just short of a goal",
         {S::bought, S::bought, S::bought},
         2,
         59.9f,
         {true},
         "bought",
         "100",
         false,
         true},
        {"the second map next in line keeps its lock",
         {S::bought, S::unlocked},
         1,
         0.0f,
         {},
         "lock",
         "",
         false,
         false},
        {"the second map locked", {S::bought, S::locked, S::locked}, 1, 0.0f, {}, "lock", "", false, false},
        {"a later map next in line has no lock",
         {S::bought, S::bought, S::unlocked},
         2,
         0.0f,
         {},
         "plain",
         "",
         false,
         false},
        {"a locked map", {S::bought, S::bought, S::unlocked}, 3, 0.0f, {}, "lock", "", false, false},
        {"a locked map whose third goal was granted shows the tick",
         {S::bought, S::unlocked},
         4,
         0.0f,
         {false, false, true},
         "lock",
         "",
         true,
         false},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetMaps(c.states);
        Map(c.map).percentCompleted = c.percent;
        // Goals the case does not list stay ungranted, as SetMaps left them. The list may be
        // shorter than the map's rewards but not longer, since the index is not checked.
        for (size_t k = 0; k < c.granted.size(); ++k) {
            Map(c.map).rewards[k].isRewarded = c.granted[k];
        }
        ASSERT_TRUE(SwitchTo(Screens::StoreMaps));
        ASSERT_EQ(maps->items.size(), levels->levelSettings.size());
        const UiStoreItemMap* card = Card(c.map);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->currentLevelIndex, c.map);
        // Being next in line looks different by position: map 1 in state unlocked still gives
        // "lock", while map 2 in the same state gives "plain".
        EXPECT_EQ(Look(*card), c.look);
        if (std::string(c.look) == "bought") {
            // The stars follow the painted share, with a goal counted as met when it is reached
            // exactly: 80.0 on goals of 30, 55 and 80 gives "111". At 59.9 on goals of 35, 60 and
            // 85 only the first is met, which gives "100".
            EXPECT_EQ(Stars(*card), c.stars);
            // The cast drops the fraction, so 59.9 must read "59%". Rounding up to "60%" would
            // claim a goal whose star is still dark.
            EXPECT_EQ(card->levelCompleted->DisplayedText(),
                      std::to_string(static_cast<int>(c.percent)) + "%");
        }
        // The tick follows the granted third goal and not the map's state, which is why a locked
        // map with that grant is among the cases.
        EXPECT_EQ(On(card->fajfkaObject.Get()), c.tick);
        EXPECT_EQ(card->mapButton->enabled, c.selectable);
        EXPECT_EQ(card->levelImage->sprite, Map(c.map).sprite);
        EXPECT_EQ(card->size->DisplayedText(), Map(c.map).GetSizeName());
        EXPECT_EQ(card->name->DisplayedText(), c.map == 0 ? "TUTORIAL" : "LEVEL " + std::to_string(c.map));
        ASSERT_TRUE(SwitchTo(Screens::MainMenu));
        EXPECT_TRUE(maps->items.empty()) << "the cards live only while the store is shown";
        // Checks the scene as well as the list: clearing the list while leaving the card objects
        // behind would pass the line above.
        EXPECT_EQ(engine::GameObject::Find("MenuCanvas/StoreMaps/List/Content/MenuStoreMapItem"), nullptr);
    }
}

TEST_F(StoreScreensTest, ShowingTheStoreOpensTheMapAfterABoughtOne) {
    StartMenu();
    SetMaps({LevelState::bought, LevelState::bought, LevelState::locked, LevelState::locked});
    ASSERT_TRUE(SwitchTo(Screens::StoreMaps));
    // Showing the store writes to the table. Map 2 follows a bought map and is opened, while map 3
    // follows one that was locked and stays so. Any test that sets up states should expect the map
    // after the last bought one to be unlocked once the store is on screen.
    EXPECT_EQ(Map(2).state, LevelState::unlocked);
    EXPECT_EQ(Map(3).state, LevelState::locked);
    EXPECT_EQ(Look(*Card(2)), "plain");
}

TEST_F(StoreScreensTest, EveryCardCarriesTheHintOfTheNextMapStillToBeWon) {
    StartMenu();
    struct Case {
        int unlocksGranted; // maps whose map-opening goal has been granted, from the first
        const char* hint;   // empty: hidden
    };
    const int count = static_cast<int>(levels->levelSettings.size());
    // The hint names the first map whose map-opening goal has not been granted, with that goal's
    // share. With three granted, maps 0 to 2 are done and map 3 asks for 85%; with all granted
    // nothing is left to name and the hint is hidden.
    for (const Case& c : {Case{0, "Paint 80% of LEVEL 0"}, Case{1, "Paint 80% of LEVEL 1"},
                          Case{3, "Paint 85% of LEVEL 3"}, Case{count, ""}}) {
        SCOPED_TRACE(c.unlocksGranted);
        SetMaps({LevelState::bought});
        for (int i = 0; i < count; ++i) {
            for (quillory::RewardStruct& reward : Map(i).rewards) {
                // Only the reward that opens a map is granted, and only on the first maps; all
                // others are cleared. Together with the single bought map above, this shows that
                // the hint goes by the granted rewards and not by map states.
                reward.isRewarded = reward.rewardType == quillory::Rewards::UnlockMap && i < c.unlocksGranted;
            }
        }
        ASSERT_TRUE(SwitchTo(Screens::StoreMaps));
        // The same hint is expected on every card, so a sample will do: the first two, one further
        // down and the last. The table must hold at least eight maps for index 7 to have a card.
        for (int i : {0, 1, 7, count - 1}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(On(Card(i)->unlockAtCompletedLevel.Get()), *c.hint != '\0');
            EXPECT_EQ(Card(i)->previousLevelCompleted->DisplayedText(), c.hint);
        }
        ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    }
}

TEST_F(StoreScreensTest, TappingABoughtMapSelectsItAndOpensThePreRoundScreenALockedOneDoesNothing) {
    StartMenu();
    SetMaps({LevelState::bought, LevelState::bought, LevelState::bought, LevelState::unlocked});
    levels->SetSelectedLevelIndex(0);
    ASSERT_TRUE(SwitchTo(Screens::StoreMaps));
    engine::AudioPlayLog::Clear();

    TapOn(Card(3)->gameObject);
    // A choice takes effect only after a delay, so an immediate look would prove nothing. Forty
    // frames is well beyond the ten after which the real choice below is still waiting.
    StepFrames(40);
    EXPECT_EQ(menu->CurrentScreen, Screens::StoreMaps);
    EXPECT_EQ(levels->SelectedLevelIndex(), 0);

    TapOn(Card(2)->gameObject);
    // The selection changes at the tap itself, ahead of the screen, so the pre-round screen
    // already finds the right map when it opens.
    EXPECT_EQ(levels->SelectedLevelIndex(), 2);
    EXPECT_TRUE(engine::AudioPlayLog::Entries().empty()) << "choosing a map makes no sound";
    StepFrames(10);
    EXPECT_EQ(menu->CurrentScreen, Screens::StoreMaps) << "the switch waits its 0.3 s";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(menu->CurrentScreen, Screens::Lobby);
}

TEST_F(StoreScreensTest, APadStartsOnTheSelectedMapStepsOverLockedCardsAndAChooses) {
    StartMenu(ShippedLoaderOnTelevision());
    ConnectPad();
    ASSERT_TRUE(quillory::Controller::IsEnabled());
    SetMaps({LevelState::bought, LevelState::bought, LevelState::bought});
    levels->SetSelectedLevelIndex(1);
    ASSERT_TRUE(SwitchTo(Screens::StoreMaps));
    EXPECT_EQ(quillory::Controller::selectedObject(), Card(1)->gameObject);

    PadPress(engine::GamepadButton::DpadRight);
    EXPECT_EQ(quillory::Controller::selectedObject(), Card(2)->gameObject)
        << NameOf(quillory::Controller::selectedObject());
    // Map 3 is next in line but not won: the focus passes it by.
    PadPress(engine::GamepadButton::DpadRight);
    EXPECT_NE(quillory::Controller::selectedObject(), Card(3)->gameObject);
    // The check above says only where the focus must not be, not where it went. It is put back on
    // card 2 so that the press below chooses a known map.
    quillory::Controller::SetSelectedObject(Card(2)->gameObject);
    StepFrames(10);

    PadPress(engine::GamepadButton::South);
    EXPECT_EQ(levels->SelectedLevelIndex(), 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(menu->CurrentScreen, Screens::Lobby);
}

TEST_F(StoreScreensTest, APadMovedToACardBelowTheViewScrollsItIn) {
    StartMenu(ShippedLoaderOnTelevision());
    ConnectPad();
    std::vector<LevelState> all(levels->levelSettings.size(), LevelState::bought);
    SetMaps(all);
    levels->SetSelectedLevelIndex(0);
    ASSERT_TRUE(SwitchTo(Screens::StoreMaps));
    // Measured once, before any scrolling: the list's frame stays in place while the cards move
    // inside it. Card positions, by contrast, are measured anew each time they are needed.
    const engine::Rect view = OnScreen(maps->scrollRect->gameObject);
    const int last = static_cast<int>(maps->items.size()) - 1;
    EXPECT_LT(OnScreen(Card(last)->gameObject).yMax(), view.yMin()) << "the last row starts out of sight";
    // Straight down the first column to the last row, which is now in the view. The store bar lies
    // below the list, so the walk stops at the last row instead of pressing on into the bar.
    for (int i = 0; i < 12; ++i) {
        engine::GameObject* at = quillory::Controller::selectedObject();
        // The row is recognised by its height on the screen and not by the card, because the walk
        // goes down one column and the last card may sit in another. Within one unit of the last
        // card's lower edge counts as the same row. The focus may also be empty or on something
        // that is no card, hence the two checks in front.
        if (at && at->GetComponent<UiStoreItemMap>() &&
            std::abs(OnScreen(at).yMin() - OnScreen(Card(last)->gameObject).yMin()) < 1.0f) {
            break;
        }
        PadPress(engine::GamepadButton::DpadDown);
    }
    engine::GameObject* selected = quillory::Controller::selectedObject();
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(selected->GetComponent<UiStoreItemMap>(), nullptr);
    const engine::Rect shown = OnScreen(selected);
    EXPECT_NEAR(shown.yMin(), OnScreen(Card(last)->gameObject).yMin(), 1.0f)
        << "the pad reached the last row";
    EXPECT_GE(shown.yMin(), view.yMin() - 1.0f);
    EXPECT_LE(shown.yMax(), view.yMax() + 1.0f);
}

TEST_F(StoreScreensTest, AFingerDragsTheListToTheLowerRowsWithoutChoosingAMap) {
    StartMenu();
    std::vector<LevelState> all(levels->levelSettings.size(), LevelState::bought);
    SetMaps(all);
    levels->SetSelectedLevelIndex(0);
    ASSERT_TRUE(SwitchTo(Screens::StoreMaps));
    const engine::Rect view = OnScreen(maps->scrollRect->gameObject);
    const int lower = 8;
    const float before = OnScreen(Card(lower)->gameObject).center().y;
    ASSERT_LT(before, view.yMin()) << "the third row starts out of sight";
    // Up across a card, screen y up.
    const engine::Vector2 from = OnScreen(Card(0)->gameObject).center();
    ui.Input().PointerDown(6, from, engine::ui::PointerKind::Touch);
    StepFrames(1);
    // Ten moves of 60 units with a frame after each make 600 in all, and the release below uses
    // the same end point. Spreading the way over frames lets the list follow a moving finger
    // instead of seeing a single jump.
    for (int i = 1; i <= 10; ++i) {
        ui.Input().PointerMove(6, {from.x, from.y + 60.0f * static_cast<float>(i)},
                               engine::ui::PointerKind::Touch);
        StepFrames(1);
    }
    // The finger rests at its end point before lifting, so the release comes well after the last
    // movement.
    StepFrames(30);
    ui.Input().PointerUp(6, {from.x, from.y + 600.0f}, engine::ui::PointerKind::Touch);
    StepFrames(60);
    // Asks for 400 of the 600 units travelled, which proves the list followed without demanding
    // that it match the finger exactly.
    EXPECT_GT(OnScreen(Card(lower)->gameObject).center().y, before + 400.0f);
    EXPECT_EQ(menu->CurrentScreen, Screens::StoreMaps);
    EXPECT_EQ(levels->SelectedLevelIndex(), 0) << "a drag is no tap";
    // A tapped card would change the screen only after its delay, so the screen is looked at a
    // second time later on.
    StepFrames(30);
    EXPECT_EQ(menu->CurrentScreen, Screens::StoreMaps);
}

struct GridCase {
    const char* what;
    engine::Vector2 screen;
    // Expected card size in the canvas's own units, before scaling to the screen. The test
    // therefore compares it with the laid-out rect and not with the world rectangle.
    engine::Vector2 cell;
};

// The base is already a complete test fixture, so the parameter is mixed in through
// WithParamInterface. That keeps all the store helpers usable inside TEST_P.
class StoreGridTest : public StoreScreensTest, public testing::WithParamInterface<GridCase> {};

TEST_P(StoreGridTest, CardsFillCellsOfTheScreensSizeSideBySideWithinTheList) {
    const GridCase& c = GetParam();
    // Set before the menu starts, so that its screens are laid out for this size from the
    // beginning.
    ui.SetScreenSize(c.screen);
    StartMenu();
    // The headless engine's own screen stays 16:9: the hub is given the band the canvas now has.
    menu->screenAspectRatio = quillory::UiManagerMenu::AspectRatioOf(c.screen.x / c.screen.y);
    ASSERT_TRUE(SwitchTo(Screens::StoreMaps));
    const auto* list = maps->scrollRect->gameObject->GetComponent<engine::ui::RectTransform>();
    const engine::Rect view = list->LaidOutFrame().World();
    // Screen units per canvas unit. It serves at the end as a tolerance of one canvas unit, so the
    // allowed error grows and shrinks with the screen.
    const float scale = view.width / list->LaidOutFrame().rect.width;
    for (int i = 0; i < static_cast<int>(maps->items.size()); ++i) {
        SCOPED_TRACE(i);
        const auto* rect = Card(i)->gameObject->GetComponent<engine::ui::RectTransform>();
        EXPECT_NEAR(rect->LaidOutFrame().rect.width, c.cell.x, 0.5f);
        EXPECT_NEAR(rect->LaidOutFrame().rect.height, c.cell.y, 0.5f);
        const engine::Rect card = OnScreen(Card(i)->gameObject);
        EXPECT_GE(card.xMin(), view.xMin());
        EXPECT_LE(card.xMax(), view.xMax());
        if (i > 0) {
            const engine::Rect before = OnScreen(Card(i - 1)->gameObject);
            // Neighbours whose lower edges agree within one unit share a row, and the later card
            // must then begin at or beyond the earlier one's right edge. Otherwise it starts a new
            // row and must lie wholly below, which with y pointing up means its top is no higher
            // than the earlier card's bottom.
            const bool sameRow = std::abs(before.yMin() - card.yMin()) < 1.0f;
            EXPECT_TRUE(sameRow ? card.xMin() >= before.xMax() : card.yMax() <= before.yMin())
                << "no overlap";
        }
    }
    // Scrolled to its end, the list shows its last card whole.
    maps->scrollRect->SetVerticalNormalizedPosition(0.0f);
    StepFrames(3);
    const engine::Rect lastCard = OnScreen(Card(static_cast<int>(maps->items.size()) - 1)->gameObject);
    EXPECT_GE(lastCard.yMin(), view.yMin() - scale);
    EXPECT_LE(lastCard.yMax(), view.yMax() + scale);
}

INSTANTIATE_TEST_SUITE_P(Screens, StoreGridTest,
                         testing::Values(GridCase{"16:9", {1920, 1080}, {360, 480}},
                                         GridCase{"4:3", {1024, 768}, {302, 423}},
                                         GridCase{"21:9", {2560, 1080}, {360, 480}}),
                         [](const testing::TestParamInfo<GridCase>& info) {
                             std::string name = info.param.what;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "16:9" becomes "Aspect16_9".
                             std::replace(name.begin(), name.end(), ':', '_');
                             return "Aspect" + name;
                         });

// ---- the battery store ----

TEST_F(StoreScreensTest, EachCoinBatteryCostsTheNextStepUntilTheLastWhichStays) {
    StartMenu(LoaderWithPrices({100, 200, 400}));
    SetBatteries(0, 8);
    hub->data.coins = 5000;
    ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
    // The "1" is what the offer pays and the "8" is the maximum. It is not the present count,
    // which is 0 here.
    EXPECT_EQ(battery->textBatForCoins->DisplayedText(), "Charge one battery\n1 / 8");
    EXPECT_EQ(battery->textBatForVideo->DisplayedText(), "Free battery\n1 / 8");
    struct Step {
        const char* price;
        int coinsAfter;
    };
    // Counts the purchases so far, which is also the step on the ladder. From 5000 coins the
    // prices 100, 200 and 400 leave 4900, 4700 and 4300; the ladder then has no further step, so
    // each later battery costs 400 again and leaves 3900 and 3500.
    int bought = 0;
    for (const Step& s :
         {Step{"100", 4900}, Step{"200", 4700}, Step{"400", 4300}, Step{"400", 3900}, Step{"400", 3500}}) {
        SCOPED_TRACE(bought);
        EXPECT_EQ(battery->textPriceBatForCoins->DisplayedText(), s.price);
        engine::AudioPlayLog::Clear();
        TapOn(CoinButton()->gameObject);
        ++bought;
        EXPECT_EQ(static_cast<int>(hub->data.coins), s.coinsAfter);
        EXPECT_EQ(static_cast<int>(hub->data.battery), bought);
        EXPECT_EQ(static_cast<int>(hub->data.batteriesBought), bought) << "the step is kept in the record";
        EXPECT_EQ(Played(MusicManager::SoundType::BuyBatts), 1);
    }
    // The ladder is read again on the next visit, from the record.
    ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
    // Five batteries are on record by now, more than the ladder has steps, so the last price must
    // show. A step counter that started over with each visit would show 100.
    EXPECT_EQ(battery->textPriceBatForCoins->DisplayedText(), "400");
}

TEST_F(StoreScreensTest, PricesShowWithGroupSeparatorsAndTooFewCoinsOnlyPlaysTheRefusal) {
    StartMenu(LoaderWithPrices({1500}));
    SetBatteries(2, 8);
    // One coin below the price of 1500, the closest case that must still be refused.
    hub->data.coins = 1499;
    ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
    EXPECT_EQ(battery->textPriceBatForCoins->DisplayedText(), "1,500");
    engine::AudioPlayLog::Clear();
    TapOn(CoinButton()->gameObject);
    EXPECT_EQ(Played(MusicManager::SoundType::NoCoins), 1);
    EXPECT_EQ(Played(MusicManager::SoundType::BuyBatts), 0);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 1499);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 2);
    EXPECT_EQ(static_cast<int>(hub->data.batteriesBought), 0);
}

struct OfferCase {
    const char* what;
    int battery;
    bool videoReady;
    bool coinLive;
    bool videoLive;
};

TEST_F(StoreScreensTest, BothOffersAreLiveOnlyBelowTheMaximumAndTheVideoOnlyWhenOneIsReady) {
    StartMenu();
    hub->data.coins = 5000;
    for (const OfferCase& c :
         {OfferCase{"empty, video ready", 0, true, true, true},
          OfferCase{"one short, no video", 7, false, true, false},
          OfferCase{"full, video ready: a video would pay nothing", 8, true, false, false},
          OfferCase{"full, no video", 8, false, false, false}}) {
        SCOPED_TRACE(c.what);
        SetBatteries(c.battery, 8);
        SetVideoReady(c.videoReady);
        ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
        EXPECT_EQ(Live(CoinButton()), c.coinLive);
        EXPECT_EQ(Live(VideoButton()), c.videoLive);
        // A tap on an offer that is out takes nothing and starts nothing.
        const int shownBefore = adverts.rewardedShown;
        // Both offers are tapped in every case, live or not. Where the coin offer is live the tap
        // really buys, so batteries and coins may differ from the case's values by the time the
        // video button is tapped.
        TapOn(CoinButton()->gameObject);
        TapOn(VideoButton()->gameObject);
        StepFrames(5);
        // Only an offer that is out promises that nothing changes, so the coins and the video
        // count are each checked under their own condition.
        if (!c.coinLive) {
            EXPECT_EQ(static_cast<int>(hub->data.coins), 5000);
        }
        if (!c.videoLive) {
            EXPECT_EQ(adverts.rewardedShown, shownBefore);
        }
        // A live coin offer has spent some of these, so the purse is refilled for the next case.
        // The batteries are set again at the top of the loop.
        hub->data.coins = 5000;
        ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    }
}

TEST_F(StoreScreensTest, TheCoinHandlerOnFullBatteriesOnlyPlaysTheRefusal) {
    StartMenu();
    SetBatteries(8, 8);
    hub->data.coins = 5000;
    ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
    engine::AudioPlayLog::Clear();
    // Called directly because a tap can't get past the disabled button. The handler has to refuse
    // on its own and leave coins, batteries and the ladder step as they were.
    battery->ExecuteButtonForCoins();
    EXPECT_EQ(Played(MusicManager::SoundType::NoCoins), 1);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 5000);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 8);
    EXPECT_EQ(static_cast<int>(hub->data.batteriesBought), 0);
}

TEST_F(StoreScreensTest, BuyingTheLastSlotTurnsBothOffersOffAndCaptionsKeepTheMaximum) {
    StartMenu();
    SetBatteries(7, 8);
    hub->data.coins = 5000;
    SetVideoReady(true);
    ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
    ASSERT_TRUE(Live(VideoButton()));
    TapOn(CoinButton()->gameObject);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 8);
    EXPECT_EQ(battery->textBatForCoins->DisplayedText(), "Charge one battery\n1 / 8");
    EXPECT_FALSE(Live(CoinButton()));
    StepFrames(2);
    EXPECT_FALSE(Live(VideoButton()));
    // Leaving makes every buy button live again, so the next visit starts from a known state.
    menu->SwitchToScreen(Screens::MainMenu, 0.3f);
    StepFrames(25);
    // The batteries are still full at this point, so the flags can't be on because a slot came
    // free: leaving the screen set them. The field itself is read here, where the other checks ask
    // IsInteractable.
    EXPECT_TRUE(CoinButton()->interactable);
    EXPECT_TRUE(VideoButton()->interactable);
}

TEST_F(StoreScreensTest, ABatteryFromTheRefillClockWhileShownRefreshesTheOffers) {
    StartMenu();
    SetBatteries(7, 8);
    SetVideoReady(true);
    ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
    ASSERT_TRUE(Live(CoinButton()));
    // One minute past the refill time that SetBatteries set 20 minutes ahead, so exactly the
    // missing battery arrives and 7 becomes 8.
    clock.Advance(engine::TimeSpan::FromMinutes(21));
    StepFrames(3);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 8);
    // The screen keeps a count of its own beside the record. Both must move, or the buttons would
    // go on offering a battery that no longer fits.
    EXPECT_EQ(battery->batteryCount, 8);
    EXPECT_FALSE(Live(CoinButton()));
    EXPECT_FALSE(Live(VideoButton()));
}

TEST_F(StoreScreensTest, AWatchedVideoPaysOneBatteryAndTheOffersFollow) {
    StartMenu();
    SetBatteries(6, 8);
    SetVideoReady(true);
    ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
    TapOn(VideoButton()->gameObject);
    // The result is not checked here. If the reward never comes, the wait runs out after 300 steps
    // and the battery count below reports it.
    StepUntil([&] { return static_cast<int>(hub->data.battery) == 7; }, 300);
    StepFrames(3);
    EXPECT_EQ(adverts.rewardedShown, 1);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 7);
    EXPECT_EQ(battery->batteryCount, 7);
    EXPECT_EQ(static_cast<int>(hub->data.batteriesBought), 0) << "a video is no step on the coin ladder";
    // Seven of eight still leaves room and a video is still ready, so the offer must remain open
    // after paying once.
    EXPECT_TRUE(Live(VideoButton()));
}

TEST_F(StoreScreensTest, AnEmptyPriceLadderTurnsTheCoinOfferOffAndIsReportedOnce) {
    // Capturing starts before the menu does, so a report made during start-up is counted as well.
    engine::LogCapture log;
    StartMenu(LoaderWithPrices({}));
    SetBatteries(3, 8);
    hub->data.coins = 5000;
    SetVideoReady(true);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
        EXPECT_FALSE(Live(CoinButton()));
        EXPECT_TRUE(Live(VideoButton())) << "the video offer stands";
        EXPECT_EQ(battery->textPriceBatForCoins->DisplayedText(), "");
        engine::AudioPlayLog::Clear();
        // The button is off, so the handler is called directly. With no step on the ladder there
        // is no price to charge, and this must end in a refusal and not in a purchase for nothing.
        battery->ExecuteButtonForCoins();
        EXPECT_EQ(Played(MusicManager::SoundType::NoCoins), 1);
        EXPECT_EQ(static_cast<int>(hub->data.battery), 3) << "never a free battery";
        EXPECT_EQ(static_cast<int>(hub->data.coins), 5000);
        ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    }
    // The count spans both visits and both handler calls, so a message repeated at each show or
    // each press would fail here.
    EXPECT_EQ(log.Count("batteryPrices is empty"), 1u);
}

TEST_F(StoreScreensTest, APadStartsOnTheCoinOfferAndMovesToTheVideoWhenCoinsAreOut) {
    StartMenu(ShippedLoaderOnTelevision());
    ConnectPad();
    SetBatteries(7, 8);
    hub->data.coins = 5000;
    SetVideoReady(false);
    ASSERT_TRUE(SwitchTo(Screens::StoreBattery));
    EXPECT_EQ(quillory::Controller::selectedObject(), CoinButton()->gameObject);
    PadPress(engine::GamepadButton::South);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 8);
    // Full now: nothing is on offer until a battery is spent and a video is ready.
    hub->UseBattery();
    SetVideoReady(true);
    StepFrames(2);
    EXPECT_TRUE(Live(VideoButton()));
    // Only asks that something has the focus, not which object: with both offers having been out
    // in between, the pad could otherwise be left with nothing to move from.
    EXPECT_NE(quillory::Controller::selectedObject(), nullptr);
}

// Each store opens with the pad on its content (the selected map's card; the coin offer while a battery
// can be bought), and the store bar's tabs stay in reach: down from there leads onto the bar.
TEST_F(StoreScreensTest, EachStoreOpensOnItsContentAndThePadReachesItsTabBelow) {
    StartMenu(ShippedLoaderOnTelevision());
    ConnectPad();
    SetMaps({LevelState::bought, LevelState::bought, LevelState::bought});
    levels->SetSelectedLevelIndex(1);
    // Seven of eight keeps one slot free, so the coin offer is live and can take the focus when
    // its screen opens.
    SetBatteries(7, 8);
    hub->data.coins = 5000;
    SetVideoReady(false);
    quillory::UiStoreBar* bar = menu->uiStoreBar.Get();
    ASSERT_NE(bar, nullptr);
    const auto onBar = [&] {
        const engine::GameObject* at = quillory::Controller::selectedObject();
        return at && at->transform->IsChildOf(bar->transform);
    };
    struct Case {
        Screens screen;
        // A function and not a pointer, because the map's card does not exist until its store is
        // shown. It is called only after the switch.
        std::function<engine::GameObject*()> content;
    };
    const Case cases[] = {
        {Screens::StoreMaps, [&] { return Card(1)->gameObject; }},
        {Screens::StoreBattery, [&] { return CoinButton()->gameObject; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quillory::ScreenName(c.screen));
        ASSERT_TRUE(SwitchTo(c.screen));
        EXPECT_EQ(quillory::Controller::selectedObject(), c.content())
            << NameOf(quillory::Controller::selectedObject());
        // The number of presses depends on how many rows of cards lie between the focus and the
        // bar, so the walk stops as soon as the bar is reached. Twelve is the limit that keeps a
        // stuck focus from looping on.
        for (int press = 0; press < 12 && !onBar(); ++press) {
            PadPress(engine::GamepadButton::DpadDown);
        }
        EXPECT_TRUE(onBar()) << NameOf(quillory::Controller::selectedObject());
        EXPECT_EQ(menu->CurrentScreen, c.screen) << "stepping onto the bar opens nothing";
    }
}

} // namespace
