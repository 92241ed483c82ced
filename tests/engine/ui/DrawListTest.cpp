// What the canvases hand the renderer: lists in sorting order, quads in hierarchy order, styled.
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISprites.h"
#include "tests/engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ui_testing;

class DrawListTest : public UiFixture {
protected:
    Image* MakeImage(std::string_view name, GameObject* parent, Rect r, Color c) {
        auto* image = MakeAt(name, parent, r)->AddComponent<Image>();
        image->color = c;
        return image;
    }
    const UIDrawList& List(size_t i) { return Ui().DrawLists().at(i); }
};

TEST_F(DrawListTest, CanvasesDrawBySortingOrderAndElementsParentFirstInSiblingOrder) {
    GameObject* top = MakeCanvas("Top", 3);
    GameObject* bottom = MakeCanvas("Bottom", -1);
    MakeImage("Popup", top, {0, 0, 10, 10}, Color::white);
    Image* background = MakeImage("Background", bottom, {0, 0, 100, 100}, Color::red);
    MakeImage("Icon", background->gameObject, {10, 10, 20, 20}, Color::green);
    Image* frame = MakeImage("Frame", bottom, {0, 0, 50, 50}, Color::blue);
    MakeImage("Hidden", bottom, {0, 0, 50, 50}, Color::magenta)->gameObject->SetActive(false);
    frame->gameObject->AddComponent<CanvasGroup>()->alpha = 0.5f;
    StepFrames(1);

    ASSERT_EQ(Ui().DrawLists().size(), 2u);
    EXPECT_EQ(List(0).sortingOrder, -1);
    EXPECT_EQ(List(1).sortingOrder, 3);
    const auto& quads = List(0).quads;
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].color, Color::red);
    EXPECT_EQ(quads[1].color, Color::green);
    EXPECT_EQ(quads[2].color, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(quads[1].corners[0], Vector2(10, 10));
    EXPECT_EQ(quads[1].corners[2], Vector2(30, 30));

    // Swapping the orders swaps the lists; a transparent group draws nothing.
    top->GetComponent<Canvas>()->sortingOrder = -5;
    frame->gameObject->GetComponent<CanvasGroup>()->alpha = 0.0f;
    StepFrames(1);
    EXPECT_EQ(List(0).sortingOrder, -5);
    EXPECT_EQ(List(1).quads.size(), 2u);
}

TEST_F(DrawListTest, SpritesTexturesFillsAndClippingReachTheQuads) {
    Sprite coin;
    coin.name = "coin";
    coin.texture = "hud_atlas";
    coin.uv = {0.5f, 0.25f, 0.25f, 0.25f};
    coin.size = {64, 64};
    UISprites::Add(coin);
    LogCapture log;

    GameObject* canvas = MakeCanvas("Canvas");
    Image* icon = MakeImage("Coin", canvas, {0, 0, 64, 64}, Color::white);
    icon->sprite = "coin";
    Image* missing = MakeImage("Badge", canvas, {100, 0, 64, 64}, Color::yellow);
    missing->sprite = "no_such_sprite";
    Image* gauge = MakeImage("Gauge", canvas, {200, 0, 100, 100}, Color::white);
    gauge->type = ImageType::Filled;
    gauge->fillMethod = FillMethod::Radial360;
    gauge->fillAmount = 0.25f;
    auto* photo = MakeAt("Photo", canvas, {300, 0, 50, 50})->AddComponent<RawImage>();
    photo->texture = "snapshot";
    photo->SetUvRect({0, 0, 0.5f, 1});
    GameObject* view = MakeAt("View", canvas, {400, 0, 100, 100});
    view->AddComponent<ScrollRect>()->content =
        MakeAt("Content", view, {0, 0, 100, 300})->GetComponent<RectTransform>();
    MakeImage("Row", view->transform->Find("Content")->gameObject, {0, 50, 100, 100}, Color::cyan);
    StepFrames(2);

    const auto& quads = List(0).quads;
    ASSERT_GE(quads.size(), 4u);
    EXPECT_EQ(quads[0].texture.kind, UITextureRef::Kind::Sprite);
    EXPECT_EQ(UISprites::Get(quads[0].texture.id)->textureId, UISprites::TextureId("hud_atlas"));
    EXPECT_EQ(quads[0].uvs[0], Vector2(0.5f, 0.25f));
    EXPECT_EQ(quads[0].uvs[2], Vector2(0.75f, 0.5f));
    // The unknown sprite: its colour shows, and the log names the object and the sprite once.
    EXPECT_EQ(quads[1].texture.kind, UITextureRef::Kind::None);
    EXPECT_EQ(quads[1].color, Color::yellow);
    EXPECT_EQ(log.Count("image 'Badge' names the unknown sprite 'no_such_sprite'"), 1u);

    float gaugeArea = 0.0f;
    size_t i = 2;
    for (; i < quads.size() && quads[i].texture.kind == UITextureRef::Kind::None; ++i) {
        gaugeArea += UIGeometry::Area(quads[i]);
    }
    EXPECT_NEAR(gaugeArea, 2500.0f, 0.5f);
    ASSERT_LT(i + 1, quads.size());
    EXPECT_EQ(quads[i].texture.kind, UITextureRef::Kind::Texture);
    EXPECT_EQ(UISprites::TextureName(quads[i].texture.id), "snapshot");
    EXPECT_EQ(quads[i].uvs[2], Vector2(0.5f, 1.0f));
    // The row inside the scroll view is clipped to the view.
    const UIQuad& row = quads[i + 1];
    EXPECT_EQ(row.color, Color::cyan);
    EXPECT_TRUE(row.clipped);
    EXPECT_TRUE(RectNear(row.clip, {400, 0, 100, 100}));
    UISprites::Clear();
}

