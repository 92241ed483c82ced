// The faders and self-running widgets that screens put on their objects, stepped frame by frame.
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "game/ui/UiCanvasGroupFader.h"
#include "game/ui/UiToggle.h"
#include "game/ui/UiTweenWidgets.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using engine::GameObject;
using engine::ui::CanvasGroup;

class UiWidgetsTest : public testing_support::EngineFixture {
protected:
    // Alpha is set before the fader is added, so the fader starts from the value the test asked
    // for. The group is kept in the fixture, where tests read what the fader writes to it.
    UiCanvasGroupFader* MakeFader(float alpha) {
        GameObject* go = GameObject::Create("Panel");
        group = go->AddComponent<CanvasGroup>();
        group->alpha = alpha;
        auto* fader = go->AddComponent<UiCanvasGroupFader>();
        fader->canvasGroup = group;
        return fader;
    }
    // Null until MakeFader runs, then the group of the fader made last. It is borrowed from its
    // GameObject.
    CanvasGroup* group = nullptr;
};

TEST_F(UiWidgetsTest, InstantFadesFinishInTheirFirstStep) {
    UiCanvasGroupFader* fader = MakeFader(0.0f);
    // No frame is stepped in this test, so each result below must be reached inside the call
    // itself.
    fader->Show(true);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_FALSE(fader->isAnimating());

    int finished = 0;
    fader->onHidingFinished = [&] { ++finished; };
    fader->Hide(true);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(group->interactable);

    // Already where it is going: done at once, whatever the delay.
    fader->Hide(5.0f, 2.0f);
    EXPECT_EQ(finished, 2);
    // Alpha is moved by hand so that Show, too, starts at its target. Its 5 s duration and 2 s
    // delay are then skipped.
    group->alpha = 1.0f;
    fader->Show(5.0f, 2.0f);
    EXPECT_FALSE(fader->isAnimating());
}

TEST_F(UiWidgetsTest, AFadeInWaitsItsDelayThenRisesOverItsDurationLettingRaysThrough) {
    UiCanvasGroupFader* fader = MakeFader(0.0f);
    StepFrames(1); // a frame of 1/60 s is the step's base
    fader->Show(false);
    StepFrames(17); // 0.28 s: still waiting
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    // The two flags change at different times: interactable is already on during the wait, while
    // blocksRaycasts stays off until alpha reaches 1.
    EXPECT_TRUE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_TRUE(fader->isAnimating());
    // 50 frames, or 0.83 s, have passed since Show. The band from 0.4 to 0.6 leaves room for the
    // exact frame in which the wait ended.
    StepFrames(33); // about half a second of rise
    EXPECT_GT(group->alpha, 0.4f);
    EXPECT_LT(group->alpha, 0.6f);
    EXPECT_FALSE(group->blocksRaycasts);
    // At most 40 more frames, or 0.67 s, may pass before the fade ends. Only then may the group
    // block raycasts.
    ASSERT_TRUE(StepUntil([&] { return !fader->isAnimating(); }, 40));
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(group->blocksRaycasts);
}

TEST_F(UiWidgetsTest, AFadeInDuringAFadeOutPullsAgainstItUntilEachReachesItsBound) {
    UiCanvasGroupFader* fader = MakeFader(0.5f);
    StepFrames(1);
    int finished = 0;
    fader->onHidingFinished = [&] { ++finished; };
    // Neither call cancels the other. With rates of one over the duration, -1 and +2 per second
    // leave a net rise of 1 per second, so alpha goes from 0.5 to 1 in about 30 frames. The
    // fade-out then lowers it alone, and at frame 60 it is still near 0.5, too early for the
    // callback.
    fader->Hide(1.0f, 0.0f);
    fader->Show(0.5f, 0.0f); // twice as fast: it wins
    StepFrames(60);
    EXPECT_EQ(finished, 0);
    // The fade-out is still going, alone now.
    EXPECT_TRUE(StepUntil([&] { return finished == 1; }, 90));
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
}

