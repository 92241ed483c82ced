// Frames of the pre-round screen as the menu shows it: the shipped start-up and menu scenes, the hub
// switched to the pre-round screen with its car card and the 24-card map carousel. A steady frame
// runs the screen's, the carousel's and the cards' updates, lays out what changed and builds the
// draw lists; a moving frame has the carousel gliding between two maps. Each reports its heap
// allocations per frame ("allocs/frame"), which a steady frame keeps at none.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameStateManager.h"
#include "game/menu/UiLevelScrollController.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenLobby.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/UiScrollRectCenter.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace engine;

struct Lobby {
    std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "quillory-lobby-bench";
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AnimationSystem> animation;
    std::unique_ptr<ui::UISystem> ui;
    quillory::UiManagerMenu* menu = nullptr;
    quillory::UiScreenLobby* lobby = nullptr;

    Lobby() {
        Log::SetQuiet(true);
        std::filesystem::remove_all(dataDir);
        Paths::SetDataDir(dataDir);
        engine = std::make_unique<Engine>();
        animation = std::make_unique<AnimationSystem>(*engine);
        ui = std::make_unique<ui::UISystem>(*engine, ui::UISystemOptions{{1920.0f, 1080.0f}});
        quillory::GameStateManager::ResetStatesToDefault();
        if (!SceneManager::LoadScene("Loader")) {
            throw std::runtime_error("the Loader scene did not load");
        }
        // A fresh record leads into the first round; the menu is opened over the loader's managers.
        Steps(30);
        if (!SceneManager::LoadScene("Menu")) {
            throw std::runtime_error("the Menu scene did not load");
        }
        for (int i = 0; i < 600 && !quillory::UiManagerMenu::Instance(); ++i) {
            engine->Step();
        }
        menu = quillory::UiManagerMenu::Instance();
        if (!menu || !(lobby = dynamic_cast<quillory::UiScreenLobby*>(menu->uiScreenLobby.Get()))) {
            throw std::runtime_error("the menu has no pre-round screen");
        }
        // A player twelve maps in.
        quillory::LevelPreferences* levels = quillory::GameSettings::Instance()->levelPreferences.Get();
        for (size_t i = 0; i < levels->levelSettings.size(); ++i) {
            levels->levelSettings[i].state =
                i < 12 ? quillory::LevelState::bought : quillory::LevelState::locked;
            levels->levelSettings[i].unlockingAnimation = i < 12;
        }
        Steps(120);
        menu->SwitchToScreen(quillory::Screens::Lobby, 0.3f);
        Steps(240);
        if (menu->CurrentScreen != quillory::Screens::Lobby) {
            throw std::runtime_error("the hub did not reach the pre-round screen");
        }
    }
    ~Lobby() {
        ui.reset();
        animation->Shutdown();
        animation.reset();
        engine.reset();
        std::filesystem::remove_all(dataDir);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Step();
        }
    }
};

void Report(benchmark::State& state, uint64_t allocations, int64_t frames) {
    state.counters["allocs/frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}

void BM_LobbyFrameSteady(benchmark::State& state) {
    Lobby lobby;
    const uint64_t before = testing_support::HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        lobby.engine->Step();
        ++frames;
        benchmark::DoNotOptimize(lobby.ui->DrawLists().data());
    }
    Report(state, testing_support::HeapAllocations() - before, frames);
}
BENCHMARK(BM_LobbyFrameSteady)->Unit(benchmark::kMicrosecond);

// The carousel glides from one map to the next and back, a second each way.
void BM_LobbyFrameCarouselMoving(benchmark::State& state) {
    Lobby lobby;
    quillory::UiScrollRectCenter* carousel = lobby.lobby->uiLevelScrollController->scrollRectCenter.Get();
    const uint64_t before = testing_support::HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        if (frames % 60 == 0) {
            carousel->CenterOn(static_cast<int>((frames / 60) % 2) * 6 + 3, 2.0f);
        }
        lobby.engine->Step();
        ++frames;
        benchmark::DoNotOptimize(lobby.ui->DrawLists().data());
    }
    Report(state, testing_support::HeapAllocations() - before, frames);
}
BENCHMARK(BM_LobbyFrameCarouselMoving)->Unit(benchmark::kMicrosecond);

} // namespace
