// The tier reward strip under a league board: tier ranges, the card lit for the player's rank,
// every reward string on a card, the legendary crowns, the waits and a strip cleared mid-wait.
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/ILeagueBoard.h"
#include "game/menu/UiTierReward.h"
#include "game/menu/UiTierRewardController.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/CarPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/UiScrollRectCenter.h"
#include "tests/game/ui/PopupFixture.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tier_strip_tests {
namespace {

using quillory::Operations;
using quillory::UiTierRewardController;

// The league board the strip reads: drawn or not, and the player's rank in it.
class FakeBoard : public engine::Component, public quillory::ILeagueBoard {
public:
    // Starts false, so a build begun before a test sets it has to wait; the controller reads it
    // only through IsLoadedLeaderboard.
    bool loaded = false;
    // Counts from 1; 0 stands for a player without a rank, who belongs to the no-reward card at
    // the end of the strip.
    int rank = 0;
    bool IsLoadedLeaderboard() const override { return loaded; }
    int MyRank() const override { return rank; }
};

// The strip under test, with its parts wired to each other by path. The content is 636 wide, the
// same distance the tests expect it to move per card, and the grid keeps all cards in one row.
// Board carries only a RectTransform here, because StartStrip adds the fake board to it in code.
constexpr const char* kStrip = R"({"objects": [{"name": "Strip",
  "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                 {"type": "Canvas"}],
  "children": [{"name": "Scroll", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [1300, 360]},
      {"type": "ScrollRect", "content": "Strip/Scroll/Content", "vertical": false, "movementType": "Unrestricted"},
      {"type": "Button"},
      {"type": "UiScrollRectCenter", "content": "Strip/Scroll/Content", "center": "Strip/Scroll/Center",
       "selectable": "Strip/Scroll"},
      {"type": "UiTierRewardController", "content": "Strip/Scroll/Content", "contentGrid": "Strip/Scroll/Content",
       "scrollRT": "Strip/Scroll", "scrollRectCenter": "Strip/Scroll", "tierRewardPrefab": "TierReward",
       "leaderboard": "Strip/Board"}],
    "children": [
      {"name": "Center", "components": [{"type": "RectTransform", "sizeDelta": [2, 2]}]},
      {"name": "Content", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [636, 360]},
        {"type": "GridLayoutGroup", "constraint": "FixedRowCount", "constraintCount": 1}]}]},
   {"name": "Board", "components": [{"type": "RectTransform"}]}]}]})";

// Each test calls StartStrip first, then fills the league settings and the board, starts a load on
// the controller and waits with Built. The helpers below read the cards by index and by the path
// of a part within the card.
class TierRewardStripTest : public popup_tests::PopupFixture {
protected:
    // The input system is built on the base fixture's engine, so it is created once the base
    // exists and is dropped in the destructor before the base goes.
    TierRewardStripTest() { input.emplace(Engine(), ShippedInputOptions()); }
    ~TierRewardStripTest() override { input.reset(); }

