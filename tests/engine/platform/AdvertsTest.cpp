// Adverts: the local placeholder video a player watches or closes, and the scripted service tests
// use in its place.
#include "engine/platform/Adverts.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/support/EngineFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using engine::AdvertOutcome;

class AdvertsTest : public testing_support::EngineFixture {
protected:
    AdvertsTest() {
        engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        std::filesystem::create_directories(AssetsDir() / "templates");
        std::filesystem::copy_file(shipped / "templates" / "AdvertVideo.json",
                                   AssetsDir() / "templates" / "AdvertVideo.json");
    }

    engine::Adverts::Done Record() {
        return [this](AdvertOutcome outcome, const std::string& error) {
            outcomes.push_back(outcome);
            errors.push_back(error);
        };
    }
    void TapClose() {
        engine::GameObject* close = engine::GameObject::Find("AdvertVideo(Clone)/Close");
        ASSERT_NE(close, nullptr);
        const engine::Vector2 at =
            close->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World().center();
        ui.Input().PointerDown(0, at, engine::ui::PointerKind::Touch);
        ui.Input().PointerUp(0, at, engine::ui::PointerKind::Touch);
        StepFrames(1);
    }

    engine::ui::UISystem ui{Engine(), engine::ui::UISystemOptions{{1280.0f, 720.0f}}};
    engine::LocalAdverts local;
    std::vector<AdvertOutcome> outcomes;
    std::vector<std::string> errors;
};

TEST_F(AdvertsTest, ThePlaceholderVideoRewardsAtItsEndAndCountsAsClosedWhenClosedBefore) {
    ASSERT_TRUE(local.IsRewardedReady());
    local.ShowRewarded(false, Record());
    StepFrames(2);
    ASSERT_TRUE(engine::LocalAdverts::IsShowing());
    // A second advert while one plays fails.
    local.ShowInterstitial(Record());
    StepFrames(1);
    ASSERT_EQ(outcomes, std::vector<AdvertOutcome>{AdvertOutcome::Failed});
    outcomes.clear();

    // The progress bar fills with the seconds played; the reward comes only at the end.
    StepFrames(148);
    auto* fill =
        engine::GameObject::Find("AdvertVideo(Clone)/Frame/Progress/Fill")->GetComponent<engine::ui::Image>();
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.02f);
    EXPECT_TRUE(outcomes.empty());
    StepFrames(155);
    EXPECT_EQ(outcomes, std::vector<AdvertOutcome>{AdvertOutcome::Rewarded});
    EXPECT_FALSE(engine::LocalAdverts::IsShowing());

    outcomes.clear();
    local.ShowRewarded(false, Record());
    StepFrames(30);
    TapClose();
    StepFrames(2);
    EXPECT_EQ(outcomes, std::vector<AdvertOutcome>{AdvertOutcome::ClosedEarly});
    EXPECT_FALSE(engine::LocalAdverts::IsShowing());
}

TEST_F(AdvertsTest, APlaceholderThatCannotBeMadeFailsWithAReason) {
    std::filesystem::remove(AssetsDir() / "templates" / "AdvertVideo.json");
    local.ShowInterstitial(Record());
    EXPECT_TRUE(outcomes.empty());
    StepFrames(1);
    ASSERT_EQ(outcomes, std::vector<AdvertOutcome>{AdvertOutcome::Failed});
    EXPECT_NE(errors[0].find("AdvertVideo"), std::string::npos);
}

TEST_F(AdvertsTest, TheScriptedServicePlaysItsOutcomesInOrderOnALaterFrame) {
    engine::ScriptedAdverts scripted;
    scripted.outcomes = {AdvertOutcome::ClosedEarly, AdvertOutcome::Failed};
    scripted.ShowRewarded(false, Record());
    scripted.ShowRewarded(false, Record());
    scripted.ShowRewarded(false, Record());
    scripted.rewardedReady = false;
    scripted.ShowRewarded(false, Record());
    EXPECT_TRUE(outcomes.empty());
    StepFrames(1);
    EXPECT_EQ(outcomes, (std::vector<AdvertOutcome>{AdvertOutcome::ClosedEarly, AdvertOutcome::Failed,
                                                    AdvertOutcome::Rewarded, AdvertOutcome::NotReady}));
    EXPECT_EQ(errors[1], scripted.failureText);
    EXPECT_EQ(scripted.rewardedShown, 3);
}

TEST_F(AdvertsTest, AnOutcomeDueWhenItsEngineIsGoneIsDropped) {
    engine::ScriptedAdverts scripted;
    scripted.ShowInterstitial(Record());
    RestartEngine();
    StepFrames(2);
    EXPECT_TRUE(outcomes.empty());
}

} // namespace
