#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/input/InputSystem.h"
#include "engine/text/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/core/IMenuGui.h"
#include "tests/game/settings/ProgressFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace menu_screen_tests {

// Stands in for the menu hub: remembers what the screens ask it.
class RecordingMenu : public engine::Component, public quillory::IMenuGui {
public:
    quillory::Screens GetCurrentScreen() const override { return quillory::Screens::Achievements; }
    quillory::Screens GetPreviousScreen() const override { return quillory::Screens::Lobby; }
    bool GetIsPreviousScreenLobby() const override { return true; }
    bool GetIsPreviousScreenMpMain() const override { return false; }
    bool StepBackWithinScreen() override { return false; }
    void SwitchToScreen(quillory::Screens screen, float delay) override {
        switches.emplace_back(screen, delay);
    }
    void SelectFocusOnScreen() override {}
    void ClearScreenStack(float) override {}
    void ShowWifiWarning(const std::string&, float) override {}

    std::vector<std::pair<quillory::Screens, float>> switches;
};

// The start-up managers of the progress rules, the shipped templates, terms and art names, and a
// 1920 x 1080 menu canvas (matched to the height, as the menu's) with the pad's focus manager,
// into which a test places one of the menu's templates.
class ScreenFixture : public progress_tests::ProgressFixture {
protected:
    ScreenFixture() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "animations", "text", "config"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        input.emplace(Engine(), ShippedInputOptions());
        ui.emplace(Engine(), engine::ui::UISystemOptions{{1920.0f, 1080.0f}});
        engine::Localization::Load();
        engine::Localization::SetCurrentLanguage("English");
    }
    ~ScreenFixture() override {
        ui.reset();
        input.reset();
        engine::Localization::SetCurrentLanguage("English");
    }

    // The canvas, the stand-in hub and, in a build with pad support, the focus manager.
    void AddCanvas() {
        const std::string scene = R"({"objects": [
  {"name": "BuildPreferences", "components": [{"type": "BuildPreferences", "gamePad": true, "autoswitchGamePad": false}]},
  {"name": "Controller", "components": [
    {"type": "PlayerInput", "defaultActionMap": "Player", "device": "All"},
    {"type": "PadController"},
    {"type": "Controller", "singlePlayerinput": "Controller", "canvasRootObjects": ["Canvas"]}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
    {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
    {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
    {"type": "Image", "color": [0.09, 0.12, 0.22, 1], "raycastTarget": false}]}
]})";
        ASSERT_TRUE(LoadSceneJson("Menu", scene));
        canvas = engine::GameObject::Find("Canvas");
        ASSERT_NE(canvas, nullptr);
        menu = engine::GameObject::Create("Hub")->AddComponent<RecordingMenu>();
    }

    // The template under the canvas, inactive as the hub keeps its screens until shown.
    engine::GameObject* Place(const std::string& templateName) {
        engine::GameObject* placed = engine::Object::Instantiate(templateName, canvas->transform);
        EXPECT_NE(placed, nullptr) << templateName;
        if (placed) {
            placed->name = templateName;
        }
        return placed;
    }

    // Paths below the menu canvas.
    static engine::GameObject* Named(const std::string& path) {
        return engine::GameObject::Find("Canvas/" + path);
    }
    static bool Shown(const std::string& path) {
        const engine::GameObject* go = Named(path);
        return go && go->activeInHierarchy();
    }
    static std::string TextOf(const std::string& path) {
        engine::GameObject* go = Named(path);
        auto* label = go ? go->GetComponent<engine::ui::Text>() : nullptr;
        return label ? label->DisplayedText() : "<missing " + path + ">";
    }
    // Where an element lies on the screen, laid out as the frame draws it.
    engine::Rect OnScreen(const engine::GameObject* go) {
        ui->Rebuild();
        const auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
        return rect ? rect->LaidOutFrame().World() : engine::Rect{};
    }
    // A finger down and up on an element's centre, then a frame.
    void Tap(const std::string& path) {
        engine::GameObject* go = Named(path);
        ASSERT_NE(go, nullptr) << path;
        Tap(go);
    }
    void Tap(const engine::GameObject* go) {
        const engine::Vector2 at = OnScreen(go).center();
        ui->Input().PointerDown(5, at, engine::ui::PointerKind::Touch);
        ui->Input().PointerUp(5, at, engine::ui::PointerKind::Touch);
        StepFrames(2);
    }

    // A finger pressed on an element and drawn by the offset (screen pixels) over a few frames, then
    // held still, lifted and left to settle.
    void Drag(const engine::GameObject* go, engine::Vector2 offset) {
        const engine::Vector2 from = OnScreen(go).center();
        ui->Input().PointerDown(6, from, engine::ui::PointerKind::Touch);
        StepFrames(1);
        constexpr int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            ui->Input().PointerMove(6, {from.x + offset.x * t, from.y + offset.y * t},
                                    engine::ui::PointerKind::Touch);
            StepFrames(1);
        }
        // Held still until the list has no speed left to fling with.
        StepFrames(40);
        ui->Input().PointerUp(6, from + offset, engine::ui::PointerKind::Touch);
        StepFrames(120);
    }

    std::optional<engine::InputSystem> input;
    std::optional<engine::ui::UISystem> ui;
    engine::GameObject* canvas = nullptr;
    RecordingMenu* menu = nullptr;
};

} // namespace menu_screen_tests
