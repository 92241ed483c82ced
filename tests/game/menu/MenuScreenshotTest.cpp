// The menu as the GPU draws it, on SDL's offscreen driver, at 16:9, 4:3 and 21:9: the game starts
// as a first run does and is then sent to the menu as a finished round sends it. Every control of
// the main menu and the options lies on the screen and apart from the others, and every text fits
// its box. Skipped on a machine without OpenGL 3.3.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Paths.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/text/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/menu/UiManagerMenu.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiMainBar.h"
#include "tests/game/WindowedGameFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using engine::GameObject;
using quillory::Screens;

struct ShotCase {
    int width;
    int height;
    const char* language;
};

class MenuScreenshotTest : public testing_support::WindowedGameFixture,
                           public testing::WithParamInterface<ShotCase> {
protected:
    void SetUp() override { OpenWindow(GetParam().width, GetParam().height); }

    // The start-up scenes, then the menu on its main screen, settled.
    quillory::UiManagerMenu* EnterMenu() {
        EXPECT_TRUE(LoadScene("Startup"));
        EXPECT_TRUE(StepUntil([] { return quillory::UiLoader::Instance() != nullptr; }, 600));
        EXPECT_TRUE(StepUntil(
            [] { return quillory::UiLoader::Instance()->sceneLoaded == quillory::SceneType::Game; }, 1200));
        engine::Localization::SetCurrentLanguage(GetParam().language);
        // No daily bonus comes up over the screens.
        if (quillory::DailyBonusPreferences* bonus = quillory::DailyBonusPreferences::Instance()) {
            engine::Object::Destroy(bonus->gameObject);
        }
        quillory::UiLoader::Instance()->LoadMenu(Screens::MainMenu);
        EXPECT_TRUE(StepUntil([] {
            const quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
            return menu && menu->CurrentScreen == Screens::MainMenu && !menu->isSwitching;
        }));
        StepFrames(30);
        return quillory::UiManagerMenu::Instance();
    }

    // Where an object is drawn, in image pixels (rows from the top).
    engine::Rect OnImage(const GameObject* go) const {
        const auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (!rect) {
            return {};
        }
        const engine::Rect world = rect->LaidOutFrame().World();
        return {world.xMin(), static_cast<float>(GetParam().height) - world.yMax(), world.width,
                world.height};
    }

    static bool WrapsBetweenCharacters() {
        const std::string language = engine::Localization::CurrentLanguage();
        return language == "Japanese" || language == "Korean";
    }

    void Shoot(const std::string& name) {
        StepFrames(1);
        engine::Image image = render->ReadLastFrame();
        const std::string file = "quillory-menu-" + name + "-" + std::to_string(GetParam().width) + "x" +
                                 std::to_string(GetParam().height) + "-" + GetParam().language + ".png";
        EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / file)) << file;
    }

    // Every active control and text under the screen lies on the screen; controls that share a
    // parent do not overlap; texts fit their boxes at the size they are drawn.
    void ExpectLaidOut(const std::string& screenPath) {
        const GameObject* screen = GameObject::Find(screenPath);
        ASSERT_NE(screen, nullptr) << screenPath;
        const float w = static_cast<float>(GetParam().width);
        const float h = static_cast<float>(GetParam().height);
        std::vector<std::pair<const GameObject*, engine::Rect>> buttons;
        for (const engine::ui::Selectable* s :
             screen->GetComponentsInChildren<engine::ui::Selectable>(false)) {
            const engine::Rect r = OnImage(s->gameObject);
            EXPECT_GE(r.xMin(), -0.5f) << s->gameObject->name;
            EXPECT_LE(r.xMax(), w + 0.5f) << s->gameObject->name;
            EXPECT_GE(r.yMin(), -0.5f) << s->gameObject->name;
            EXPECT_LE(r.yMax(), h + 0.5f) << s->gameObject->name;
            for (const auto& [other, box] : buttons) {
                if (other->transform->parent() != s->gameObject->transform->parent()) {
                    continue;
                }
                const bool apart = r.xMin() >= box.xMax() - 0.5f || r.xMax() <= box.xMin() + 0.5f ||
                                   r.yMin() >= box.yMax() - 0.5f || r.yMax() <= box.yMin() + 0.5f;
                EXPECT_TRUE(apart) << s->gameObject->name << " overlaps " << other->name;
            }
            buttons.emplace_back(s->gameObject, r);
        }
        for (engine::ui::Text* text : screen->GetComponentsInChildren<engine::ui::Text>(false)) {
            EXPECT_FALSE(text->DisplayedText().empty() && !text->term.empty()) << text->gameObject->name;
            const engine::Rect box = OnImage(text->gameObject);
            const auto& layout = text->LastLayout();
            EXPECT_FALSE(layout.truncated) << text->gameObject->name << ": " << text->DisplayedText();
            EXPECT_LE(layout.width, box.width + 1.0f)
                << text->gameObject->name << ": " << text->DisplayedText();
            // Latin and Cyrillic lines break only between words; a word cut in two did not fit.
            const std::string& shown = text->DisplayedText();
            const size_t words =
                1 + static_cast<size_t>(std::count_if(shown.begin(), shown.end(),
                                                      [](char c) { return c == ' ' || c == '\n'; }));
            if (!WrapsBetweenCharacters()) {
                EXPECT_LE(layout.lines.size(), words) << text->gameObject->name << ": " << shown;
            }
        }
    }
};

TEST_P(MenuScreenshotTest, TheMainMenuAndTheOptionsAreLaidOutOnTheScreen) {
    quillory::UiManagerMenu* menu = EnterMenu();
    ASSERT_NE(menu, nullptr);
    ExpectLaidOut("MenuCanvas/MainMenu");
    Shoot("main");

    menu->SwitchToScreen(Screens::Options, 0.3f);
    ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == Screens::Options && !menu->isSwitching; }));
    StepFrames(30);
    ExpectLaidOut("MenuCanvas/Options");
    Shoot("options");

    // The top bar as the pre-round screen and the stores show it, Back and the refill clock on.
    quillory::UiMainBar* bar = menu->uiMainBar.Get();
    quillory::GameSettings::Instance()->data.battery = 3;
    quillory::GameSettings::Instance()->data.batteryRefillTime = engine::DateTime::UtcNow().AddSeconds(754);
    bar->SetVisibility(true);
    bar->buttonHome->SetActive(false);
    bar->buttonBack->SetActive(true);
    bar->UpdateBattery();
    StepFrames(20);
    ExpectLaidOut("MenuCanvas/MainBar");
    Shoot("bar");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuScreenshotTest,
                         testing::Values(ShotCase{1920, 1080, "English"}, ShotCase{1024, 768, "German"},
                                         ShotCase{2560, 1080, "English"}, ShotCase{1920, 1080, "Japanese"},
                                         ShotCase{1440, 960, "Russian"}),
                         [](const testing::TestParamInfo<ShotCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + info.param.language;
                         });

} // namespace
