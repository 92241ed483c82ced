/*
 * Runs small gameplay components on a headless engine and compares their state with values worked
 * out by hand after a counted number of frames. A typical test creates an object, adds the
 * component, sets its fields before the first step, then steps and reads back transforms, colours
 * or timers. Since a frame is 0.25 s, frame counts turn directly into seconds. The scene test goes
 * through the fixture's assets folder, while the curve and number-sequence tests at the end need
 * no engine.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/utility/Bezier.h"
#include "game/utility/FollowTransform.h"
#include "game/utility/InterleavedAlphaBlinking.h"
#include "game/utility/LoadLevelAdditive.h"
#include "game/utility/PlayAnimation.h"
#include "game/utility/ScaleBounce.h"
#include "game/utility/SelfDestruct.h"
#include "game/utility/SimpleAnimation.h"
#include "game/utility/TextureTiling.h"
#include "tests/support/EngineFixture.h"

#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vector3;

// Quarter-second frames add up to whole seconds exactly.
class SmallBehavioursTest : public testing_support::EngineFixture {
protected:
    // The base fixture has built the engine by the time this body runs, so its default frame time
    // is replaced before any test takes a step.
    SmallBehavioursTest() { Engine().SetFrameTime(0.25); }
};

TEST_F(SmallBehavioursTest, SelfDestructOutlivesTheFrameThatReachesItsTimeToLive) {
    GameObject* shortLived = GameObject::Create("Spark");
    shortLived->AddComponent<quillory::SelfDestruct>()->timeToLive = 3;
    // The raw pointer must not be used once the object is destroyed; the Ref then reads as null,
    // so the checks go through it.
    engine::Ref<GameObject> watched = shortLived;
    // Twelve frames are exactly the 3 s of life: the object is still there after the twelfth and
    // gone after the thirteenth.
    StepFrames(12);
    EXPECT_NE(watched.Get(), nullptr);
    StepFrames(1);
    EXPECT_EQ(watched.Get(), nullptr);
}

TEST_F(SmallBehavioursTest, FollowTransformMovesByItsFractionEachFrame) {
    const struct {
        float lerpSpeed;
        float afterOneFrame;
        float afterTwoFrames;
    } cases[] = {{1, 10, 10}, {0, 0, 0}, {0.5f, 5, 7.5f}, {3, 10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lerpSpeed);
        GameObject* target = GameObject::Create("Target");
        target->transform->SetPosition(Vector3(10, 0, 0));
        auto* follow = GameObject::Create("Follower")->AddComponent<quillory::FollowTransform>();
        follow->target = target->transform;
        follow->lerpSpeed = c.lerpSpeed;
        StepFrames(1);
        EXPECT_FLOAT_EQ(follow->transform->position().x, c.afterOneFrame);
        StepFrames(1);
        EXPECT_FLOAT_EQ(follow->transform->position().x, c.afterTwoFrames);
    }
}

TEST_F(SmallBehavioursTest, PlayAnimationWaitsItsStartDelayThenItsDelayThenRepeatsOrSwitchesOff) {
    auto* repeating = GameObject::Create("Repeating")->AddComponent<quillory::PlayAnimation>();
    repeating->startDelay = 1;
    repeating->delay = 2;
    repeating->repeatAfterDelay = true;
    auto* once = GameObject::Create("Once")->AddComponent<quillory::PlayAnimation>();
    once->startDelay = 1;
    once->delay = 2;
    once->disableOnEnd = true;
    once->animLength = 0.5f;

    // Four frames of start delay and eight of delay; the thirteenth plays (at 3 s).
    StepFrames(12);
    // The first four frames went into the start delay, so the timer has counted only the other
    // eight: 8 * 0.25 = 2. Reaching the delay does not play yet; the next frame does and sets the
    // timer back to 0.
    EXPECT_FLOAT_EQ(repeating->time, 2);
    EXPECT_TRUE(once->isRunning);
    StepFrames(1);
    EXPECT_FLOAT_EQ(repeating->time, 0);
    EXPECT_FALSE(once->isRunning);
    // The next play comes two seconds later.
    StepFrames(8);
    EXPECT_FLOAT_EQ(repeating->time, 2);
    StepFrames(1);
    EXPECT_FLOAT_EQ(repeating->time, 0);
    // The played-once object was switched off when its clip's length had passed.
    EXPECT_FALSE(once->gameObject->activeSelf());
}

TEST_F(SmallBehavioursTest, ScaleBouncePulsesBetweenItsSavedScaleAndTheMultiple) {
    GameObject* badge = GameObject::Create("Badge");
    badge->transform->SetLocalScale(Vector3(2, 2, 2));
    auto* bounce = badge->AddComponent<quillory::ScaleBounce>();
    bounce->scaleMultiplier = 1.5f;
    // Until StartUpdate is called, frames leave the scale alone.
    StepFrames(4);
    EXPECT_EQ(badge->transform->localScale(), Vector3(2, 2, 2));
    bounce->StartUpdate();
    // Both start outside the expected range of 2 to 3, so the first sample replaces them.
    float smallest = 10, largest = 0;
    // Forty frames are 10 s. Both extremes have to fall on a sampled frame, because the checks
    // compare with 2 and 2 * 1.5 = 3 themselves and not with a range.
    for (int frame = 0; frame < 40; ++frame) {
        StepFrames(1);
        smallest = std::min(smallest, badge->transform->localScale().x);
        largest = std::max(largest, badge->transform->localScale().x);
    }
    EXPECT_FLOAT_EQ(smallest, 2);
    EXPECT_FLOAT_EQ(largest, 3);
}

TEST_F(SmallBehavioursTest, SimpleAnimationPlaysForwardBackAndStopsWhereItBegan) {
    GameObject* panel = GameObject::Create("Panel");
    GameObject* overlay = GameObject::Create("Overlay");
    panel->transform->SetLocalPosition(Vector3(1, 2, 0));
    auto* animation = panel->AddComponent<quillory::SimpleAnimation>();
    animation->lerpTo = {11, 2};
    animation->lerpCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    animation->scaleCurve = engine::AnimationCurve::Linear(0, 1, 1, 2);
    animation->duration = 1;
    animation->reparentTo = overlay->transform;
    animation->StartAnimation();
    // The move to the new parent happens inside StartAnimation, before any frame.
    EXPECT_EQ(panel->transform->parent(), overlay->transform);
    StepFrames(2);
    // Evaluated before t moves on: the second frame shows t = 0.25.
    EXPECT_FLOAT_EQ(panel->transform->localPosition().x, 3.5f);
    // Eight frames in all. The fifth already shows t = 1, so the remaining ones prove that the
    // panel stays at its end.
    StepFrames(6);
    // Forward it rests at the curves' ends.
    EXPECT_FLOAT_EQ(panel->transform->localPosition().x, 11);
    EXPECT_FLOAT_EQ(panel->transform->localScale().x, 2);

    animation->ReverseAnimation();
    EXPECT_FLOAT_EQ(animation->t, 1);
    // Quarter steps back from t = 1 show 1, 0.75, 0.5, 0.25 and 0, so the fifth frame is the one
    // that arrives and stops. The panel also returns to having no parent, as before the start.
    StepFrames(5);
    EXPECT_FALSE(animation->running);
    EXPECT_EQ(panel->transform->parent(), nullptr);
    EXPECT_FLOAT_EQ(panel->transform->localPosition().x, 1);
    EXPECT_EQ(panel->transform->localScale(), Vector3::one);

    // Reverse stays set and t is at 0: started again it stops on its next frame.
    animation->StartAnimation();
    StepFrames(1);
    EXPECT_FALSE(animation->running);
    EXPECT_FLOAT_EQ(panel->transform->localPosition().x, 1);
}

TEST_F(SmallBehavioursTest, BlinkingSpritesFadeOverTheLastSecondOfTheirCycleHalfACycleApart) {
    auto* blinking = GameObject::Create("Light bar")->AddComponent<quillory::InterleavedAlphaBlinking>();
    std::vector<engine::SpriteRenderer*> sprites;
    for (const char* name : {"Red", "Blue"}) {
        GameObject* light = GameObject::Create(name);
        sprites.push_back(light->AddComponent<engine::SpriteRenderer>());
        blinking->spriteData.push_back({sprites.back(), 0});
    }
    StepFrames(1);
    // The first starts at 2 and is opaque for its first second; the second starts over at once.
    EXPECT_FLOAT_EQ(sprites[0]->color.a, 1);
    EXPECT_FLOAT_EQ(sprites[1]->color.a, 1);
    // Six frames have now run: 2 - 6 * 0.25 = 0.5. Below 1 the remaining time is itself the alpha.
    StepFrames(5);
    EXPECT_FLOAT_EQ(blinking->spriteData[0].actualBlink, 0.5f);
    EXPECT_FLOAT_EQ(sprites[0]->color.a, 0.5f);

    // Stopping and starting switch the renderers at once, without waiting for a frame.
    blinking->StopUpdate();
    EXPECT_FALSE(sprites[0]->enabled);
    EXPECT_FALSE(sprites[1]->enabled);
    blinking->StartUpdate();
    EXPECT_TRUE(sprites[0]->enabled);
    StepFrames(2);
    // Apart: one fading from 1, the other restarted at 2 in the first frame.
    EXPECT_FLOAT_EQ(blinking->spriteData[0].actualBlink, 0.5f);
    EXPECT_FLOAT_EQ(blinking->spriteData[1].actualBlink, 1.75f);
}

TEST_F(SmallBehavioursTest, TextureTilingSetsTheScaleWhileItLivesAndPutsItBack) {
    GameObject* wall = GameObject::Create("Wall");
    auto* renderer = wall->AddComponent<engine::MeshRenderer>();
    // The test keeps its own reference to the material, so it can look at the same one after the
    // component is gone.
    auto shared = std::make_shared<engine::Material>(nullptr);
    renderer->SetSharedMaterial(shared);
    auto* tiling = wall->AddComponent<quillory::TextureTiling>();
    tiling->tiling = {4, 2};
    StepFrames(1);
    EXPECT_EQ(quillory::TextureTiling::TextureScale(*shared), engine::Vector2(4, 2));
    // Only the component is destroyed; the wall and its renderer stay, and the scale is checked
    // after one more frame.
    engine::Object::Destroy(tiling);
    StepFrames(1);
    EXPECT_EQ(quillory::TextureTiling::TextureScale(*shared), engine::Vector2(1, 1));
}

TEST_F(SmallBehavioursTest, LoadLevelAdditiveOpensItsSceneOnTopOrNamesTheMissingOne) {
    // Written before the base scene is loaded, so that the loader finds it. No scene called
    // Nowhere is written, which makes the second loader fail.
    WriteScene("Overlay", R"({"objects": [{"name": "OverlayRoot"}]})");
    ASSERT_TRUE(LoadSceneJson("Base", R"({"objects": [
        {"name": "BaseRoot"},
        {"name": "Loader", "components": [{"type": "LoadLevelAdditive", "levelToLoad": "Overlay"}]},
        {"name": "Broken", "components": [{"type": "LoadLevelAdditive", "levelToLoad": "Nowhere"}]}]})"));
    std::vector<std::string> errors;
    // Attached after the base scene has loaded, so errors logged during that call are not counted.
    const int id = engine::Log::AddListener([&](engine::Log::Level level, std::string_view line) {
        if (level == engine::Log::Level::Error) {
            errors.emplace_back(line);
        }
    });
    ASSERT_TRUE(StepUntil([] { return GameObject::Find("OverlayRoot") != nullptr; }, 10));
    engine::Log::RemoveListener(id);
    // The base objects must survive, which a load in Single mode would not allow.
    EXPECT_NE(GameObject::Find("BaseRoot"), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Nowhere\""), std::string::npos);
    EXPECT_NE(errors[0].find("Broken"), std::string::npos);
}

TEST(BezierTest, TheQuadraticCurvePassesItsEndsAndMidpoint) {
    const Vector3 start(0, 2, 0), control(2, 4, 2), end(4, 2, 0);
    EXPECT_EQ(quillory::Bezier::Bezier2(start, control, end, 0, false), start);
    EXPECT_EQ(quillory::Bezier::Bezier2(start, control, end, 1, false), end);
    // At 0.5 the weights are 1/4, 1/2 and 1/4, so y is 0.5 + 2 + 0.5 = 3. With the last argument
    // true, y comes out as 0 while x and z stay the same.
    EXPECT_EQ(quillory::Bezier::Bezier2(start, control, end, 0.5f, false), Vector3(2, 3, 1));
    EXPECT_EQ(quillory::Bezier::Bezier2(start, control, end, 0.5f, true), Vector3(2, 0, 1));
}

TEST(HaltonSequenceTest, PointsFollowBasesTwoThreeAndFiveAndResetStartsOver) {
    quillory::HaltonSequence halton;
    const Vector3 first = halton.GetNextPosition();
    const Vector3 second = halton.GetNextPosition();
    // Each coordinate mirrors the point's index around the radix point, in base 2, 3 and 5. Index
    // 1 gives 1/2, 1/3, 1/5; index 2 is 10 in binary, mirrored to 0.01 = 1/4, then 2/3 and 2/5.
    EXPECT_EQ(first, Vector3(0.5f, 1.0f / 3, 0.2f));
    EXPECT_EQ(second, Vector3(0.25f, 2.0f / 3, 0.4f));
    halton.Reset();
    EXPECT_EQ(halton.GetNextPosition(), first);
}

} // namespace
