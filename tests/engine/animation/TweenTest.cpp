/*
 * Starts tweens on plain values, transforms and sprites, steps the engine and checks where they
 * have got to. The static Tweens calls create a tween and return a handle whose setters can be
 * chained, and the engine's frames move it on. Frames last a quarter second, so a one-second tween
 * ends on its fourth frame. Count and IsTweening show whether ended and cancelled tweens are
 * really gone.
 */
#include "engine/animation/Tween.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "tests/engine/animation/AnimationFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using animation_testing::FakeSprite;
using engine::Ease;
using engine::GameObject;
using engine::Tween;
using engine::TweenLoop;
using engine::Tweens;
using engine::Vector3;

using TweenTest = animation_testing::AnimationFixture;

TEST_F(TweenTest, AValueTweenRunsToItsEndAndCallsBackOnce) {
    std::vector<float> seen;
    int completed = 0;
    Tween tween = Tweens::Value(0.0f, 10.0f, 1.0f, [&](float v) { seen.push_back(v); }).OnComplete([&] {
        ++completed;
    });
    EXPECT_TRUE(tween.IsActive());
    // Two frames more than needed, to catch a late value or a second callback. The start value 0
    // is not passed to the setter; the first call already brings 2.5.
    StepFrames(6);
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 5.0f, 7.5f, 10.0f}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(Tweens::Count(), 0);
    // A handle of an ended tween is harmless.
    tween.SetDelay(1.0f).Cancel();
}

TEST_F(TweenTest, ADelayedMoveReadsWhereItStartsFromWhenTheDelayIsOver) {
    GameObject* card = GameObject::Create("Card");
    Tweens::MoveLocal(card->transform, {4, 0, 0}, 1.0f).SetDelay(0.5f).SetEase(Ease::InQuad);
    StepFrames(1);
    // Moves the card during the delay, so a start read at creation would give 0 and not 2.
    card->transform->SetLocalPosition({2, 0, 0});
    StepFrames(1);
    EXPECT_FLOAT_EQ(card->transform->localPosition().x, 2.0f);
    // Halfway, InQuad gives 0.5 * 0.5 = 0.25, and 2 + 0.25 * (4 - 2) = 2.5.
    StepFrames(2);
    EXPECT_FLOAT_EQ(card->transform->localPosition().x, 2.5f);
    StepFrames(2);
    EXPECT_FLOAT_EQ(card->transform->localPosition().x, 4.0f);
}

TEST_F(TweenTest, CancellingByObjectStopsItsTweensWithoutTheirCallbacks) {
    GameObject* icon = GameObject::Create("Icon");
    GameObject* other = GameObject::Create("Other");
    int completed = 0;
    Tweens::Scale(icon->transform, {2, 2, 2}, 1.0f).OnComplete([&] { ++completed; });
    Tweens::Rotate(icon->transform, {0, 0, 90}, 1.0f);
    // The target is a component, yet it counts for the object it sits on, so Cancel below finds
    // three tweens. The setter is null, as nothing needs the value.
    Tweens::Value(0.0f, 1.0f, 1.0f, nullptr).SetTarget(icon->GetComponent<engine::Transform>());
    Tween untouched = Tweens::Move(other->transform, {1, 0, 0}, 1.0f);
    StepFrames(2);
    EXPECT_TRUE(Tweens::IsTweening(icon));
    EXPECT_EQ(Tweens::Cancel(icon), 3);
    EXPECT_FALSE(Tweens::IsTweening(icon));
    StepFrames(4);
    // Cancelling neither finishes nor undoes: the scale stays at the 1.5 it had reached halfway.
    EXPECT_FLOAT_EQ(icon->transform->localScale().x, 1.5f);
    EXPECT_EQ(completed, 0);
    EXPECT_FLOAT_EQ(other->transform->position().x, 1.0f);
    EXPECT_FALSE(untouched.IsActive());
}

TEST_F(TweenTest, ATweenOfADestroyedObjectEndsSilently) {
    GameObject* coin = GameObject::Create("Coin");
    int completed = 0;
    Tweens::Move(coin->transform, {0, 5, 0}, 1.0f).OnComplete([&] { ++completed; });
    StepFrames(1);
    engine::Object::Destroy(coin);
    // Runs past the tween's planned end, where it would have completed had the coin lived.
    StepFrames(6);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TweenTest, PingPongLoopsComeBackAndEndlessLoopsKeepGoing) {
    std::vector<float> seen;
    int completed = 0;
    Tweens::Value(0.0f, 1.0f, 0.5f, [&](float v) { seen.push_back(v); })
        .SetLoops(2, TweenLoop::PingPong)
        .OnComplete([&] { ++completed; });
    float endless = 0.0f;
    Tween forever = Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { endless = v; }).SetLoops(-1);
    // 1.25 seconds put the endless tween a quarter into its second pass.
    StepFrames(5);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(endless, 0.25f);
    EXPECT_TRUE(forever.IsActive());
    // A long frame over several loops lands where the clock says.
    engine::Time::maximumDeltaTime = 10.0f;
    Engine().SetFrameTime(2.5);
    // 1.25 + 2.5 = 3.75 seconds, which is 0.75 into the fourth pass.
    StepFrames(1);
    EXPECT_FLOAT_EQ(endless, 0.75f);
    forever.Cancel();
    EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTheClockIsStopped) {
    float scaled = 0.0f;
    float unscaled = 0.0f;
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { scaled = v; });
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { unscaled = v; }).SetUnscaledTime();
    engine::Time::timeScale = 0.0f;
    StepFrames(2);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST_F(TweenTest, AlphaAndColourGoThroughRegisteredProperties) {
    GameObject* label = GameObject::Create("Label");
    auto* sprite = label->AddComponent<FakeSprite>();
    sprite->color = engine::Color(1, 0, 0, 1);
    Tweens::Alpha(label, 0.0f, 1.0f);
    StepFrames(2);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
    // Fading writes the alpha channel alone; red stays as set.
    EXPECT_EQ(sprite->color.r, 1.0f);
    StepFrames(2);
    EXPECT_EQ(sprite->color.a, 0.0f);
    // Starts from the faded colour and brings alpha back to 1 along with the rest.
    Tweens::ColorTo(label, engine::Color(0, 1, 0, 1), 0.5f);
    StepFrames(2);
    EXPECT_EQ(sprite->color, engine::Color(0, 1, 0, 1));
}

TEST_F(TweenTest, ACallbackMayStartTheNextTween) {
    GameObject* card = GameObject::Create("Card");
    Tweens::MoveLocal(card->transform, {1, 0, 0}, 0.25f).OnComplete([card] {
        Tweens::MoveLocal(card->transform, {1, 1, 0}, 0.25f);
    });
    StepFrames(1);
    // The new tween is added while the finished one is being handled. It waits for the next frame,
    // so y is still 0, and Count shows one because the finished tween is already gone.
    EXPECT_EQ(card->transform->localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(Tweens::Count(), 1);
    StepFrames(1);
    EXPECT_EQ(card->transform->localPosition(), Vector3(1, 1, 0));
}

} // namespace