    // On a television build, where the pad keeps a focus.
    void StartStrip(bool television = false) {
        {
            // The inner braces close the stream, so the template is completely written to disk
            // before Start and Instantiate need it.
            std::ofstream out(AssetsDir() / "templates" / "TierStrip.json");
            out << kStrip;
        }
        Start(television ? ShippedLoaderOnTelevision() : ShippedLoader());
        engine::GameObject* strip = engine::Object::Instantiate("TierStrip");
        ASSERT_NE(strip, nullptr);
        controller = strip->transform->Find("Scroll")->gameObject->GetComponent<UiTierRewardController>();
        ASSERT_NE(controller, nullptr);
        carousel = controller->scrollRectCenter.Get();
        board = strip->transform->Find("Board")->gameObject->AddComponent<FakeBoard>();
        data = quillory::MultiplayerData::Instance();
        ASSERT_NE(data, nullptr);
        // Both leagues count as loaded from the start, which leaves the board as the only thing a
        // build waits for unless a test clears a flag itself.
        data->multiplayerSettingsLoadedCommon = true;
        data->multiplayerSettingsLoadedSpecial = true;
    }
    static Operations::Settings Tiers(std::vector<Operations::Reward> rewards) {
        Operations::Settings settings;
        // No test reads the id back; the tiers are what matters.
        settings.id = 7;
        settings.rewards = std::move(rewards);
        return settings;
    }
    // Throws on an index past the last card, so tests assert the card count first. A new load
    // replaces the cards, so a reference must not be kept across one.
    quillory::UiTierReward& Card(size_t i) { return *controller->tierRewards.at(i).Get(); }
    engine::GameObject* Part(size_t i, const std::string& path) {
        engine::Transform* found = Card(i).transform->Find(path);
        return found ? found->gameObject : nullptr;
    }
    // A part that does not exist reads the same as a hidden one, so a path has to match the prefab
    // exactly for a "not shown" check to mean anything.
    bool PartShown(size_t i, const std::string& path) {
        engine::GameObject* go = Part(i, path);
        return go && go->activeInHierarchy();
    }
    // A missing part or text comes back as a marker with its path, so the comparison fails and
    // names what was not found instead of dereferencing null.
    std::string PartText(size_t i, const std::string& path) {
        engine::GameObject* go = Part(i, path);
        auto* text = go ? go->GetComponent<engine::ui::Text>() : nullptr;
        return text ? text->DisplayedText() : "<missing " + path + ">";
    }
    std::string PartSprite(size_t i, const std::string& path) {
        engine::GameObject* go = Part(i, path);
        auto* image = go ? go->GetComponent<engine::ui::Image>() : nullptr;
        return image ? image->sprite : "<missing " + path + ">";
    }
    // Expects the card to have a Content child with a CanvasGroup; it is dereferenced without a
    // check.
    float Alpha(size_t i) { return Part(i, "Content")->GetComponent<engine::ui::CanvasGroup>()->alpha; }
    engine::Color Background(size_t i) { return Card(i).GetComponent<engine::ui::Image>()->color; }
    // Collects the visible reward parts in the order of this list. Comparing the whole vector
    // therefore also proves that no other listed picture is showing, and an empty vector means a
    // card with none of them.
    std::vector<std::string> Rewards(size_t i) {
        std::vector<std::string> shown;
        for (const char* reward : {"NoReward", "RewardCoins", "RewardBlueprints", "RewardBattery",
                                   "RewardBatteryRefill", "RewardCar", "RewardCarSkin", "RewardUnlockNextCar",
                                   "RewardCrown1", "RewardCrown2", "RewardCrown3"}) {
            if (PartShown(i, std::string("Content/") + reward)) {
                shown.emplace_back(reward);
            }
        }
        return shown;
    }
    // The strip has built and centred.
    void Built() {
        // A fatal failure here only leaves this helper, not the calling test. The extra 120 frames
        // let the centring get under way, but a far card can take longer, so tests that check the
        // position poll for it.
        ASSERT_TRUE(StepUntil([&] { return carousel->activated; }, 60));
        StepFrames(120);
    }
    // About 0 with the first card centred, and 636 further to the left for each card after it.
    float ContentX() {
        return controller->content->GetComponent<engine::ui::RectTransform>()->anchoredPosition.x;
    }
    quillory::CarPreferences& Cars() { return *hub->carPreferences.Get(); }
    // Plays the script and steps past its end by the settle frames, so the carousel has had time
    // to react before the caller looks at it.
    void Press(const std::function<void(engine::InputScript&)>& add, int settle = 90) {
        engine::InputScript script;
        add(script);
        input->Play(script);
        StepFrames(script.Length() + settle);
    }
    void DpadRight() {
        Press([](engine::InputScript& s) {
            // Held for a single frame: the release makes the next call a new press, and each press
            // is expected to move one card at most.
            s.PadButtonDown(0, 0, engine::GamepadButton::DpadRight)
                .PadButtonUp(1, 0, engine::GamepadButton::DpadRight);
        });
    }
    void DpadLeft() {
        Press([](engine::InputScript& s) {
            s.PadButtonDown(0, 0, engine::GamepadButton::DpadLeft)
                .PadButtonUp(1, 0, engine::GamepadButton::DpadLeft);
        });
    }
    // A stick pushed fully one way for a moment, then let go.
    void Stick(engine::GamepadAxis axis, float value) {
        // Capturing by reference works because Press runs the callback before it returns. The axis
        // goes back to zero in frame 3, and the whole push should count as one step.
        Press([&](engine::InputScript& s) { s.PadAxis(0, 0, axis, value).PadAxis(3, 0, axis, 0.0f); });
    }

