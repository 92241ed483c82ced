// Flying icons on a real canvas: one after another from the start point to the target, their
// arrival events, the end of a batch, a reset in flight, and icons sized for the screen.
#include "game/ui/UiParticleEmitter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace quillory {
namespace {

using engine::GameObject;
using engine::ui::RectTransform;

class UiParticleEmitterTest : public testing_support::EngineFixture {
protected:
    GameObject* Rect(const char* name, GameObject* parent, engine::Vector2 at, engine::Vector2 size) {
        GameObject* go = GameObject::Create(name);
        go->transform->SetParent(parent->transform, false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return go;
    }

    void Build(float screenHeight = 600.0f) {
        ui = std::make_unique<engine::ui::UISystem>(Engine(),
                                                    engine::ui::UISystemOptions{{800.0f, screenHeight}});
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        GameObject* icon = Rect("CoinIcon", canvas, {0, 0}, {40, 40});
        icon->AddComponent<engine::ui::Image>();
        icon->SetActive(false);
        start = Rect("Start", canvas, {100, 100}, {10, 10});
        target = Rect("Target", canvas, {700, 500}, {10, 10});
        GameObject* host = Rect("Emitter", canvas, {0, 0}, {800, screenHeight});
        host->GetComponent<RectTransform>()->anchorMax = {1, 1};
        host->GetComponent<RectTransform>()->sizeDelta = {0, 0};
        emitter = host->AddComponent<UiParticleEmitter>();
        emitter->particleTemplate = icon->transform;
        emitter->from = start->transform;
        emitter->to = target->transform;
        emitter->speed = 12.0f;
        emitter->randomDelayFrom = emitter->randomDelayTo = 0.05f;
        emitter->onFirstParticleDisabled = [this] { ++firstArrivals; };
        emitter->onParticleDisabled = [this] { ++arrivals; };
        emitter->onFinished = [this] { ++finished; };
        StepFrames(1);
    }
    ~UiParticleEmitterTest() override { ui.reset(); }

    std::unique_ptr<engine::ui::UISystem> ui;
    GameObject* canvas = nullptr;
    GameObject* start = nullptr;
    GameObject* target = nullptr;
    UiParticleEmitter* emitter = nullptr;
    int firstArrivals = 0, arrivals = 0, finished = 0;
};

TEST_F(UiParticleEmitterTest, IconsLeaveOneByOneArriveInOrderAndTheBatchEndsOnce) {
    Build();
    emitter->amount = 3;
    emitter->Activate();
    emitter->Activate(); // no second batch
    StepFrames(1);
    ASSERT_EQ(emitter->particles.size(), 1u);
    StepFrames(1);
    EXPECT_EQ(emitter->particles.size(), 1u); // waits its pause
    ASSERT_TRUE(StepUntil([&] { return arrivals == 1; }, 120));
    EXPECT_EQ(firstArrivals, 1);
    EXPECT_EQ(emitter->particles.size(), 3u);
    // The first icon stays, invisible, until the batch ends.
    EXPECT_FALSE(emitter->images[0]->enabled);
    EXPECT_TRUE(emitter->images[2]->enabled);
    ASSERT_TRUE(StepUntil([&] { return finished == 1; }, 120));
    EXPECT_EQ(arrivals, 3);
    EXPECT_EQ(firstArrivals, 1);
    EXPECT_FALSE(emitter->activated);
    EXPECT_TRUE(emitter->particles.empty());
    StepFrames(5);
    EXPECT_EQ(finished, 1);
}

TEST_F(UiParticleEmitterTest, EdgeBatchesEndAsTheyShould) {
    Build();
    // Nothing to send: it ends in the first frame, without arrivals.
    emitter->amount = 0;
    emitter->Activate();
    StepFrames(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(arrivals, 0);

    // One icon: both arrival events in its frame, the end in the next.
    emitter->amount = 1;
    emitter->destroyOnDistance = 10000.0f;
    emitter->Activate();
    StepFrames(1);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(firstArrivals, 1);
    EXPECT_EQ(finished, 1);
    StepFrames(1);
    EXPECT_EQ(finished, 2);

    // A reset in flight removes the icons and raises nothing more.
    emitter->destroyOnDistance = 5.0f;
    emitter->amount = 2;
    emitter->Activate();
    StepFrames(2);
    emitter->Reset();
    StepFrames(60);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(emitter->particles.empty());

    // No speed: the icon never moves and the batch waits for a reset.
    emitter->speed = 0.0f;
    emitter->amount = 1;
    emitter->Activate();
    StepFrames(30);
    EXPECT_TRUE(emitter->activated);
    EXPECT_EQ(arrivals, 1);
}

TEST_F(UiParticleEmitterTest, IconsScaleWithTheScreenHeight) {
    Build(1284.0f);
    emitter->amount = 1;
    emitter->speed = 0.0f;
    emitter->Activate();
    StepFrames(2);
    ASSERT_EQ(emitter->particles.size(), 1u);
    auto* rt = emitter->particles[0]->GetComponent<RectTransform>();
    EXPECT_NEAR(rt->LaidOutFrame().World().width, 80.0f, 0.01f);
    EXPECT_NEAR(rt->LaidOutFrame().World().center().x, 100.0f, 0.01f);
}

} // namespace
} // namespace quillory
