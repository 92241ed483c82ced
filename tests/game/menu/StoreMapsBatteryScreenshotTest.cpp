// The map store and the battery store as the GPU draws them on SDL's offscreen driver, at 16:9, 4:3
// and 21:9 and once in Japanese: the frames are read back and looked at where the player looks, the
// screens stay clear of the top and store bars and no text loses lines to its box. Skipped without
// OpenGL 3.3.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenStoreBattery.h"
#include "game/menu/UiScreenStoreMaps.h"
#include "game/menu/UiStoreItemMap.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "tests/game/menu/MenuShotFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using engine::GameObject;

class StoreMapsBatteryScreenshotTest : public testing_support::MenuShotFixture {
protected:
    // The lowest edge of the top and store bars, on the image (y down).
    // The top bar above the store and the store bar below it.
    float BarsBottom() {
        const GameObject* bar = GameObject::Find("MenuCanvas/MainBar");
        return bar && bar->activeInHierarchy() ? OnImage(bar).yMax() : 0.0f;
    }
    float StoreBarTop() {
        const GameObject* bar = GameObject::Find("MenuCanvas/StoreBar");
        return bar && bar->activeInHierarchy() ? OnImage(bar).yMin() : static_cast<float>(GetParam().height);
    }
};

TEST_P(StoreMapsBatteryScreenshotTest, TheMapStoreShowsWholeCardsBelowTheBars) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    // Three maps won, the fourth next in line, the second with its third goal granted.
    auto& maps = hub->levelPreferences->levelSettings;
    for (size_t i = 0; i < maps.size(); ++i) {
        maps[i].state = i < 3 ? quillory::LevelState::bought : quillory::LevelState::locked;
        maps[i].percentCompleted = i == 1 ? 91.0f : i < 3 ? 40.0f : 0.0f;
    }
    maps[0].rewards[2].isRewarded = true;
    maps[1].rewards[2].isRewarded = true;
    maps[3].state = quillory::LevelState::unlocked;
    ASSERT_NO_FATAL_FAILURE(Show(quillory::Screens::StoreMaps));
    const engine::Image image = Shot("storemaps");

    const GameObject* list = GameObject::Find("MenuCanvas/StoreMaps/List");
    const engine::Rect view = OnImage(list);
    EXPECT_TRUE(Inside(view));
    EXPECT_GE(view.yMin(), BarsBottom() - 0.5f) << "the list starts below the top bar";
    EXPECT_LE(view.yMax(), StoreBarTop() + 0.5f) << "the list ends above the store bar";
    auto* screen = dynamic_cast<quillory::UiScreenStoreMaps*>(menu->uiScreenStoreMaps.Get());
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(screen->items.size(), 4u);
    // A 4:3 screen lays the cards out in their own cells.
    const bool fourThree = GetParam().width * 3 == GetParam().height * 4;
    const auto* firstCard = screen->items[0]->gameObject->GetComponent<engine::ui::RectTransform>();
    EXPECT_EQ(firstCard->LaidOutFrame().rect.width, fourThree ? 302.0f : 360.0f);
    EXPECT_EQ(firstCard->LaidOutFrame().rect.height, fourThree ? 423.0f : 480.0f);
    // The first row lies whole in the view and shows each card's picture.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const quillory::UiStoreItemMap* card = screen->items[static_cast<size_t>(i)].Get();
        const engine::Rect r = OnImage(card->gameObject);
        EXPECT_GE(r.xMin(), view.xMin());
        EXPECT_LE(r.xMax(), view.xMax());
        EXPECT_GE(r.yMin(), view.yMin());
        EXPECT_LE(r.yMax(), view.yMax());
        const engine::Rect picture = OnImage(card->levelImage->gameObject);
        const engine::Image::Rgba middle =
            image.GetPixel(static_cast<int>(picture.center().x), static_cast<int>(picture.center().y));
        EXPECT_FALSE(middle.r > 240 && middle.g > 240 && middle.b > 240) << "the map's picture is drawn";
    }
    for (const auto& item : screen->items) {
        const engine::Rect r = OnImage(item->gameObject);
        if (r.yMax() <= view.yMax()) {
            ExpectNoTextCut("MenuCanvas/StoreMaps/List/Content");
        }
    }
}

TEST_P(StoreMapsBatteryScreenshotTest, TheBatteryStoreShowsBothOffersSideBySideBelowTheBars) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    hub->data.maxBattery = 8;
    hub->data.battery = 3;
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddMinutes(20);
    hub->data.coins = 12000;
    ASSERT_NO_FATAL_FAILURE(Show(quillory::Screens::StoreBattery));
    const engine::Image image = Shot("storebattery");

    const engine::Rect coins = OnImage(GameObject::Find("MenuCanvas/StoreBattery/Coins"));
    const engine::Rect video = OnImage(GameObject::Find("MenuCanvas/StoreBattery/Video"));
    EXPECT_TRUE(Inside(coins));
    EXPECT_TRUE(Inside(video));
    EXPECT_LE(coins.xMax(), video.xMin());
    EXPECT_GE(std::min(coins.yMin(), video.yMin()), BarsBottom() - 0.5f);
    EXPECT_LE(std::max(coins.yMax(), video.yMax()), StoreBarTop() + 0.5f);
    // The coin button is drawn in its yellow where its price is not.
    const engine::Rect buy = OnImage(GameObject::Find("MenuCanvas/StoreBattery/Coins/Buy"));
    const engine::Image::Rgba corner = image.GetPixel(static_cast<int>(buy.xMin() + buy.width * 0.06f),
                                                      static_cast<int>(buy.yMin() + buy.height * 0.5f));
    EXPECT_GT(corner.r, corner.b + 60) << "coin button";
    ExpectNoTextCut("MenuCanvas/StoreBattery");
}

INSTANTIATE_TEST_SUITE_P(Shapes, StoreMapsBatteryScreenshotTest, testing_support::MenuShapes(),
                         testing_support::ShapeName);

} // namespace
