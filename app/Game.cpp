#include "app/Game.h"

#include "engine/audio/AudioSystem.h"
#include "engine/input/InputActivity.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/UISystem.h"
#include "game/settings/BuildPreferences.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillory {

namespace {

std::atomic<bool> quitRequested{false};

extern "C" void OnQuitSignal(int) { quitRequested = true; }

} // namespace

int RunGame(const CommandLine& options, const std::string& program) {
    if (options.dataDir) {
        engine::Paths::SetDataDir(*options.dataDir);
    }
    std::error_code ec;
    std::filesystem::create_directories(engine::Paths::DataDir(), ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot use the data folder %s: %s\n", program.c_str(),
                     engine::Paths::DataDir().c_str(), ec.message().c_str());
        return 1;
    }
    if (options.profile) {
        BuildPreferences::SetProfileOverride(*options.profile);
    }
    if (options.seed) {
        engine::Random::InitState(*options.seed);
    }

    engine::EngineOptions engineOptions;
    engineOptions.mode = options.headless ? engine::EngineMode::Headless : engine::EngineMode::Windowed;
    engine::Engine engine(engineOptions);
    // Headless runs play into the loopback device, so sounds keep pace with the manual clock.
    engine::AudioSystem audio(engine);
    engine::InputActivity input(engine);
    engine::NavigationSystem navigation(engine);
    // Before the renderer joins: the canvases are laid out and drawn early in the Render phase.
    engine::ui::UISystem ui(engine);

    // Opening the store creates settings.db with its table on a first run.
    engine::SettingsStore& store = engine::SettingsStore::Shared();
    if (auto flushed = store.Flush(); !flushed) {
        engine::Log::Error("Settings store: {}", flushed.error());
    }

    // Ctrl-C and a polite kill quit the normal way, so the player's data is saved.
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
    engine.AddHook(engine::EnginePhase::Input, [&engine] {
        if (quitRequested.exchange(false)) {
            engine.Quit();
        }
    });

    const std::string scene = options.scene.value_or(STARTUP_SCENE);
    if (auto loaded = engine::SceneManager::LoadScene(scene); !loaded) {
        std::fprintf(stderr, "%s: cannot start with scene \"%s\": %s\n", program.c_str(), scene.c_str(),
                     loaded.error().c_str());
        return 2;
    }

    engine.Run(options.frames ? *options.frames : -1);
    // The frame limit ends the run through the normal quit path, like closing the window.
    if (engine.IsRunning()) {
        engine.Quit();
        engine.Step();
    }

    if (auto flushed = engine::SettingsStore::Shared().Flush(); !flushed) {
        engine::Log::Error("Settings store: {}", flushed.error());
    }
    engine::SettingsStore::CloseShared();
    audio.Shutdown();
    return 0;
}

} // namespace quillory
