#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TimeSpan.h"
#include "engine/core/Transform.h"
#include "engine/core/WallClock.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/core/IGameGui.h"
#include "game/core/Screens.h"
#include "game/menu/LocalLobbyController.h"
#include "game/menu/UiCarSelector.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenLobby.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiMainBar.h"
#include "tests/game/GameFixture.h"
#include "tests/support/AuthoredScene.h"
#include "tests/support/EngineFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace rules_tests {

// The round's HUD as the wallet sees it: counts the refreshes it is asked for.
class CountingGui : public quillory::IGameGui {
public:
    int batteryRefreshes = 0;
    int walletRefreshes = 0;
    void SetFuel(float, int) override {}
    void SetHealth(float, int) override {}
    void RenderSnapshot(int) override {}
    void UpdateBattery() override { ++batteryRefreshes; }
    bool OutOfGasActive() override { return false; }
    void SetOutOfGasState(bool) override {}
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float) override {}
    const std::string& GetStringValue(int) override { return text; }
    void UpdateWallet() override { ++walletRefreshes; }

private:
    std::string text;
};

// Table rows as scene data.
inline std::string Reward(const std::string& kind, float percent, const std::string& extra = "") {
    std::ostringstream out;
    out << R"({"rewardType": ")" << kind << R"(", "unlockPercent": )" << percent;
    if (!extra.empty()) {
        out << ", " << extra;
    }
    out << "}";
    return out.str();
}

inline std::string Join(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) {
        joined += (joined.empty() ? "" : ", ") + item;
    }
    return joined;
}

inline std::string Map(const std::string& name, const std::vector<std::string>& rewards) {
    return R"({"name": ")" + name + R"(", "resourceName": "Scene_)" + name + R"(", "rewards": [)" +
           Join(rewards) + "]}";
}

// A map with the usual three goals: coins, blueprints, the next map.
inline std::string PlainMap(const std::string& name) {
    return Map(name, {Reward("Coins", 30, R"("coinsReward": 150)"),
                      Reward("Blueprint", 55, R"("blueprintsReward": 3)"), Reward("UnlockMap", 80)});
}

inline std::string PlainMaps(int count) {
    std::vector<std::string> maps;
    for (int i = 0; i < count; ++i) {
        maps.push_back(PlainMap("Map" + std::to_string(i)));
    }
    return Join(maps);
}

inline std::string LevelTable(const std::string& rows, int declaredCount) {
    return R"({"type": "LevelPreferences", "levelSettings": [)" + rows + R"(], "levelSettingsCount": )" +
           std::to_string(declaredCount) + "}";
}

inline std::string Car(const std::string& name, int coinPrice, bool rare = false,
                       const std::string& extra = "") {
    std::string row = R"({"name": ")" + name + R"(", "resourceName": "Carb_)" + name + R"(", "coinPrice": )" +
                      std::to_string(coinPrice) + R"(, "coinPriceEarlyAccess": )" +
                      std::to_string(coinPrice * 2) + R"(, "rare": )" + (rare ? "true" : "false") +
                      R"(, "skinSettings": [{"coinPrice": 10}, {"coinPrice": 20}])";
    if (!extra.empty()) {
        row += ", " + extra;
    }
    return row + "}";
}

// Cars priced 100, 200, ... in index order.
inline std::string PlainCars(int count) {
    std::vector<std::string> cars;
    for (int i = 0; i < count; ++i) {
        cars.push_back(Car("Car" + std::to_string(i), 100 * (i + 1)));
    }
    return Join(cars);
}

inline std::string Ints(const std::vector<int>& values) {
    std::string joined;
    for (int v : values) {
        joined += (joined.empty() ? "" : ", ") + std::to_string(v);
    }
    return "[" + joined + "]";
}

inline std::string CarTable(const std::string& rows, const std::vector<int>& order, int declaredCount) {
    return R"({"type": "CarPreferences", "carSettings": [)" + rows + R"(], "order": )" + Ints(order) +
           R"(, "carSettingsCount": )" + std::to_string(declaredCount) + "}";
}

inline std::vector<int> Identity(int count) {
    std::vector<int> order;
    for (int i = 0; i < count; ++i) {
        order.push_back(i);
    }
    return order;
}

// A headless engine with the rule tables and the hub of the start-up scene on a first run, the
// wall clock pinned (2026-03-10 12:00 UTC, one hour east of UTC unless a test says otherwise).
class RulesFixture : public testing_support::GameFixture {
protected:
    static inline const engine::DateTime kStart{2026, 3, 10, 12, 0, 0, engine::DateTimeKind::Utc};

    // Each test starts on an empty store of its own, so every start is a first run. The record is
    // stored enciphered, so the test's assets folder gets the build's cipher.
    RulesFixture() = default;
    ~RulesFixture() override { quillory::GuiManager::SetGui(nullptr); }

