// Scroll carousels as a player uses them: drags and flicks settle on an item, taps centre one, code
// centres one and hears which item the carousel heads for; the vertical list jumps and eases.
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/ui/UiScrollRectCenter.h"
#include "game/ui/UiScrollRectSnap.h"
#include "tests/game/ui/UiFrameFixture.h"

#include <string>
#include <vector>

namespace quillory {
namespace {

using engine::Vector2;

class CarouselTest : public ui_frame_testing::UiFrameFixture {
protected:
    // Eight 150-unit items 200 units apart in a 400-wide view at the screen's centre; item k sits
    // at the centre mark when the content's x is -200 k.
    void LoadCarousel() {
        std::string itemList;
        std::string paths;
        for (int i = 0; i < 8; ++i) {
            itemList += std::string(i ? "," : "") + R"({"name": "Item)" + std::to_string(i) +
                        R"(", "components": [
              {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
               "anchoredPosition": [)" +
                        std::to_string(i * 200) + R"(, 0], "sizeDelta": [150, 150]},
              {"type": "Image"}, {"type": "UiCenterOnChild"}]})";
            paths += std::string(i ? "," : "") + "\"Canvas/Carousel/Content/Item" + std::to_string(i) + "\"";
        }
        Load(Scene(false, R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
  "children": [{"name": "Carousel", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [400, 200]},
      {"type": "Image", "color": [0, 0, 0, 0.3]},
      {"type": "ScrollRect", "content": "Canvas/Carousel/Content", "vertical": false,
       "movementType": "Unrestricted"},
      {"type": "UiScrollRectCenter", "content": "Canvas/Carousel/Content", "center": "Canvas/Carousel/Center",
       "distanceObject1": "Canvas/Carousel/Content/Item0", "distanceObject2": "Canvas/Carousel/Content/Item1",
       "items": [)" + paths + R"(]}],
    "children": [
      {"name": "Center", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
        "sizeDelta": [2, 2]}]},
      {"name": "Content", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
        "sizeDelta": [1000, 200]}], "children": [)" +
                              itemList + "]}]}]}"));
        carousel = Named("Canvas/Carousel")->GetComponent<UiScrollRectCenter>();
        content = Named("Canvas/Carousel/Content")->GetComponent<engine::ui::RectTransform>();
        carousel->onCenter = [this](int index, engine::GameObject* item) {
            announced.push_back(index);
            announcedItems.push_back(item);
        };
        carousel->Activate();
        StepFrames(2);
    }

    // A finger drags from the view's centre by dx pixels a frame for the frames, then lifts.
    void Drag(float dx, int frames) {
        engine::InputScript s;
        Vector2 p{400, 300};
        s.TouchDown(0, 0, p);
        for (int i = 1; i <= frames; ++i) {
            p.x += dx;
            s.TouchMove(i, 0, p);
        }
        s.TouchUp(frames + 1, 0, p);
        Play(s, frames + 2);
    }
    // The view's own inertia fades over a few seconds while the carousel pulls it to the item.
    void Settle(int frames = 300) { StepFrames(frames); }
    float ContentX() const { return content->anchoredPosition.x; }

    UiScrollRectCenter* carousel = nullptr;
    engine::ui::RectTransform* content = nullptr;
    std::vector<int> announced;
    std::vector<engine::GameObject*> announcedItems;
};

TEST_F(CarouselTest, DragsSettleOnTheNearestItemAndFlicksGoFurther) {
    struct Case {
        const char* what;
        float dx;
        int frames;
        int settlesOn;
    } cases[] = {
        // 2.5 px a frame is 150 units a second: no flick, and 60 units moved leave item 0 nearest.
        {"a slow drag settles back", -2.5f, 24, 0},
        {"a flick left goes one item on", -20.0f, 4, 1},
        // The view's velocity follows the finger over a few frames: 14 frames of 3600 units a
        // second pass 3000, and the 780 units moved after the first (which starts the drag) make
        // item 5 the nearest.
        {"a fast flick goes two past the nearest", -60.0f, 14, 7},
        {"a flick right comes back one", 20.0f, 4, 6},
    };
    LoadCarousel();
    for (const Case& c : cases) {
        Drag(c.dx, c.frames);
        Settle();
        EXPECT_EQ(carousel->currentCenteredIndex, c.settlesOn) << c.what;
        EXPECT_NEAR(ContentX(), -200.0f * c.settlesOn, 3.0f) << c.what;
    }
    EXPECT_EQ(announced.back(), 6);
    EXPECT_EQ(announcedItems.back(), Named("Canvas/Carousel/Content/Item6"));
}

