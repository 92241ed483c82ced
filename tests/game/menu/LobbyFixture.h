#pragma once

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/UiCarSelector.h"
#include "game/menu/UiLevelScrollController.h"
#include "game/menu/UiLevelScrollItem.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenLobby.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiScrollRectCenter.h"
#include "tests/game/ui/PopupFixture.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace lobby_tests {

// A menu screen with nothing on it, for the slots of screens these tests do not look at.
class StandInScreen : public quillory::UiScreen {
public:
    void ScreenActivation() override {}
    void ScreenDeactivation() override {}
    static void Describe(engine::FieldList<StandInScreen>& f) { f.Base<quillory::UiScreen>(); }
};

// The shipped start-up scene and the shipped menu scene on a headless engine with the game's
// input, the interface on a 1920 x 1080 screen and a pinned clock: the pre-round screen as the
// player meets it, shown as the hub shows it.
class LobbyFixture : public popup_tests::PopupFixture {
protected:
    static constexpr const char* kLobby = "MenuCanvas/Lobby";

    LobbyFixture() {
        input.emplace(Engine(), ShippedInputOptions());
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Menu.json");
        nlohmann::json menu = nlohmann::json::parse(in);
        // The stores are other screens' business: stand-ins in their slots show where a tap leads.
        nlohmann::json& root = menu["objects"][0];
        for (auto& component : root["components"]) {
            if (component["type"] == "UiManagerMenu") {
                component["uiScreenStoreCars"] = "MenuCanvas/StoreCars";
                component["uiScreenStoreMaps"] = "MenuCanvas/StoreMaps";
            }
        }
        for (auto& slot : root["children"]) {
            if (slot["name"] == "StoreCars" || slot["name"] == "StoreMaps") {
                slot["components"].push_back({{"type", "StandInScreen"}});
            }
        }
        WriteScene("Menu", menu.dump());
    }
    ~LobbyFixture() override { input.reset(); }

    // Starts the game into the menu; on a television build the menu is in gamepad mode.
    void StartMenu(bool television = false) {
        Start(television ? ShippedLoaderOnTelevision() : nlohmann::json{});
        ASSERT_TRUE(StepUntil([] { return quillory::UiManagerMenu::Instance() != nullptr; }, 120));
        menu = quillory::UiManagerMenu::Instance();
        lobby = dynamic_cast<quillory::UiScreenLobby*>(menu->uiScreenLobby.Get());
        ASSERT_NE(lobby, nullptr);
        levels = hub->levelPreferences.Get();
        cars = hub->carPreferences.Get();
        card = lobby->uiCarSelector.Get();
        carousel = lobby->uiLevelScrollController.Get();
        ASSERT_NE(card, nullptr);
        ASSERT_NE(carousel, nullptr);
        // Waits out the hub's own first switch.
        ASSERT_TRUE(SwitchTo(quillory::Screens::None));
    }

    // Asks the hub for the screen, as the game's buttons do, and steps until the switch has ended;
    // None waits for a switch already running.
    bool SwitchTo(quillory::Screens screen) {
        if (screen != quillory::Screens::None) {
            menu->SwitchToScreen(screen, 0.3f);
            StepFrames(1);
        }
        return StepUntil([&] { return !menu->isSwitching; }, 600);
    }
    // The pre-round screen, as a round's end or the main menu's play opens it.
    void ShowLobby() {
        ASSERT_TRUE(SwitchTo(quillory::Screens::Lobby));
        ASSERT_EQ(menu->CurrentScreen, quillory::Screens::Lobby);
    }
    void LeaveLobby() {
        ASSERT_TRUE(SwitchTo(quillory::Screens::MainMenu));
        StepSeconds(0.5f);
    }

    void StepSeconds(float seconds) { StepFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }

    // Batteries with the next refill still far off, so none arrives while a test runs.
    void SetBatteries(int battery, int maxBattery) {
        hub->data.maxBattery = maxBattery;
        hub->data.battery = battery;
        hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddMinutes(20);
    }

    quillory::LevelSettings& Map(int index) { return levels->levelSettings[static_cast<size_t>(index)]; }
    // The first `count` maps bought; those before `unlockShownUpTo` have shown their unlock.
    void OpenMaps(int count, int unlockShownUpTo) {
        for (int i = 0; i < static_cast<int>(levels->levelSettings.size()); ++i) {
            Map(i).state = i < count ? quillory::LevelState::bought : quillory::LevelState::locked;
            Map(i).unlockingAnimation = i < unlockShownUpTo;
        }
        if (count < static_cast<int>(levels->levelSettings.size())) {
            Map(count).state = quillory::LevelState::unlocked;
        }
    }

    quillory::UiLevelScrollItem* Card(int map) { return carousel->items[static_cast<size_t>(map)].Get(); }
    quillory::UiScrollRectCenter* Scroll() { return carousel->scrollRectCenter.Get(); }
    engine::GameObject* At(const std::string& path) { return engine::GameObject::Find(path); }
    bool Active(const std::string& path) {
        engine::GameObject* go = At(path);
        return go && go->activeInHierarchy();
    }
    std::string TextOf(const std::string& path) {
        engine::GameObject* go = At(path);
        auto* text = go ? go->GetComponent<engine::ui::Text>() : nullptr;
        return text ? text->DisplayedText() : "<missing " + path + ">";
    }
    bool Interactable(engine::ui::Button* button) { return button && button->interactable; }

    void PadPress(engine::GamepadButton button) {
        engine::InputScript s;
        s.PadButtonDown(0, 0, button).PadButtonUp(1, 0, button);
        input->Play(s);
        StepFrames(2);
    }
    void ConnectPad() {
        engine::InputScript s;
        s.PadConnect(0, 0);
        input->Play(s);
        StepFrames(2);
    }
    // A finger taps the middle of the object as laid out.
    void TapAt(const std::string& path) {
        engine::GameObject* go = At(path);
        ASSERT_NE(go, nullptr) << path;
        const engine::Rect rect = go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
        ui.Input().PointerDown(7, rect.center(), engine::ui::PointerKind::Touch);
        StepFrames(1);
        ui.Input().PointerUp(7, rect.center(), engine::ui::PointerKind::Touch);
        StepFrames(2);
    }

    std::optional<engine::InputSystem> input;
    quillory::UiManagerMenu* menu = nullptr;
    quillory::UiScreenLobby* lobby = nullptr;
    quillory::LevelPreferences* levels = nullptr;
    quillory::CarPreferences* cars = nullptr;
    quillory::UiCarSelector* card = nullptr;
    quillory::UiLevelScrollController* carousel = nullptr;
};

} // namespace lobby_tests