    // Loads the start-up objects: the two tables, then the hub, which builds a first-start record.
    void StartGame(const std::string& levelTable = LevelTable(PlainMaps(5), 5),
                   const std::string& carTable = CarTable(PlainCars(6), Identity(6), 6)) {
        const std::string scene = R"({"objects": [
            {"name": "LevelPreferences", "keepAlive": true, "components": [)" +
                                  levelTable + R"(]},
            {"name": "CarPreferences", "keepAlive": true, "components": [)" +
                                  carTable + R"(]},
            {"name": "GameSettings", "tag": "GameSettings", "keepAlive": true,
             "components": [{"type": "GameSettings"}]}
        ]})";
        ASSERT_TRUE(LoadSceneJson("Loader", scene));
        hub = quillory::GameSettings::Instance();
        ASSERT_NE(hub, nullptr);
        levels = hub->levelPreferences.Get();
        cars = hub->carPreferences.Get();
        ASSERT_NE(levels, nullptr);
        ASSERT_NE(cars, nullptr);
        hub->lastSavePrices = {100, 200, 300};
        hub->batteryPrices = {50, 75};
    }

    // Puts a record in place as the hub's load does, then lets both tables read it.
    void LoadRecord(const quillory::SaveData& record) {
        hub->data = record;
        levels->Load();
        cars->Load();
    }

    engine::DateTime Now() const { return engine::DateTime::UtcNow(); }
    void Advance(engine::TimeSpan span) { clock.Advance(span); }

    void SetBattery(int battery, int maxBattery) {
        hub->data.maxBattery = maxBattery;
        hub->data.battery = battery;
    }

    // The menu with its top bar and the pre-round screen's car card (its name line only); the
    // loader reports the menu as loaded.
    quillory::UiManagerMenu* EnterMenu(quillory::Screens screen = quillory::Screens::MainMenu) {
        EnsureLoader();
        engine::GameObject* object = engine::GameObject::Create("Menu");
        bar = object->AddComponent<quillory::UiMainBar>();
        bar->coinsText = BarLabel(*object, "Coins");
        bar->blueprintsText = BarLabel(*object, "Blueprints");
        bar->batteryValue = BarLabel(*object, "Battery");
        selector = engine::GameObject::Create("CarSelector")->AddComponent<quillory::UiCarSelector>();
        selectorName = engine::GameObject::Create("Name")->AddComponent<engine::ui::Text>();
        selector->name = selectorName;
        quillory::UiScreenLobby* lobby =
            engine::GameObject::Create("Lobby")->AddComponent<quillory::UiScreenLobby>();
        lobby->uiCarSelector = selector;
        quillory::UiManagerMenu* menu = object->AddComponent<quillory::UiManagerMenu>();
        menu->uiMainBar = bar;
        menu->uiScreenLobby = lobby;
        menu->CurrentScreen = screen;
        loader->sceneLoaded = quillory::SceneType::Menu;
        return menu;
    }

    static engine::ui::Text* BarLabel(engine::GameObject& bar, const char* name) {
        engine::GameObject* label = engine::GameObject::Create(name);
        label->transform->SetParent(bar.transform);
        return label->AddComponent<engine::ui::Text>();
    }
    // What the top bar shows on its counters.
    std::string BarCoins() const { return bar->coinsText->text; }
    std::string BarBlueprints() const { return bar->blueprintsText->text; }
    std::string BarBattery() const { return bar->batteryValue->text; }
    // Marks the counters so that any refresh, even to the same value, shows.
    void MarkBar() {
        for (engine::ui::Text* text :
             {bar->coinsText.Get(), bar->blueprintsText.Get(), bar->batteryValue.Get()}) {
            text->text = "-";
        }
    }

    void EnterRound() {
        EnsureLoader();
        loader->sceneLoaded = quillory::SceneType::Game;
        quillory::GuiManager::SetGui(&gui);
    }

    quillory::LocalLobbyController* EnterLobby() {
        EnsureLoader();
        loader->sceneLoaded = quillory::SceneType::MpLobby;
        engine::GameObject::Create("Lobby")->AddComponent<quillory::LocalLobbyController>();
        // The lobby makes itself known the first time anything asks for it.
        return quillory::LocalLobbyController::Instance();
    }

    // The authored component of the start-up scene, as the game loads it.
    static std::string FragmentComponent(const std::string& type) {
        return testing_support::AuthoredComponent(type);
    }

    engine::FixedWallClock clock{kStart, engine::TimeSpan(1, 0, 0)};
    engine::ScopedWallClock pinned{clock};
    quillory::GameSettings* hub = nullptr;
    quillory::LevelPreferences* levels = nullptr;
    quillory::CarPreferences* cars = nullptr;
    quillory::UiLoader* loader = nullptr;
    quillory::UiMainBar* bar = nullptr;
    quillory::UiCarSelector* selector = nullptr;
    engine::ui::Text* selectorName = nullptr;
    CountingGui gui;

private:
    void EnsureLoader() {
        if (!loader) {
            loader = engine::GameObject::Create("UiLoader")->AddComponent<quillory::UiLoader>();
        }
    }
};

} // namespace rules_tests