TEST_F(CarouselTest, AFlickBackAtTheFirstItemSettlesOnTheNearest) {
    LoadCarousel();
    Drag(20.0f, 4);
    Settle();
    EXPECT_EQ(carousel->currentCenteredIndex, 0);
    EXPECT_NEAR(ContentX(), 0.0f, 3.0f);
}

TEST_F(CarouselTest, CenteringFromCodeAnnouncesTheTargetAndATapCentresTheItem) {
    LoadCarousel();
    ASSERT_EQ(announced, std::vector<int>{0}) << "the first item is announced once";
    // The item already nearest is announced at once.
    carousel->CenterOn(0, 10.0f);
    EXPECT_EQ(announced, (std::vector<int>{0, 0}));
    // Another one when it becomes the target, in the next frame, before the content arrives.
    carousel->CenterOn(3, 10.0f);
    EXPECT_EQ(announced.size(), 2u);
    StepFrames(1);
    EXPECT_EQ(announced.back(), 3);
    EXPECT_GT(ContentX(), -590.0f);
    Settle();
    EXPECT_NEAR(ContentX(), -600.0f, 3.0f);
    EXPECT_TRUE(carousel->isCentered);
    EXPECT_EQ(carousel->centeringOnIndex, -1);

    // A tap on the item to the right of the centre (item 4, from x 525 on screen) centres it.
    Tap({570, 300});
    Settle();
    EXPECT_EQ(carousel->currentCenteredIndex, 4);
    EXPECT_EQ(carousel->onCenterIndex(), 4);
    // An object not among the items leaves the target as it was.
    carousel->CenterOn(Named("Canvas"), 5.0f);
    EXPECT_EQ(carousel->centeringOnIndex, -1);
}

TEST_F(CarouselTest, DistancesTiesAndClearingAreMeasuredFresh) {
    LoadCarousel();
    auto* fresh = engine::GameObject::Create("Fresh")->AddComponent<UiScrollRectCenter>();
    EXPECT_EQ(fresh->GetAbsDistanceFromCenter(0), 0.0f) << "nothing is measured before the first frame";
    EXPECT_NEAR(carousel->GetAbsDistanceFromCenter(2), 400.0f, 0.5f);
    EXPECT_EQ(carousel->GetAbsDistanceFromCenter(9), 0.0f);

    // Halfway between items 1 and 2: the higher index wins.
    carousel->Deactivate();
    content->anchoredPosition = {-300.0f, 0.0f};
    StepFrames(1);
    carousel->Activate();
    StepFrames(1);
    EXPECT_EQ(carousel->currentCenteredIndex, 2);

    // Cleared and refilled with items 400 apart: the spacing is measured again.
    carousel->Clear();
    EXPECT_EQ(content->anchoredPosition.x, 0.0f);
    for (int i : {0, 2, 4}) {
        carousel->items.emplace_back(Named(("Canvas/Carousel/Content/Item" + std::to_string(i)).c_str()));
    }
    carousel->distanceObject1 = Named("Canvas/Carousel/Content/Item0");
    carousel->distanceObject2 = Named("Canvas/Carousel/Content/Item2");
    carousel->CenterOn(2, 10.0f);
    Settle();
    EXPECT_EQ(carousel->bttnDistance, 400);
    EXPECT_NEAR(ContentX(), -800.0f, 3.0f);
}

