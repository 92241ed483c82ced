#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "tests/game/GameFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace ui_frame_testing {

using quillory::Controller;
using quillory::PadController;

// A headless game with the game's input actions, the interface on an 800 x 600 screen, and the
// managers' object as the game builds it (the single player's input feeding the pad state and the
// focus manager beside it). Scenes add their screens to the objects below.
class UiFrameFixture : public testing_support::GameFixture {
protected:
    UiFrameFixture() {
        input.emplace(Engine(), ShippedInputOptions());
        ui.emplace(Engine(), engine::ui::UISystemOptions{{800.0f, 600.0f}});
    }
    ~UiFrameFixture() override {
        ui.reset();
        input.reset();
    }

    // The managers, the event system and the given objects (JSON objects, comma-separated).
    static std::string Scene(bool gamePad, const std::string& objects, bool googleTV = false,
                             bool overScan = false) {
        return std::string(R"({"objects": [
  {"name": "BuildPreferences", "components": [
    {"type": "BuildPreferences", "gamePad": )") +
               (gamePad ? "true" : "false") + R"(, "autoswitchGamePad": false, "overScan": )" +
               (overScan ? "true" : "false") + R"(, "googleTV": )" + (googleTV ? "true" : "false") + R"(}]},
  {"name": "Controller", "components": [
    {"type": "PlayerInput", "defaultActionMap": "Player", "device": "All"},
    {"type": "PadController"},
    {"type": "Controller", "singlePlayerinput": "Controller", "canvasRootObjects": ["Canvas"]}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]})" +
               (objects.empty() ? "" : ",\n" + objects) + "\n]}";
    }

    void Load(const std::string& scene) {
        auto loaded = LoadSceneJson("UiFrame", scene);
        ASSERT_TRUE(loaded) << loaded.error();
        controller = Controller::Instance();
        ASSERT_NE(controller, nullptr);
        pad = controller->pad();
        ASSERT_NE(pad, nullptr);
    }

    // A button at its centre (pixels from the screen's centre) on the canvas "Canvas".
    static std::string ButtonJson(const std::string& name, float x, float y, float w = 120, float h = 60,
                                  const std::string& extra = "") {
        return R"({"name": ")" + name + R"(", "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
           "anchoredPosition": [)" +
               std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" + std::to_string(w) +
               ", " + std::to_string(h) + R"(]},
          {"type": "Image"}, {"type": "Button")" +
               extra + "}]}";
    }

    void Play(const engine::InputScript& script, int frames) {
        input->Play(script);
        StepFrames(frames);
    }
    // A finger down and up at a screen point (pixels from the bottom left), then one more frame.
    void Tap(engine::Vector2 p) {
        engine::InputScript s;
        s.TouchDown(0, 0, p).TouchUp(1, 0, p);
        Play(s, 3);
    }
    void PadPress(engine::GamepadButton button, int pad = 0) {
        engine::InputScript s;
        s.PadButtonDown(0, pad, button).PadButtonUp(1, pad, button);
        Play(s, 2);
    }
    void ConnectPad(int slot = 0) {
        engine::InputScript s;
        s.PadConnect(0, slot);
        Play(s, 2);
    }
    void RemovePad(int slot = 0) {
        engine::InputScript s;
        s.PadRemove(0, slot);
        Play(s, 2);
    }

    static engine::GameObject* Selected() { return Controller::selectedObject(); }
    static engine::GameObject* Named(const char* path) { return engine::GameObject::Find(path); }

    std::optional<engine::InputSystem> input;
    std::optional<engine::ui::UISystem> ui;
    Controller* controller = nullptr;
    PadController* pad = nullptr;
};

} // namespace ui_frame_testing
