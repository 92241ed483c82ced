#pragma once

#include "engine/core/GameObject.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenStoreCars.h"
#include "game/menu/UiStoreBar.h"
#include "game/menu/UiStoreItemCar.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/SaveRecordStore.h"
#include "game/ui/Controller.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiScrollRectCenter.h"
#include "tests/game/ui/PopupFixture.h"

#include <fstream>
#include <optional>
#include <string>

namespace store_tests {

// The shipped start-up scene and the shipped menu scene on a headless engine with the game's input,
// the interface on a 1920 x 1080 screen and a pinned clock: the car store as the player meets it,
// opened through the hub. Every car's enough-coins badge counts as raised, so no badge plays unless
// a test asks for one.
class StoreFixture : public popup_tests::PopupFixture {
protected:
    StoreFixture() {
        input.emplace(Engine(), ShippedInputOptions());
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Menu.json");
        nlohmann::json scene = nlohmann::json::parse(in);
        // The other store tabs lead to probes while their slots hold no screen of their own.
        nlohmann::json& canvas = scene["objects"][0];
        for (auto& slot : canvas["children"]) {
            const std::string name = slot["name"];
            if (name != "StoreMaps" && name != "StoreBattery") {
                continue;
            }
            bool filled = false;
            for (const auto& component : slot["components"]) {
                filled = filled || component["type"].get<std::string>().rfind("UiScreen", 0) == 0;
            }
            if (!filled) {
                slot["components"].push_back({{"type", "ProbeScreen"}});
                for (auto& component : canvas["components"]) {
                    if (component["type"] == "UiManagerMenu") {
                        component["uiScreen" + name] = "MenuCanvas/" + name;
                    }
                }
            }
        }
        WriteScene("Menu", scene.dump());
    }
    ~StoreFixture() override { input.reset(); }

    void StartMenu(bool television = false) {
        Start(television ? ShippedLoaderOnTelevision() : nlohmann::json{});
        ASSERT_TRUE(StepUntil([] { return quillory::UiManagerMenu::Instance() != nullptr; }, 120));
        menu = quillory::UiManagerMenu::Instance();
        store = dynamic_cast<quillory::UiScreenStoreCars*>(menu->uiScreenStoreCars.Get());
        ASSERT_NE(store, nullptr);
        bar = menu->uiStoreBar.Get();
        ASSERT_NE(bar, nullptr);
        cars = hub->carPreferences.Get();
        ASSERT_NE(cars, nullptr);
        for (quillory::CarSettings& car : cars->carSettings) {
            car.carsNotifiedEnoughtCoins = true;
            car.carsNotifiedEnoughtEarlyAccessCoins = true;
        }
        hub->data.carIconNotification.show = false;
        ASSERT_TRUE(SwitchTo(quillory::Screens::None));
    }

    // Asks the hub for the screen and steps until the switch has ended.
    bool SwitchTo(quillory::Screens screen) {
        if (screen != quillory::Screens::None) {
            menu->SwitchToScreen(screen, 0.3f);
            StepFrames(1);
        }
        return StepUntil([&] { return !menu->isSwitching; }, 600);
    }
    // Opens the car store and lets the carousel settle.
    void OpenStore() {
        ASSERT_TRUE(SwitchTo(quillory::Screens::StoreCars));
        ASSERT_EQ(menu->CurrentScreen, quillory::Screens::StoreCars);
        StepFrames(5);
        ASSERT_EQ(store->itemCounts(), static_cast<int>(cars->order.size()));
    }
    void StepSeconds(float seconds) { StepFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }

    quillory::CarSettings& Car(int index) { return cars->carSettings[static_cast<size_t>(index)]; }
    quillory::UiStoreItemCar* CardOf(int car) { return store->Item(cars->GetCarOrderIndex(car)); }
    // The car of the card at the carousel's centre.
    int CentredCar() {
        quillory::UiStoreItemCar* card = store->Item(store->uiScrollRectCenter->currentCenteredIndex);
        return card ? card->currentCarIndex : -1;
    }
    // The first `bought` cars of the display order bought, the next unlocked, the one after early
    // access, the rest locked.
    void OwnCars(int bought) {
        for (size_t p = 0; p < cars->order.size(); ++p) {
            const int i = static_cast<int>(p);
            Car(cars->order[p]).state = i < bought        ? quillory::CarState::bought
                                        : i == bought     ? quillory::CarState::unlocked
                                        : i == bought + 1 ? quillory::CarState::earlyAccess
                                                          : quillory::CarState::locked;
        }
        cars->SetSelectedCarIndex(cars->order[0]);
    }
    void SetWallet(int coins, int blueprints) {
        hub->data.coins = coins;
        hub->data.blueprints = blueprints;
    }

    static bool Active(const engine::GameObject* go) { return go && go->activeInHierarchy(); }
    static bool Shows(const engine::Ref<engine::GameObject>& part) { return Active(part.Get()); }
    static bool Enabled(const engine::Ref<engine::ui::Button>& button) {
        return button && button->enabled && button->gameObject->activeInHierarchy();
    }
    static std::string TextOf(const engine::Ref<engine::ui::Text>& text) {
        return text ? text->DisplayedText() : std::string("<missing>");
    }
    bool Dragging() {
        auto* view = store->uiScrollRectCenter->GetComponent<engine::ui::ScrollRect>();
        return view && view->enabled;
    }
    // A finger down and up on the object's centre as laid out.
    void TapOn(const engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        ui.Rebuild();
        const engine::Rect rect = go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
        ui.Input().PointerDown(7, rect.center(), engine::ui::PointerKind::Touch);
        StepFrames(1);
        ui.Input().PointerUp(7, rect.center(), engine::ui::PointerKind::Touch);
        StepFrames(2);
    }
    void PressKey(engine::KeyCode key) {
        engine::InputScript s;
        s.KeyDown(0, key).KeyUp(1, key);
        input->Play(s);
        StepFrames(2);
    }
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
    // The record as it is stored on disk now; an empty record while none is stored.
    quillory::SaveData StoredRecord() {
        auto read = quillory::SaveRecordStore(hub->Store()).Read();
        EXPECT_TRUE(read);
        return read && read.value().status == quillory::SaveRecordStore::Status::Loaded
                   ? read.value().data
                   : quillory::SaveData{};
    }

    std::optional<engine::InputSystem> input;
    quillory::UiManagerMenu* menu = nullptr;
    quillory::UiScreenStoreCars* store = nullptr;
    quillory::UiStoreBar* bar = nullptr;
    quillory::CarPreferences* cars = nullptr;
};

} // namespace store_tests
