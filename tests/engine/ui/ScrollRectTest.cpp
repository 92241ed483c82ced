// Scroll views stepped frame by frame: inertia, elastic return, clamping, positions and scrollbars.
#include "engine/ui/ScrollRect.h"

#include "engine/core/Log.h"
#include "engine/ui/Scrollbar.h"
#include "tests/engine/ui/UiFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace ui_testing;

class ScrollRectTest : public UiFixture {
protected:
    // A 200 × 200 view over a content of 200 × contentHeight whose top starts at the view's top.
    void Build(float contentHeight, MovementType movement) {
        GameObject* canvas = MakeCanvas("Canvas");
        view = MakeAt("View", canvas, {100, 100, 200, 200});
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        scroll->movementType = movement;
        GameObject* c = MakeRect("Content", view, {0, 1}, {0, 0}, {200, contentHeight}, {0, 1});
        content = c->GetComponent<RectTransform>();
        scroll->content = content;
        StepFrames(1);
    }
    float Y() const { return content->anchoredPosition.y; }

    GameObject* view = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(ScrollRectTest, InertiaKeepsTheContentMovingAndSlowsItByTheDecelerationRate) {
    Build(5000.0f, MovementType::Elastic);
    scroll->velocity = {0.0f, 1000.0f};
    float travelled = 0.0f;
    float last = Y();
    for (int frame = 1; frame <= 60; ++frame) {
        StepFrames(1);
        // Each frame moves by the velocity left after that frame's deceleration.
        const float expected = 1000.0f * std::pow(0.135f, frame / 60.0f) / 60.0f;
        EXPECT_NEAR(Y() - last, expected, 0.05f) << "frame " << frame;
        travelled += Y() - last;
        last = Y();
    }
    EXPECT_NEAR(scroll->velocity.y, 135.0f, 0.5f);
    EXPECT_GT(travelled, 400.0f);
    // Once slower than a unit a second it stops.
    StepFrames(600);
    EXPECT_EQ(scroll->velocity.y, 0.0f);
    const float rest = Y();
    StepFrames(5);
    EXPECT_EQ(Y(), rest);
}

TEST_F(ScrollRectTest, PulledPastItsEndTheContentSpringsBackWithoutOvershoot) {
    struct Case {
        const char* what;
        float start;
        float limit;
    };
    // Content 600 high in a 200 view: anchored y runs from 0 (top shown) to 400 (bottom shown).
    for (const Case& c : {Case{"above the top", -120.0f, 0.0f}, Case{"below the bottom", 520.0f, 400.0f}}) {
        SCOPED_TRACE(c.what);
        Build(600.0f, MovementType::Elastic);
        content->anchoredPosition.y = c.start;
        float gap = std::fabs(c.start - c.limit);
        for (int frame = 0; frame < 60; ++frame) {
            StepFrames(1);
            const float now = std::fabs(Y() - c.limit);
            EXPECT_LE(now, gap + 1e-3f) << "frame " << frame;
            // Never past the limit the other way.
            EXPECT_TRUE(c.start < c.limit ? Y() <= c.limit + 1e-3f : Y() >= c.limit - 1e-3f);
            gap = now;
        }
        EXPECT_LT(gap, 0.5f);
        Object::DestroyImmediate(view->transform->parent()->gameObject);
    }
}

TEST_F(ScrollRectTest, AFlickCarriesOnAfterTheReleaseAndAPullPastTheEndStretchesLessThanThePointer) {
    Build(2000.0f, MovementType::Elastic);
    view->AddComponent<Image>();
    MakeEventSystem();
    StepFrames(1);
    // Up by 20 pixels a frame for ten frames, then let go.
    Ui().Input().PointerDown(0, {200, 150}, PointerKind::Touch);
    StepFrames(1);
    for (int i = 1; i <= 10; ++i) {
        Ui().Input().PointerMove(0, {200, 150.0f + 20.0f * i}, PointerKind::Touch);
        StepFrames(1);
    }
    Ui().Input().PointerUp(0, {200, 350}, PointerKind::Touch);
    StepFrames(1);
    const float released = Y();
    // The view learnt the pointer's speed (1200 a second) while it was dragged, eased in over the frames.
    EXPECT_GT(scroll->velocity.y, 500.0f);
    EXPECT_LT(scroll->velocity.y, 1200.0f);
    StepFrames(30);
    EXPECT_GT(Y(), released + 100.0f);

    // From the top, pulling down by 150 moves the content by less, and it springs back when let go.
    scroll->StopMovement();
    content->anchoredPosition.y = 0.0f;
    StepFrames(1);
    Ui().Input().PointerDown(0, {200, 250}, PointerKind::Touch);
    for (int i = 1; i <= 15; ++i) {
        Ui().Input().PointerMove(0, {200, 250.0f - 10.0f * i}, PointerKind::Touch);
        StepFrames(1);
    }
    EXPECT_LT(Y(), -20.0f);
    EXPECT_GT(Y(), -140.0f);
    Ui().Input().PointerUp(0, {200, 100}, PointerKind::Touch);
    StepFrames(90);
    EXPECT_NEAR(Y(), 0.0f, 0.5f);
}

TEST_F(ScrollRectTest, ClampedContentStopsAtItsEndsAndUnrestrictedGoesOn) {
    Build(600.0f, MovementType::Clamped);
    scroll->velocity = {0.0f, 3000.0f};
    StepFrames(120);
    EXPECT_FLOAT_EQ(Y(), 400.0f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);

    scroll->movementType = MovementType::Unrestricted;
    scroll->velocity = {0.0f, 3000.0f};
    StepFrames(30);
    EXPECT_GT(Y(), 1000.0f);
}

TEST_F(ScrollRectTest, NormalizedPositionPlacesTheContentAndDrivesItsScrollbar) {
    Build(600.0f, MovementType::Elastic);
    GameObject* barObject = MakeAt("Bar", view->transform->parent()->gameObject, {310, 100, 20, 200});
    GameObject* handle = MakeStretch("Handle", barObject);
    handle->AddComponent<Image>();
    auto* bar = barObject->AddComponent<Scrollbar>();
    bar->direction = ScrollbarDirection::BottomToTop;
    bar->handleRect = handle->GetComponent<RectTransform>();
    // Linking after enabling: the view listens from its next enable.
    scroll->verticalScrollbar = bar;
    scroll->enabled = false;
    scroll->enabled = true;

    struct Case {
        float normalized;
        float anchoredY;
    };
    for (const Case& c : {Case{1.0f, 0.0f}, Case{0.0f, 400.0f}, Case{0.25f, 300.0f}}) {
        scroll->SetVerticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(Y(), c.anchoredY, 1e-3f);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalized, 1e-5f);
    }
    StepFrames(2);
    // The bar shows a third (view 200 of content 600) at a quarter of the way up.
    EXPECT_NEAR(bar->size, 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(bar->value, 0.25f, 1e-4f);
    EXPECT_TRUE(
        RectNear(WorldRectOf(handle), {310, 100 + 0.25f * (200 - 200 / 3.0f), 20, 200 / 3.0f}, 0.05f));

    // Moving the bar moves the content.
    bar->SetValue(1.0f);
    EXPECT_NEAR(Y(), 0.0f, 1e-3f);

    // Dragging the handle by half the free track moves the value by a half.
    MakeEventSystem();
    StepFrames(1);
    const Rect h = WorldRectOf(handle);
    const float freeTrack = 200.0f - h.height;
    Ui().Input().PointerDown(0, h.center());
    Ui().Input().PointerMove(0, h.center() - Vector2(0.0f, freeTrack * 0.5f));
    Ui().Input().PointerUp(0, h.center() - Vector2(0.0f, freeTrack * 0.5f));
    StepFrames(1);
    EXPECT_NEAR(bar->value, 0.5f, 1e-3f);
    EXPECT_NEAR(Y(), 200.0f, 0.05f);
}

TEST_F(ScrollRectTest, AViewWithoutContentSaysSoOnceAndStaysPut) {
    LogCapture log;
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* v = MakeAt("EmptyList", canvas, {0, 0, 100, 100});
    auto* s = v->AddComponent<ScrollRect>();
    s->velocity = {0.0f, 500.0f};
    StepFrames(3);
    EXPECT_EQ(log.Count("scroll view 'EmptyList' has no content"), 1u);
    EXPECT_EQ(s->normalizedPosition(), Vector2::zero);
}

} // namespace