// A list of ten 100-unit rows in a 300-high view: jumping puts a row at the view's origin, easing
// moves only for a row far below the mark and gives up at a limit.
class ScrollSnapTest : public ui_frame_testing::UiFrameFixture {
protected:
    void LoadList(bool withScrollView) {
        std::string rows;
        for (int i = 0; i < 10; ++i) {
            rows += std::string(i ? "," : "") + R"({"name": "Row)" + std::to_string(i) + R"(", "components": [
              {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
               "anchoredPosition": [0, )" +
                    std::to_string(-50 - 100 * i) + R"(], "sizeDelta": [300, 90]}, {"type": "Image"}]})";
        }
        Load(Scene(
            false,
            R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
  "children": [{"name": "List", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [300, 300]},
      {"type": "Image"},
      {"type": "ScrollRect", "content": "Canvas/List/Content", "horizontal": false, "movementType": "Unrestricted"},
      {"type": "UiScrollRectSnap", "scrollRect": "Canvas/List", "contentPanel": "Canvas/List/Content",
       "center": "Canvas/List/Mark"})" +
                std::string(
                    withScrollView
                        ? R"(, {"type": "UiScrollView", "items": ["Canvas/List/Content/Row0", "Canvas/List/Content/Row1"]})"
                        : "") +
                R"(],
    "children": [
      {"name": "Mark", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
        "sizeDelta": [2, 2]}]},
      {"name": "Content", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
        "pivot": [0.5, 1], "anchoredPosition": [0, 150], "sizeDelta": [300, 1000]}], "children": [)" +
                rows + "]}]}]}"));
        snap = Named("Canvas/List")->GetComponent<UiScrollRectSnap>();
        content = Named("Canvas/List/Content")->GetComponent<engine::ui::RectTransform>();
        StepFrames(1);
    }
    engine::Transform* Row(int i) {
        return Named(("Canvas/List/Content/Row" + std::to_string(i)).c_str())->transform;
    }
    UiScrollRectSnap* snap = nullptr;
    engine::ui::RectTransform* content = nullptr;
};

TEST_F(ScrollSnapTest, AJumpPutsTheRowAtTheViewsOriginAndAScrollViewStartsOnItsSecondItem) {
    LoadList(true);
    // The content's top starts at the view's top; the scroll view brought its second row to the
    // view's origin.
    const engine::Vector3 row1 = Named("Canvas/List")->transform->InverseTransformPoint(Row(1)->position());
    EXPECT_NEAR(row1.y, 0.0f, 0.5f);
    snap->SnapTo(Row(6)->gameObject->GetComponent<engine::ui::RectTransform>());
    StepFrames(1);
    const engine::Vector3 row6 = Named("Canvas/List")->transform->InverseTransformPoint(Row(6)->position());
    EXPECT_NEAR(row6.y, 0.0f, 0.5f);
    EXPECT_NEAR(row6.x, 0.0f, 0.5f);
}

// The distance is the mark's height in the view less the row's height in the content: rows 0 and 1
// (50 and 150) are within half the view's 300 and do not move the list.
TEST_F(ScrollSnapTest, EasingMovesOnlyForARowFarBelowTheMark) {
    LoadList(false);
    const float start = content->transform->localPosition().y;
    snap->LerpTo(Row(1));
    StepFrames(30);
    EXPECT_FLOAT_EQ(content->transform->localPosition().y, start);
    // Row 7 (750) eases up until the list is within 3 units of its goal.
    snap->LerpTo(Row(7));
    StepFrames(10);
    EXPECT_GT(content->transform->localPosition().y, start + 50.0f);
    StepFrames(400);
    EXPECT_NEAR(content->transform->localPosition().y, start + 750.0f, 3.5f);
    // Stopped midway, it stays.
    snap->LerpTo(Row(9));
    StepFrames(5);
    snap->Stop();
    const float stopped = content->transform->localPosition().y;
    StepFrames(10);
    EXPECT_FLOAT_EQ(content->transform->localPosition().y, stopped);
}

} // namespace
} // namespace quillory
