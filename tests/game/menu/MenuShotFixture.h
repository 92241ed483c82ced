#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/text/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/UiManagerMenu.h"
#include "game/settings/GameSettings.h"
#include "tests/game/WindowedGameFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace testing_support {

// A screen size and the language the menu is shown in.
struct Shape {
    int width, height;
    const char* language;
};

// The three shapes of screen the game meets (16:9, 4:3, 21:9) and 16:9 once in Japanese.
inline auto MenuShapes() {
    return testing::Values(Shape{1920, 1080, "English"}, Shape{1024, 768, "English"},
                           Shape{2560, 1080, "English"}, Shape{1920, 1080, "Japanese"});
}
inline std::string ShapeName(const testing::TestParamInfo<Shape>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
           info.param.language;
}

// The shipped menu in a window of the parameter's shape, with rectangles measured on the read-back
// frame (y down). The test's assets are a copy of the shipped templates, animations, texts and
// config, and its start-up scene has neither the first-run tutorial nor the daily bonus, so the menu
// opens with nothing over it.
class MenuShotFixture : public WindowedGameFixture, public testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "animations", "text", "config"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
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

    // Starts the game offline and waits for the menu; call under ASSERT_NO_FATAL_FAILURE.
    void StartMenu() {
        ASSERT_TRUE(LoadScene("Loader"));
        ASSERT_TRUE(StepUntil([] { return quillory::UiManagerMenu::Instance() != nullptr; }, 600));
        StepFrames(30);
        engine::Localization::SetCurrentLanguage(GetParam().language);
        hub = quillory::GameSettings::Instance();
        ASSERT_NE(hub, nullptr);
        menu = quillory::UiManagerMenu::Instance();
    }
    // Switches to the screen and lets its transition end; call under ASSERT_NO_FATAL_FAILURE.
    void Show(quillory::Screens screen) {
        menu->SwitchToScreen(screen, 0.3f);
        StepFrames(150);
        ASSERT_EQ(menu->CurrentScreen, screen);
    }
    // The last frame, saved as quillory-<what>-<width>x<height>-<language>.png in the test folder.
    engine::Image Shot(const std::string& what) {
        engine::Image image = render->ReadLastFrame();
        const Shape shape = GetParam();
        const std::string name = "quillory-" + what + "-" + std::to_string(shape.width) + "x" +
                                 std::to_string(shape.height) + "-" + shape.language + ".png";
        EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / name));
        return image;
    }

    engine::Rect OnImage(const engine::GameObject* go) {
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
    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.xMin() < b.xMax() - 0.5f && b.xMin() < a.xMax() - 0.5f && a.yMin() < b.yMax() - 0.5f &&
               b.yMin() < a.yMax() - 0.5f;
    }
    // Every text shown under root keeps all its lines.
    static void ExpectNoTextCut(const std::string& root) {
        for (engine::ui::Text* text :
             engine::GameObject::Find(root)->GetComponentsInChildren<engine::ui::Text>()) {
            if (text->gameObject->activeInHierarchy() && !text->DisplayedText().empty()) {
                EXPECT_FALSE(text->LastLayout().truncated)
                    << text->gameObject->name << ": " << text->DisplayedText();
            }
        }
    }

    quillory::GameSettings* hub = nullptr;
    quillory::UiManagerMenu* menu = nullptr;
};

} // namespace testing_support
