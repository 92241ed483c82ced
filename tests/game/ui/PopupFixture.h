#pragma once

#include "engine/animation/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/WallClock.h"
#include "engine/platform/Adverts.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/settings/GameSettings.h"
#include "game/ui/popups/PopupManager.h"
#include "game/ui/popups/PopupTemplate.h"
#include "tests/game/GameFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace popup_tests {

// The shipped start-up scene (the hub, the tables, the popup canvas with every popup template) on
// a headless engine with the interface and animations running on a 1920 x 1080 screen, a pinned
// clock and the scripted advert service. The daily bonus is left out unless a test asks for it, so
// the queue starts empty; the menu is the hub alone.
class PopupFixture : public testing_support::GameFixture {
protected:
    // The hub with a main menu, whose default focus is its small Play button in the corner, a
    // pre-round screen and the toast.
    static constexpr const char* kMenu = R"({"objects": [{"name": "Menu",
  "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "CanvasGroup"},
    {"type": "UiManagerMenu", "uiScreenMainMenu": "Menu/MainMenu", "uiScreenLobby": "Menu/Lobby",
     "quickPopUpWifiWarning": "Menu/Toast"}],
  "children": [
    {"name": "MainMenu", "components": [{"type": "RectTransform"}, {"type": "UiScreenMainMenu", "singleplayerButton": "Menu/MainMenu/Play"}],
     "children": [{"name": "Play", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [8, 8]},
       {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Lobby", "components": [{"type": "RectTransform"}, {"type": "ProbeScreen"}]},
    {"name": "Toast", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup", "alpha": 0},
      {"type": "UiQuickPopUp", "text": "Menu/Toast/Label", "canvasGroup": "Menu/Toast"}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]}]})";

    // Whether the record is a first run's, whose start leads into the first level.
    bool firstRun = false;

    PopupFixture() : clock(engine::DateTime(2026, 6, 1, 10, 0, 0, engine::DateTimeKind::Utc)), pinned(clock) {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "animations", "text"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::create_directories(AssetsDir() / "config");
        std::filesystem::copy_file(shipped / "config" / "fonts.json", AssetsDir() / "config" / "fonts.json",
                                   std::filesystem::copy_options::overwrite_existing);
        engine::Localization::Load();
        engine::Localization::SetCurrentLanguage("English");
        WriteScene("Menu", kMenu);
        previousAdverts = engine::Adverts::Install(&adverts);
    }
    ~PopupFixture() override { engine::Adverts::Install(previousAdverts); }

    // The shipped loader scene, with edit applied to its JSON first.
    static nlohmann::json ShippedLoader() {
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Loader.json");
        return nlohmann::json::parse(in);
    }
    static void RemoveObject(nlohmann::json& scene, const std::string& name) {
        auto& objects = scene["objects"];
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            if ((*it)["name"] == name) {
                objects.erase(it);
                return;
            }
        }
    }

    // The shipped loader scene as a television build, which is always in gamepad mode: only there
    // does the focus manager keep a selection, so pad focus can be seen.
    static nlohmann::json ShippedLoaderOnTelevision() {
        nlohmann::json scene = ShippedLoader();
        for (auto& object : scene["objects"]) {
            for (auto& component : object["components"]) {
                if (component["type"] == "BuildPreferences") {
                    component["googleTV"] = true;
                }
            }
        }
        return scene;
    }

    // Starts the game on the loader scene and steps until the menu has arrived.
    void Start(nlohmann::json scene = {}, bool withDailyBonus = false) {
        if (scene.is_null()) {
            scene = ShippedLoader();
        }
        if (!withDailyBonus) {
            RemoveObject(scene, "DailyBonusPreferences");
        }
        // Without the first-run state the loader opens the menu, not the first level.
        if (!firstRun) {
            RemoveObject(scene, "Tutorial");
        }
        WriteScene("Loader", scene.dump());
        ASSERT_TRUE(LoadScene("Loader"));
        hub = quillory::GameSettings::Instance();
        ASSERT_NE(hub, nullptr);
        popups = quillory::PopupManager::Instance();
        ASSERT_NE(popups, nullptr);
        StepFrames(3);
    }

    engine::GameObject* Find(const std::string& path) { return engine::GameObject::Find(path); }
    engine::ui::Text* TextAt(const std::string& path) {
        engine::GameObject* go = Find(path);
        return go ? go->GetComponent<engine::ui::Text>() : nullptr;
    }
    std::string Shown(const std::string& path) {
        engine::ui::Text* text = TextAt(path);
        return text ? text->DisplayedText() : std::string("<missing " + path + ">");
    }
    bool ActiveAt(const std::string& path) {
        engine::GameObject* go = Find(path);
        return go && go->activeInHierarchy();
    }

    // A finger taps the middle of the object as the player sees it laid out.
    void Tap(const std::string& path) {
        engine::GameObject* go = Find(path);
        ASSERT_NE(go, nullptr) << path;
        const engine::Rect rect = go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
        ui.Input().PointerDown(7, rect.center(), engine::ui::PointerKind::Touch);
        ui.Input().PointerUp(7, rect.center(), engine::ui::PointerKind::Touch);
        StepFrames(1);
    }
    // The popup on screen, once its fade-in has ended.
    quillory::PopupTemplate* WaitForPopup(const std::string& name, int frames = 60) {
        const bool shown = StepUntil(
            [&] {
                quillory::PopupTemplate* actual = popups->GetActualPopup();
                return actual && actual->gameObject->name == name && actual->IsLive() &&
                       actual->transform->localScale().x >= 0.999f;
            },
            frames);
        return shown ? popups->GetActualPopup() : nullptr;
    }
    bool WaitUntilNoPopup(int frames = 60) {
        return StepUntil([&] { return popups->GetActualPopup() == nullptr; }, frames);
    }

    engine::FixedWallClock clock;
    engine::ScopedWallClock pinned;
    engine::ui::UISystem ui{Engine(), engine::ui::UISystemOptions{{1920.0f, 1080.0f}}};
    engine::AnimationSystem animation{Engine()};
    engine::ScriptedAdverts adverts;
    engine::Adverts* previousAdverts = nullptr;
    quillory::GameSettings* hub = nullptr;
    quillory::PopupManager* popups = nullptr;
};

} // namespace popup_tests