// Lists are rebuilt in place frame after frame: a slot that passes to another canvas keeps nothing
// of the one it held, and pointers hit what the latest lists show.
TEST_F(DrawListTest, ListsFollowCanvasesThatComeAndGo) {
    GameObject* world = MakeCanvas("World", 0);
    world->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    MakeImage("Sign", world, {0, 0, 10, 10}, Color::red);
    MakeImage("Plate", world, {0, 0, 10, 10}, Color::red);
    GameObject* hud = MakeCanvas("Hud", 1);
    Image* button = MakeImage("Button", hud, {0, 0, 100, 100}, Color::green);
    StepFrames(1);
    ASSERT_EQ(Ui().DrawLists().size(), 2u);
    EXPECT_TRUE(List(0).worldSpace);
    EXPECT_EQ(Ui().Raycast({50, 50}), button->gameObject);

    world->SetActive(false);
    StepFrames(1);
    ASSERT_EQ(Ui().DrawLists().size(), 1u);
    EXPECT_FALSE(List(0).worldSpace);
    EXPECT_EQ(List(0).space, UIDrawList::Space::Overlay);
    EXPECT_EQ(List(0).canvas.Get(), hud);
    ASSERT_EQ(List(0).quads.size(), 1u);
    EXPECT_EQ(List(0).quads[0].color, Color::green);
    EXPECT_EQ(Ui().Raycast({50, 50}), button->gameObject);

    // A canvas that comes back takes a slot again; one that empties draws nothing.
    world->SetActive(true);
    button->gameObject->SetActive(false);
    StepFrames(1);
    ASSERT_EQ(Ui().DrawLists().size(), 2u);
    EXPECT_EQ(List(0).quads.size(), 2u);
    EXPECT_TRUE(List(1).quads.empty());
    EXPECT_EQ(Ui().Raycast({50, 50}), nullptr);
}

// An image keeps its sprite's id between frames, and looks again when its name or the table changes.
TEST_F(DrawListTest, AnImageFollowsItsSpriteNameAndTheSpriteTable) {
    auto sprite = [](std::string name, std::string texture) {
        Sprite s;
        s.name = std::move(name);
        s.texture = std::move(texture);
        return s;
    };
    UISprites::Add(sprite("coin", "atlas_a"));
    LogCapture log;
    GameObject* canvas = MakeCanvas("Canvas");
    Image* icon = MakeImage("Icon", canvas, {0, 0, 64, 64}, Color::white);
    icon->sprite = "coin";
    StepFrames(1);
    auto textureOfIcon = [&]() -> std::string {
        const UIQuad& q = List(0).quads.at(0);
        return q.texture.kind == UITextureRef::Kind::Sprite
                   ? std::string(UISprites::TextureName(UISprites::Get(q.texture.id)->textureId))
                   : std::string();
    };
    EXPECT_EQ(textureOfIcon(), "atlas_a");

    icon->sprite = "gem"; // not in the table yet
    StepFrames(1);
    EXPECT_EQ(textureOfIcon(), "");
    UISprites::Add(sprite("gem", "atlas_b"));
    StepFrames(1);
    EXPECT_EQ(textureOfIcon(), "atlas_b");

    // Cleared, the old id names nothing; added again, the name is found under its new id.
    UISprites::Clear();
    UISprites::Add(sprite("spacer", "atlas_c"));
    StepFrames(1);
    EXPECT_EQ(textureOfIcon(), "");
    UISprites::Add(sprite("gem", "atlas_d"));
    StepFrames(1);
    EXPECT_EQ(textureOfIcon(), "atlas_d");
    EXPECT_EQ(log.Count("image 'Icon' names the unknown sprite 'gem'"), 1u);
    UISprites::Clear();
}

} // namespace
