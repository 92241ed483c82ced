// The car store as the GPU draws it on SDL's offscreen driver, at the three shapes of screen the
// game meets (16:9, 4:3, 21:9) and once in Japanese: the cards sit between the top bar and the
// store tabs, the centred car's picture is drawn and no text loses lines to its box. Skipped
// without OpenGL 3.3.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/ui/Image.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenStoreCars.h"
#include "game/menu/UiStoreItemCar.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "tests/game/menu/MenuShotFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::GameObject;

class StoreScreenshotTest : public testing_support::MenuShotFixture {
protected:
    // Every text of the store shown keeps all its lines.
    static void ExpectNoTextCut() {
        for (const char* root : {"MenuCanvas/StoreCars", "MenuCanvas/StoreBar"}) {
            MenuShotFixture::ExpectNoTextCut(root);
        }
    }
};

TEST_P(StoreScreenshotTest, TheCarStoreFitsBetweenItsBarsAndShowsItsCards) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    quillory::CarPreferences* cars = hub->carPreferences.Get();
    // Three cars owned, the fourth for coins, the fifth in early access; the second one selected,
    // so that both card layouts are in view.
    for (size_t p = 0; p < cars->order.size(); ++p) {
        quillory::CarSettings& car = cars->carSettings[static_cast<size_t>(cars->order[p])];
        car.state = p < 3    ? quillory::CarState::bought
                    : p == 3 ? quillory::CarState::unlocked
                    : p == 4 ? quillory::CarState::earlyAccess
                             : quillory::CarState::locked;
        car.carsNotifiedEnoughtCoins = true;
        car.carsNotifiedEnoughtEarlyAccessCoins = true;
    }
    cars->SetSelectedCarIndex(cars->order[2]);
    hub->data.carIconNotification.show = false;
    auto* store = dynamic_cast<quillory::UiScreenStoreCars*>(menu->uiScreenStoreCars.Get());
    ASSERT_NE(store, nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(quillory::Screens::StoreCars));
    const engine::Image image = Shot("carstore");

    for (const char* path : {"MenuCanvas/StoreBar/Tabs/Cars", "MenuCanvas/StoreBar/Tabs/Maps",
                             "MenuCanvas/StoreBar/Tabs/Battery", "MenuCanvas/MainBar/Coins"}) {
        EXPECT_TRUE(Inside(OnImage(GameObject::Find(path)))) << path << " leaves the screen";
    }
    // The centred card and its neighbours sit between the top bar and the tabs.
    const engine::Rect top = OnImage(GameObject::Find("MenuCanvas/MainBar"));
    const engine::Rect tabs = OnImage(GameObject::Find("MenuCanvas/StoreBar"));
    for (int p = 1; p <= 3; ++p) {
        const quillory::UiStoreItemCar* card = store->Item(p);
        ASSERT_NE(card, nullptr);
        const engine::Rect r = OnImage(card->mainContainer.Get());
        EXPECT_GE(r.yMin(), top.yMax() - 1.0f) << p;
        EXPECT_LE(r.yMax(), tabs.yMin() + 1.0f) << p;
    }
    EXPECT_TRUE(Inside(OnImage(store->Item(2)->mainContainer.Get())));
    // The centred card's picture is drawn: its middle is not the card's plain white.
    const engine::Rect picture = OnImage(store->Item(2)->carImage->gameObject);
    const engine::Image::Rgba middle =
        image.GetPixel(static_cast<int>(picture.xMin() + picture.width * 0.5f),
                       static_cast<int>(picture.yMin() + picture.height * 0.5f));
    EXPECT_FALSE(middle.r > 245 && middle.g > 245 && middle.b > 245) << "car picture";
    ExpectNoTextCut();

    // The skin mode of the centred car: its skins strip in place of its texts, a skin to buy.
    quillory::UiStoreItemCar* card = store->Item(2);
    card->ExecuteSkinButton();
    StepFrames(120);
    ASSERT_TRUE(store->IsSkinMode());
    Shot("carstore-skins");
    EXPECT_TRUE(Inside(OnImage(card->skin.Get())));
    EXPECT_TRUE(card->blueprintUnlockObject->activeInHierarchy()) << "the first skin is still to buy";
    ExpectNoTextCut();
}

INSTANTIATE_TEST_SUITE_P(Shapes, StoreScreenshotTest, testing_support::MenuShapes(),
                         testing_support::ShapeName);

} // namespace