    std::optional<engine::InputSystem> input;
    // These four point at objects living in the scene, are filled by StartStrip and are not owned
    // by the fixture.
    UiTierRewardController* controller = nullptr;
    quillory::UiScrollRectCenter* carousel = nullptr;
    FakeBoard* board = nullptr;
    quillory::MultiplayerData* data = nullptr;
};

// TierRanges is static and works on the reward list alone, so this test needs no engine or strip.
TEST(TierRanges, EachTierStartsAfterThePreviousEndAndOneRankTiersAreSingle) {
    struct Case {
        std::vector<int> toRanks;
        std::vector<std::pair<int, int>> ranges;
    };
    // A tier starts one after the previous tier's end: ends 3, 10, 50 give 4 to 10, then 11 to 50.
    // Odd input is kept rather than corrected. With {3, 4, 4} the third tier starts at 5 and ends
    // at 4, a range no rank falls in; with {0, 4} the first tier reads as rank 1 alone and the
    // second starts at 1 too.
    for (const Case& c : {Case{{1, 2, 3, 10, 50}, {{1, 1}, {2, 2}, {3, 3}, {4, 10}, {11, 50}}},
                          Case{{5}, {{1, 5}}}, Case{{1}, {{1, 1}}}, Case{{0, 4}, {{1, 1}, {1, 4}}},
                          Case{{3, 4, 4}, {{1, 3}, {4, 4}, {5, 4}}}, Case{{}, {}}}) {
        std::vector<Operations::Reward> tiers;
        for (int toRank : c.toRanks) {
            tiers.push_back({toRank, "coins_1"});
        }
        std::vector<std::pair<int, int>> got;
        for (const UiTierRewardController::TierRange& r : UiTierRewardController::TierRanges(tiers)) {
            got.emplace_back(r.first, r.last);
        }
        EXPECT_EQ(got, c.ranges) << ::testing::PrintToString(c.toRanks);
    }
}

TEST_F(TierRewardStripTest, ThePlayersTierIsLitAndCentredAndTheOthersDimmed) {
    StartStrip();
    // Five tiers make six cards, since the no-reward card is added after the last one.
    data->commonSettings = Tiers({{1, "coins_5000"},
                                  {2, "coins_3000"},
                                  {3, "coins_2000"},
                                  {10, "blueprints_5"},
                                  {50, "batteryrefill_2"}});
    board->loaded = true;
    struct Case {
        int rank;
        size_t lit;
    };
    // Covers both edges of a range as well as its inside: 4 and 7 fall in 4 to 10 (index 3), 50 is
    // the last rank of index 4, while 51, 60 and the unranked 0 go to the no-reward card at index
    // 5. The same strip is reloaded each round, so the count of six also shows that the old cards
    // were removed.
    for (const Case& c : {Case{7, 3}, Case{1, 0}, Case{3, 2}, Case{4, 3}, Case{50, 4}, Case{51, 5},
                          Case{60, 5}, Case{0, 5}}) {
        SCOPED_TRACE(c.rank);
        board->rank = c.rank;
        controller->LoadCommon(false);
        Built();
        ASSERT_EQ(controller->tierRewards.size(), 6u);
        const std::vector<std::string> ranks = {"1.", "2.", "3.", "4. - 10.", "11. - 50."};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(PartText(i, "Content/Rank"), std::to_string(i + 1));
            EXPECT_EQ(PartText(i, "Content/TierRanks"), ranks[i]);
        }
        // The last card stands for every rank outside the tiers, so it has neither a tier number
        // nor a range.
        EXPECT_EQ(Rewards(5), std::vector<std::string>{"NoReward"});
        EXPECT_FALSE(PartShown(5, "Content/Rank"));
        EXPECT_FALSE(PartShown(5, "Content/TierRanks"));
        for (size_t i = 0; i < 6; ++i) {
            // The content's group and the black background share one alpha, so both have to change
            // when the lit card does.
            const float alpha = i == c.lit ? 1.0f : 0.3f;
            EXPECT_FLOAT_EQ(Alpha(i), alpha) << i;
            EXPECT_EQ(Background(i), engine::Color(0, 0, 0, alpha)) << i;
        }
        EXPECT_EQ(controller->LitIndex(), static_cast<int>(c.lit));
        // Centring runs at speed 1: the strip eases to the card over a few seconds.
        EXPECT_EQ(carousel->onCenterIndex(), static_cast<int>(c.lit));
        // Rank 7 lights index 3, so the content has to come to rest near -1908. Easing only
        // approaches the goal, hence the tolerance of 3.
        const float goal = -636.0f * static_cast<float>(c.lit);
        EXPECT_TRUE(StepUntil([&] { return std::fabs(ContentX() - goal) < 3.0f; }, 600)) << ContentX();
    }
}

