// The pre-round screen as the GPU draws it on SDL's offscreen driver, at the three shapes of screen
// the game meets (16:9, 4:3, 21:9) and once in Japanese: the frame is read back and looked at where
// the player looks, and no text of the screen loses lines to its box. Skipped without OpenGL 3.3.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/text/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenLobby.h"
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

class LobbyScreenshotTest : public testing_support::WindowedGameFixture,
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
    bool Inside(const engine::Rect& r) {
        return r.xMin() >= -0.5f && r.yMin() >= -0.5f && r.xMax() <= GetParam().width + 0.5f &&
               r.yMax() <= GetParam().height + 0.5f && r.width > 0 && r.height > 0;
    }
};

TEST_P(LobbyScreenshotTest, ThePreRoundScreenFitsAndShowsItsCardsAndButtons) {
    const Shape shape = GetParam();
    ASSERT_TRUE(LoadScene("Loader"));
    ASSERT_TRUE(StepUntil([] { return quillory::UiManagerMenu::Instance() != nullptr; }, 600));
    StepFrames(30);
    engine::Localization::SetCurrentLanguage(shape.language);
    quillory::GameSettings* hub = quillory::GameSettings::Instance();
    ASSERT_NE(hub, nullptr);
    // A player some maps in: three open, the fourth to buy.
    for (int i = 0; i < 4; ++i) {
        auto& map = hub->levelPreferences->levelSettings[static_cast<size_t>(i)];
        map.state = i < 3 ? quillory::LevelState::bought : quillory::LevelState::unlocked;
        map.unlockingAnimation = i < 3;
        map.percentCompleted = i < 2 ? 86.0f : 12.0f;
    }
    hub->levelPreferences->SetSelectedLevelIndex(1);
    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    ASSERT_NE(dynamic_cast<quillory::UiScreenLobby*>(menu->uiScreenLobby.Get()), nullptr);
    menu->SwitchToScreen(quillory::Screens::Lobby, 0.3f);
    StepFrames(150);
    ASSERT_EQ(menu->CurrentScreen, quillory::Screens::Lobby);

    const engine::Image image = render->ReadLastFrame();
    const std::string name = "quillory-lobby-" + std::to_string(shape.width) + "x" +
                             std::to_string(shape.height) + "-" + shape.language + ".png";
    EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / name));

    for (const char* path :
         {"MenuCanvas/Lobby/Play", "MenuCanvas/Lobby/Achievements", "MenuCanvas/Lobby/CarSelector",
          "MenuCanvas/Lobby/Rewards", "MenuCanvas/Lobby/Levels/View/Content/Level1"}) {
        EXPECT_TRUE(Inside(OnImage(GameObject::Find(path)))) << path << " leaves the screen";
    }
    // The card and the carousel never overlap, whatever the screen's width.
    const engine::Rect card = OnImage(GameObject::Find("MenuCanvas/Lobby/CarSelector"));
    const engine::Rect strip = OnImage(GameObject::Find("MenuCanvas/Lobby/Levels"));
    EXPECT_LE(card.xMax(), strip.xMin());
    // The play button is drawn green where its label is not.
    const engine::Rect play = OnImage(GameObject::Find("MenuCanvas/Lobby/Play"));
    const engine::Image::Rgba corner = image.GetPixel(static_cast<int>(play.xMin() + play.width * 0.08f),
                                                      static_cast<int>(play.yMax() - play.height * 0.3f));
    EXPECT_GT(corner.g, corner.r + 40) << "play button";
    // Every text shown keeps all its lines.
    for (engine::ui::Text* text :
         GameObject::Find("MenuCanvas/Lobby")->GetComponentsInChildren<engine::ui::Text>()) {
        if (text->gameObject->activeInHierarchy() && !text->DisplayedText().empty()) {
            EXPECT_FALSE(text->LastLayout().truncated)
                << text->gameObject->name << ": " << text->DisplayedText();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LobbyScreenshotTest,
                         testing::Values(Shape{1920, 1080, "English"}, Shape{1024, 768, "English"},
                                         Shape{2560, 1080, "English"}, Shape{1920, 1080, "Japanese"}),
                         [](const testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "_" + info.param.language;
                         });

} // namespace