TEST_F(UiWidgetsTest, SelfRunningWidgetsFollowTheirRules) {
    GameObject* mover = GameObject::Create("Mover");
    mover->transform->SetLocalPosition({10, 0, 0});
    auto* move = mover->AddComponent<MoveUIObject>();
    // The offset is added to the starting position: x runs from 10 to 110 and y from 0 to 50.
    // Halfway through the 2 s, x is near 60.
    move->relativePos = {100, 50, 0};
    move->moveDuration = 2.0f;
    StepFrames(61); // Start, then 60 frames of 1/60 s
    EXPECT_NEAR(mover->transform->localPosition().x, 60.0f, 1.0f);
    // This steps well past the end of the move, so the exact values also show that the object
    // stops at its target and does not overshoot.
    StepFrames(120);
    EXPECT_FLOAT_EQ(mover->transform->localPosition().x, 110.0f);
    EXPECT_FLOAT_EQ(mover->transform->localPosition().y, 50.0f);

    GameObject* grid = GameObject::Create("Grid");
    auto* gridRect = grid->AddComponent<engine::ui::RectTransform>();
    auto* layout = grid->AddComponent<engine::ui::GridLayoutGroup>();
    grid->AddComponent<UIGridCellSizeFix>();
    layout->cellSize = {100, 80};
    // A width of 0 must leave the authored cell size alone. Once the rectangle is 330 wide, the
    // cell width is refitted to 320 while the height of 80 is kept.
    gridRect->sizeDelta = {0, 50};
    StepFrames(1);
    EXPECT_FLOAT_EQ(layout->cellSize.x, 100.0f);
    gridRect->sizeDelta = {330, 50};
    StepFrames(1);
    EXPECT_FLOAT_EQ(layout->cellSize.x, 320.0f);
    EXPECT_FLOAT_EQ(layout->cellSize.y, 80.0f);

    GameObject* fading = GameObject::Create("FadingButton");
    auto* button = fading->AddComponent<engine::ui::Button>();
    auto* buttonGroup = fading->AddComponent<CanvasGroup>();
    fading->AddComponent<UiButtonAlphaInteraction>();
    // The order matters, because 0.3 appears twice with different answers. Coming up from 0 it
    // leaves the button disabled, and coming down from 0.5 it leaves it enabled. Between the two
    // thresholds the last state holds, which keeps a fading button from flickering.
    for (auto [alpha, want] : {std::pair{0.0f, false}, {0.3f, false}, {0.5f, true}, {0.3f, true}}) {
        buttonGroup->alpha = alpha;
        StepFrames(1);
        EXPECT_EQ(static_cast<bool>(button->enabled), want) << "alpha " << alpha;
    }

    GameObject* pulse = GameObject::Create("Pulse");
    auto* scale = pulse->AddComponent<ScalePulseUIObject>();
    scale->scaleMin = {1, 1, 1};
    scale->scaleMax = {2, 2, 2};
    StepFrames(31);
    EXPECT_GT(pulse->transform->localScale().x, 1.4f);
    // Disabling resets the scale within the assignment: no frame is stepped before the check.
    scale->enabled = false;
    EXPECT_FLOAT_EQ(pulse->transform->localScale().x, 1.0f);
}

TEST_F(UiWidgetsTest, AToggleShowsAndColoursItsPartsByItsState) {
    GameObject* go = GameObject::Create("Toggle");
    auto* toggle = go->AddComponent<engine::ui::Toggle>();
    GameObject* on = GameObject::Create("OnMark");
    GameObject* off = GameObject::Create("OffMark");
    GameObject* label = GameObject::Create("Label");
    auto* text = label->AddComponent<engine::ui::Text>();
    auto* ui = go->AddComponent<UiToggle>();
    ui->visibleAtToggleOn.push_back(on);
    ui->visibleAtToggleOff.push_back(off);
    // The same label is in both colour lists, so each change must apply only the list of the
    // current state; applying both would let the later one win.
    ui->textColorAtToggleOn.push_back({text, engine::Color(0, 1, 0, 1)});
    ui->textColorAtToggleOff.push_back({text, engine::Color(1, 0, 0, 1)});
    // UiToggle is never given the Toggle; the two only share a GameObject. A frame passes before
    // the first state change.
    StepFrames(1);
    // This setter changes the state without telling listeners, so the test calls OnValueChanged
    // itself and controls when the update happens.
    toggle->SetIsOnWithoutNotify(false);
    ui->OnValueChanged();
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    EXPECT_FLOAT_EQ(text->color.r, 1.0f);
    toggle->SetIsOnWithoutNotify(true);
    ui->OnValueChanged();
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    EXPECT_FLOAT_EQ(text->color.g, 1.0f);
}

} // namespace
} // namespace quillory