TEST_F(TierRewardStripTest, EveryRewardStringShowsItsPictureAndOneOutsideTheTablesAnEmptyCard) {
    StartStrip();
    // Expected sprites are taken from the loaded car settings, so changing a car's picture does
    // not break this test.
    const auto& cars = Cars().carSettings;
    struct Case {
        const char* reward;
        std::vector<std::string> shown;
        const char* path; // a part that shows the value
        std::string value;
        bool sprite;
    };
    // Coins or blueprints without a readable number still show their picture with 0, whereas an
    // unknown kind, a negative amount or a car or skin out of range shows no picture at all. Cars
    // count from 0 and skins from 1: skin_3_2 is skinSettings[1] of cars[3]. crown_1 shows nothing
    // either, as crowns come from LoadLegendary and not from a reward string.
    const std::vector<Case> cases = {
        {"coins_2500", {"RewardCoins"}, "Content/RewardCoins/RewardValue", " 2,500", false},
        {"coins", {"RewardCoins"}, "Content/RewardCoins/RewardValue", " 0", false},
        {"blueprints_x", {"RewardBlueprints"}, "Content/RewardBlueprints/RewardValue", " 0", false},
        {"battery_2", {"RewardBattery"}, "Content/RewardBattery/Text", "+2", false},
        {"batteryrefill_4",
         {"RewardBatteryRefill"},
         "Content/RewardBatteryRefill/Text",
         "+4 BATTERIES",
         false},
        {"car_2", {"RewardCar"}, "Content/RewardCar/Car", cars[2].uiSprite, true},
        {"skin_3_2", {"RewardCarSkin"}, "Content/RewardCarSkin/Car", cars[3].skinSettings[1].uiSprite, true},
        {"nextcarunlock", {"RewardUnlockNextCar"}, "", "", false},
        {"crown_1", {}, "", "", false},
        {"gems_5", {}, "", "", false},
        {"coins_-5", {}, "", "", false},
        {"car_99", {}, "", "", false},
        {"skin_3_3", {}, "", "", false},
        {"", {}, "", "", false},
    };
    std::vector<Operations::Reward> tiers;
    for (size_t i = 0; i < cases.size(); ++i) {
        // One rank per tier, so card i must read "i+1." below, even where its reward is not
        // recognised.
        tiers.push_back({static_cast<int>(i) + 1, cases[i].reward});
    }
    data->specialSettings = Tiers(tiers);
    board->loaded = true;
    board->rank = 0;
    controller->LoadSpecial(false);
    Built();
    ASSERT_EQ(controller->tierRewards.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.reward);
        EXPECT_EQ(Rewards(i), c.shown);
        // An empty path marks a case with no value to compare; only the visible parts are checked
        // then.
        if (*c.path) {
            EXPECT_EQ(c.sprite ? PartSprite(i, c.path) : PartText(i, c.path), c.value);
        }
        // The card keeps its number and range whatever it shows.
        EXPECT_EQ(PartText(i, "Content/TierRanks"), std::to_string(i + 1) + ".");
    }
}

