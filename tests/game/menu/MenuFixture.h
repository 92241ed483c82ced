#pragma once

#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "game/menu/UiManagerMenu.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"
#include "tests/game/ui/PopupFixture.h"
#include "tests/game/ui/ProbeScreen.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace menu_tests {

// The shipped menu scene over the shipped loader, on a 1920 x 1080 screen with the keyboard and
// pads read. The slots whose screens this menu does not hold yet carry a ProbeScreen, so that
// the hub's rules can be walked across all ten of them.
class MenuFixture : public popup_tests::PopupFixture {
protected:
    static constexpr const char* kProbed[] = {"Lobby",        "StoreCars", "StoreMaps", "StoreBattery",
                                              "Achievements", "MpMain",    "MpAfter",   "MpLeaderboard"};

    MenuFixture() {
        input.emplace(Engine(), ShippedInputOptions());
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        std::filesystem::copy_file(shipped / "config" / "links.json", AssetsDir() / "config" / "links.json",
                                   std::filesystem::copy_options::overwrite_existing);
        WriteScene("Menu", FilledMenu().dump());
    }
    ~MenuFixture() override { input.reset(); }

    static nlohmann::json ShippedMenu() {
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Menu.json");
        return nlohmann::json::parse(in);
    }
    static nlohmann::json& Child(nlohmann::json& parent, const std::string& name) {
        for (auto& child : parent["children"]) {
            if (child["name"] == name) {
                return child;
            }
        }
        ADD_FAILURE() << "no child " << name;
        return parent;
    }
    static nlohmann::json& Component(nlohmann::json& object, const std::string& type) {
        for (auto& component : object["components"]) {
            if (component["type"] == type) {
                return component;
            }
        }
        ADD_FAILURE() << object["name"] << " has no " << type;
        return object;
    }
    static nlohmann::json FilledMenu() {
        nlohmann::json scene = ShippedMenu();
        nlohmann::json& canvas = scene["objects"][0];
        nlohmann::json& hub = Component(canvas, "UiManagerMenu");
        for (const char* slot : kProbed) {
            // A slot whose screen is built gives way to the probe, its content with it: these
            // tests look at the hub, the screens have tests of their own.
            nlohmann::json& object = Child(canvas, slot);
            auto& components = object["components"];
            for (auto it = components.begin(); it != components.end();) {
                it = (*it)["type"].get<std::string>().rfind("UiScreen", 0) == 0 ? components.erase(it)
                                                                                : it + 1;
            }
            object.erase("children");
            components.push_back({{"type", "ProbeScreen"}});
            hub[std::string("uiScreen") + slot] = std::string("MenuCanvas/") + slot;
        }
        return scene;
    }

    // The loader starts and opens the menu on its main screen; then, unless that is the screen
    // asked for, the loader opens the menu again on it, as a finished round does.
    void EnterMenu(quillory::Screens screen = quillory::Screens::MainMenu, nlohmann::json loader = {}) {
        Start(std::move(loader));
        ASSERT_TRUE(Settled(quillory::Screens::MainMenu));
        if (screen != quillory::Screens::MainMenu) {
            quillory::UiLoader::Instance()->LoadMenu(screen);
            ASSERT_TRUE(Settled(screen));
        }
    }
    quillory::UiManagerMenu* Menu() const { return quillory::UiManagerMenu::Instance(); }
    // Arrived, and the show clips of the screen and the bar have played.
    bool Settled(quillory::Screens screen, int frames = 120) {
        const bool arrived = StepUntil(
            [&] {
                const quillory::UiManagerMenu* menu = Menu();
                return menu && menu->CurrentScreen == screen && !menu->isSwitching;
            },
            frames);
        StepFrames(16);
        return arrived;
    }
    // Asks for a switch as every caller does, and waits until it has arrived.
    bool SwitchTo(quillory::Screens screen) {
        Menu()->SwitchToScreen(screen, 0.3f);
        return Settled(screen);
    }

    void Press(const std::function<void(engine::InputScript&)>& add) {
        engine::InputScript script;
        add(script);
        input->Play(script);
        StepFrames(script.Length() + 1);
    }
    void Escape() {
        Press([](engine::InputScript& s) {
            s.KeyDown(0, engine::KeyCode::Escape).KeyUp(1, engine::KeyCode::Escape);
        });
    }
    void PadB() {
        Press([](engine::InputScript& s) {
            s.PadButtonDown(0, 0, engine::GamepadButton::East).PadButtonUp(2, 0, engine::GamepadButton::East);
        });
    }

    testing_support::ProbeScreen* Probe(const std::string& slot) {
        engine::GameObject* go = Find("MenuCanvas/" + slot);
        // Inactive slots are not found by path; the hub holds them all.
        if (!go) {
            for (const auto& object : Menu()->screenObjects) {
                if (object && object->name == slot) {
                    go = object.Get();
                }
            }
        }
        return go ? go->GetComponent<testing_support::ProbeScreen>() : nullptr;
    }
    bool PadInputAllowed() const {
        const quillory::Controller* focus = quillory::Controller::Instance();
        return focus && focus->pad() && focus->pad()->isInputAllowed;
    }
    bool PointerRaycasts() const {
        return Menu()->gameObject->GetComponent<engine::ui::CanvasGroup>()->blocksRaycasts;
    }

    std::optional<engine::InputSystem> input;
};

} // namespace menu_tests
