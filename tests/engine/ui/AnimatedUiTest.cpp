// Clips and tweens reach the interface: a canvas group's alpha and a graphic's colour are animatable.
#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ui_testing;

class AnimatedUiTest : public UiFixture {
protected:
    // A frame lasts a quarter of a second, so frame counts in the tests convert to exact times.
    AnimatedUiTest() {
        Engine().SetFrameTime(0.25);
        animation = std::make_unique<AnimationSystem>(Engine());
    }
    // The system was built on the base fixture's engine, so it goes before the base is torn down.
    ~AnimatedUiTest() override { animation.reset(); }

    std::unique_ptr<AnimationSystem> animation;
};

TEST_F(AnimatedUiTest, AClipFadesAGroupAndTintsItsGraphicsAsDrawn) {
    auto parsed = AnimationClip::Parse("Fade", R"({"length": 1, "curves": [
        {"path": "Panel", "component": "CanvasGroup", "property": "alpha", "keys": [[0, 1], [1, 0]]},
        {"path": "Panel/Icon", "component": "Image", "property": "color.g", "keys": [[0, 1], [1, 0]]},
        {"path": "Panel/Label", "component": "Text", "property": "color.a", "keys": [[0, 1], [1, 0.5]]}
    ]})",
                                       "Fade.json");
    // The message is evaluated only on failure, so front() is not called on an empty list.
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* panel = MakeAt("Panel", canvas, {0, 0, 100, 100});
    panel->AddComponent<CanvasGroup>();
    Image* icon = MakeAt("Icon", panel, {0, 0, 10, 10})->AddComponent<Image>();
    Text* label = MakeAt("Label", panel, {0, 0, 10, 10})->AddComponent<Text>();
    auto* clip = canvas->AddComponent<Animation>();
    // Leaves the explicit Play() below as the one start of the clip.
    clip->playAutomatically = false;
    clip->SetClip(parsed.clip);
    ASSERT_TRUE(clip->Play());
    // Two frames reach 0.5 s, halfway through the clip: 1 to 0 gives 0.5, and 1 to 0.5 gives 0.75.
    StepFrames(2);

    EXPECT_FLOAT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 0.5f);
    EXPECT_FLOAT_EQ(icon->color.g, 0.5f);
    EXPECT_FLOAT_EQ(label->color.a, 0.75f);
    const auto& quads = Ui().DrawLists().at(0).quads;
    ASSERT_FALSE(quads.empty());
    // The panel has no graphic, so the icon's quad comes first. Its own alpha of 1 is multiplied
    // by the group's 0.5.
    EXPECT_EQ(quads[0].color, Color(1, 0.5f, 1, 0.5f));
}

TEST_F(AnimatedUiTest, AnAlphaTweenFadesAGroupOrAGraphicsOwnColour) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* group = MakeAt("Panel", canvas, {0, 0, 100, 100})->AddComponent<CanvasGroup>();
    Image* backdrop = MakeAt("Backdrop", canvas, {0, 0, 800, 600})->AddComponent<Image>();
    Tweens::Alpha(group->gameObject, 0.0f, 1.0f);
    Tweens::Alpha(backdrop->gameObject, 0.25f, 0.5f);
    // 1.25 s outlasts both tweens, so the end values must hold afterwards.
    StepFrames(5);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(backdrop->color, Color(1, 1, 1, 0.25f));
}

} // namespace