TEST_F(TierRewardStripTest, TheLegendaryStripHasThreeCrownTiersAndWaitsOnlyForTheList) {
    StartStrip();
    // With the common settings marked as missing, a build that waited for them would never finish,
    // so the cards appearing proves that the legendary strip does not.
    data->multiplayerSettingsLoadedCommon = false;
    struct Case {
        int rank;
        size_t lit;
    };
    for (const Case& c : {Case{2, 1}, Case{1, 0}, Case{3, 2}, Case{4, 3}, Case{0, 3}}) {
        SCOPED_TRACE(c.rank);
        // The previous round left the board loaded; it is cleared before the load so that each
        // round goes through the wait again.
        board->loaded = false;
        board->rank = c.rank;
        controller->LoadLegendary();
        StepFrames(10);
        // From the second round on, this also shows that the load removed the previous cards at
        // once instead of keeping them until the new ones are ready.
        EXPECT_TRUE(controller->tierRewards.empty()) << "the list is not drawn yet";
        board->loaded = true;
        Built();
        // Three crown cards and the no-reward card, which takes rank 4 and the unranked 0 at index
        // 3.
        ASSERT_EQ(controller->tierRewards.size(), 4u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Rewards(i), std::vector<std::string>{"RewardCrown" + std::to_string(i + 1)});
            EXPECT_EQ(PartText(i, "Content/TierRanks"), std::to_string(i + 1) + ".");
            EXPECT_FLOAT_EQ(Alpha(i), i == c.lit ? 1.0f : 0.3f);
        }
        EXPECT_FLOAT_EQ(Alpha(3), c.lit == 3 ? 1.0f : 0.3f);
    }
}

TEST_F(TierRewardStripTest, ABuildWaitsForBothSettingsAndTheListAndFreshDataAsksForSettingsAgain) {
    StartStrip();
    data->commonSettings = Tiers({{5, "coins_100"}});
    board->rank = 3;
    // Passing true clears both loaded flags during the call itself, before any frame is stepped.
    // From here the test releases the conditions one by one: the board, the common settings, then
    // the special ones.
    controller->LoadCommon(true);
    EXPECT_FALSE(data->multiplayerSettingsLoaded()) << "fresh data marks both leagues as not loaded";
    board->loaded = true;
    StepFrames(10);
    EXPECT_TRUE(controller->tierRewards.empty());
    data->multiplayerSettingsLoadedCommon = true;
    StepFrames(10);
    EXPECT_TRUE(controller->tierRewards.empty()) << "the special league's settings are still missing";
    // The settings must be in place before the last flag is raised, because the build follows on
    // the very next frame.
    data->commonSettings = Tiers({{5, "coins_100"}});
    data->multiplayerSettingsLoadedSpecial = true;
    StepFrames(1);
    ASSERT_EQ(controller->tierRewards.size(), 2u);
    EXPECT_FALSE(carousel->activated) << "the carousel starts 0.1 s after the cards";
    EXPECT_EQ(PartText(0, "Content/TierRanks"), "1. - 5.");
    EXPECT_FLOAT_EQ(Alpha(0), 1.0f);
    Built();
}

TEST_F(TierRewardStripTest, ChoosingAnotherLeagueStopsEveryBuildStillWaiting) {
    StartStrip();
    // The leagues differ in card count, so the size alone tells which build ran: 3 for common, 5
    // for special and 4 for legendary, each including the no-reward card.
    data->commonSettings = Tiers({{1, "coins_1"}, {2, "coins_2"}});
    data->specialSettings =
        Tiers({{1, "blueprints_1"}, {2, "blueprints_2"}, {3, "blueprints_3"}, {4, "coins_4"}});
    board->loaded = false;
    // All three loads start while the board is not drawn, so the first two would still be waiting
    // if the last one did not stop them.
    controller->LoadSpecial(false);
    controller->LoadLegendary();
    controller->LoadCommon(false);
    StepFrames(5);
    board->loaded = true;
    Built();
    // Only the common league's two tiers and its no-reward card: no other build added cards.
    ASSERT_EQ(controller->tierRewards.size(), 3u);
    EXPECT_EQ(Rewards(0), std::vector<std::string>{"RewardCoins"});
    // Counts the objects under the content as well as the controller's list, since a stray build
    // could leave cards there that the list does not hold.
    EXPECT_EQ(controller->content->transform->childCount(), 3u);
    StepFrames(30);
    EXPECT_EQ(controller->tierRewards.size(), 3u);

    // A build that has made its cards but not yet centred is stopped too.
    controller->LoadSpecial(false);
    // One frame is enough to make the cards but falls short of the 0.1 s before the carousel
    // starts, so the next load arrives between the two steps.
    StepFrames(1);
    ASSERT_EQ(controller->tierRewards.size(), 5u);
    controller->LoadLegendary();
    StepFrames(30);
    ASSERT_EQ(controller->tierRewards.size(), 4u);
    EXPECT_EQ(Rewards(0), std::vector<std::string>{"RewardCrown1"});
}

