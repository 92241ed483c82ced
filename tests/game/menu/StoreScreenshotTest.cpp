// The car store as the GPU draws it on SDL's offscreen driver, at the three shapes of screen the
// game meets (16:9, 4:3, 21:9) and once in Japanese: the cards sit between the top bar and the
// store tabs, the centred car's picture is drawn and no text loses lines to its box. Skipped
// without OpenGL 3.3.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/text/Localization.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenStoreCars.h"
#include "game/menu/UiStoreItemCar.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "tests/game/WindowedGameFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

using engine::GameObject;

struct Shape {
    int width, height;
    const char* language;
};

class StoreScreenshotTest : public testing_support::WindowedGameFixture,
                            public testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "animations", "text", "config"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        // The start-up scene without the first-run tutorial and the daily bonus, so the menu opens
        // with nothing over it.
        std::ifstream loaderIn(shipped / "scenes" / "Loader.json");
        nlohmann::json loader = nlohmann::json::parse(loaderIn);
        auto& objects = loader["objects"];
        for (auto it = objects.begin(); it != objects.end();) {
            it = (*it)["name"] == "Tutorial" || (*it)["name"] == "DailyBonusPreferences" ? objects.erase(it)
                                                                                         : it + 1;
        }
        WriteScene("Loader", loader.dump());
        std::ifstream menuIn(shipped / "scenes" / "Menu.json");
        std::stringstream menu;
        menu << menuIn.rdbuf();
        WriteScene("Menu", menu.str());
        OpenWindow(GetParam().width, GetParam().height, false);
    }

    engine::Rect OnImage(const GameObject* go) {
        const auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (!rect) {
            return {};
        }
        const engine::Rect world = rect->LaidOutFrame().World();
        return {world.xMin(), static_cast<float>(GetParam().height) - world.yMax(), world.width,
                world.height};
    }
    // Every text of the store shown keeps all its lines.
    static void ExpectNoTextCut() {
        for (const char* root : {"MenuCanvas/StoreCars", "MenuCanvas/StoreBar"}) {
            for (engine::ui::Text* text :
                 GameObject::Find(root)->GetComponentsInChildren<engine::ui::Text>()) {
                if (text->gameObject->activeInHierarchy() && !text->DisplayedText().empty()) {
                    EXPECT_FALSE(text->LastLayout().truncated)
                        << text->gameObject->name << ": " << text->DisplayedText();
                }
            }
        }
    }
    bool Inside(const engine::Rect& r) {
        return r.xMin() >= -0.5f && r.yMin() >= -0.5f && r.xMax() <= GetParam().width + 0.5f &&
               r.yMax() <= GetParam().height + 0.5f && r.width > 0 && r.height > 0;
    }
};

TEST_P(StoreScreenshotTest, TheCarStoreFitsBetweenItsBarsAndShowsItsCards) {
    const Shape shape = GetParam();
    ASSERT_TRUE(LoadScene("Loader"));
    ASSERT_TRUE(StepUntil([] { return quillory::UiManagerMenu::Instance() != nullptr; }, 600));
    StepFrames(30);
    engine::Localization::SetCurrentLanguage(shape.language);
    quillory::GameSettings* hub = quillory::GameSettings::Instance();
    ASSERT_NE(hub, nullptr);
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
    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    auto* store = dynamic_cast<quillory::UiScreenStoreCars*>(menu->uiScreenStoreCars.Get());
    ASSERT_NE(store, nullptr);
    menu->SwitchToScreen(quillory::Screens::StoreCars, 0.3f);
    StepFrames(150);
    ASSERT_EQ(menu->CurrentScreen, quillory::Screens::StoreCars);

    const engine::Image image = render->ReadLastFrame();
    const std::string name = "quillory-carstore-" + std::to_string(shape.width) + "x" +
                             std::to_string(shape.height) + "-" + shape.language + ".png";
    EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / name));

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
    const engine::Image skins = render->ReadLastFrame();
    EXPECT_TRUE(skins.SavePng(std::filesystem::path(testing::TempDir()) /
                              ("quillory-carstore-skins-" + std::to_string(shape.width) + "x" +
                               std::to_string(shape.height) + "-" + shape.language + ".png")));
    EXPECT_TRUE(Inside(OnImage(card->skin.Get())));
    EXPECT_TRUE(card->blueprintUnlockObject->activeInHierarchy()) << "the first skin is still to buy";
    ExpectNoTextCut();
}

INSTANTIATE_TEST_SUITE_P(Shapes, StoreScreenshotTest,
                         testing::Values(Shape{1920, 1080, "English"}, Shape{1024, 768, "English"},
                                         Shape{2560, 1080, "English"}, Shape{1920, 1080, "Japanese"}),
                         [](const testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "_" + info.param.language;
                         });

} // namespace