TEST_F(TierRewardStripTest, ALeagueWithoutTiersShowsOneLitCentredNoRewardCard) {
    StartStrip();
    // With no tiers, rank 4 has nothing to match and falls to the no-reward card, which is now
    // index 0 and so is centred at position 0.
    data->commonSettings = Tiers({});
    board->loaded = true;
    board->rank = 4;
    controller->LoadCommon(false);
    Built();
    ASSERT_EQ(controller->tierRewards.size(), 1u);
    EXPECT_EQ(Rewards(0), std::vector<std::string>{"NoReward"});
    EXPECT_FLOAT_EQ(Alpha(0), 1.0f);
    EXPECT_EQ(controller->LitIndex(), 0);
    EXPECT_EQ(carousel->items.size(), 1u);
    EXPECT_NEAR(ContentX(), 0.0f, 0.5f);
    EXPECT_EQ(carousel->currentCenteredIndex, 0);
}

TEST_F(TierRewardStripTest, ThePadStepsThroughTheCardsOnlyWhileTheStripHasItsFocus) {
    StartStrip(true);
    // The pad has to be connected before it can hold a focus or send presses.
    Press([](engine::InputScript& s) { s.PadConnect(0, 0); });
    data->commonSettings = Tiers({{1, "coins_3"}, {2, "coins_2"}, {10, "coins_1"}});
    board->loaded = true;
    board->rank = 2;
    controller->LoadCommon(false);
    Built();
    // The steps below count from the player's card, index 1 for rank 2, so the first centring must
    // have arrived before the pad is used.
    ASSERT_TRUE(StepUntil([&] { return carousel->currentCenteredIndex == 1; }, 600));
    // Elsewhere focused: the strip ignores the pad.
    quillory::Controller::SetSelectedObject(nullptr);
    DpadRight();
    EXPECT_EQ(carousel->currentCenteredIndex, 1);

    quillory::Controller::SetSelectedObject(controller->gameObject);
    ASSERT_TRUE(carousel->isSelectedByPad());
    struct Step {
        const char* what;
        std::function<void()> press;
        int centred;
    };
    // Each step starts where the one before it ended: 1, 2, 3, 3, 2, 1, 0, 0. The fourth card,
    // index 3, is the no-reward card; the strip stops at both ends and does not wrap round.
    const std::vector<Step> steps = {
        {"d-pad right", [&] { DpadRight(); }, 2},
        {"left stick right", [&] { Stick(engine::GamepadAxis::LeftStickX, 1.0f); }, 3},
        {"nothing after the no-reward card", [&] { DpadRight(); }, 3},
        {"left stick left", [&] { Stick(engine::GamepadAxis::LeftStickX, -1.0f); }, 2},
        {"d-pad left", [&] { DpadLeft(); }, 1},
        {"d-pad left again", [&] { DpadLeft(); }, 0},
        {"nothing before the first card", [&] { DpadLeft(); }, 0},
    };
    for (const Step& step : steps) {
        step.press();
        // A failed step does not end the loop, but later steps build on it, so the first failure
        // reported is the one to look at.
        EXPECT_EQ(carousel->currentCenteredIndex, step.centred) << step.what;
    }
}

} // namespace
} // namespace tier_strip_tests
