#include "app/Game.h"

#include "app/Benchmark.h"
#include "app/DataFolderLock.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/net/HttpSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/UISystem.h"
#include "game/online/AndroidPlugin.h"
#include "game/online/ServiceAddresses.h"
#include "game/settings/BuildPreferences.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillory {

namespace {

std::atomic<bool> quitRequested{false};

extern "C" void OnQuitSignal(int) {
    quitRequested = true;
}

std::atomic<bool> suspendRequested{false};

extern "C" void OnSuspendSignal(int) {
    suspendRequested = true;
}

} // namespace

int RunGame(const CommandLine& options, const std::string& program) {
    if (options.benchmark) {
        return RunBenchmark(options, program);
    }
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
    // Held to the end of the run; a second game on this folder stops here, before touching it.
    engine::Result<DataFolderLock> folderLock = DataFolderLock::Take(engine::Paths::DataDir());
    if (!folderLock) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), folderLock.error().c_str());
        return 1;
    }
    if (options.profile) {
        BuildPreferences::SetProfileOverride(*options.profile);
    }
    if (options.serviceOrigin) {
        ServiceAddresses::SetOriginOverride(*options.serviceOrigin);
    }
    if (options.seed) {
        engine::Random::InitState(*options.seed);
    }

    engine::EngineOptions engineOptions;
    engineOptions.mode = options.headless ? engine::EngineMode::Headless : engine::EngineMode::Windowed;
    engineOptions.windowFlags |= engine::RenderSystem::WindowFlags();
    engineOptions.windowWidth = options.windowWidth.value_or(engineOptions.windowWidth);
    engineOptions.windowHeight = options.windowHeight.value_or(engineOptions.windowHeight);
    engine::Engine engine(engineOptions);
    engine::RenderSystem render(engine);
    if (!render.ok()) {
        std::fprintf(stderr, "%s: cannot draw: %s\n", program.c_str(), render.error().c_str());
        return 1;
    }
    // Headless runs play into the loopback device, so sounds keep pace with the manual clock.
    engine::AudioSystem audio(engine);
    engine::AnimationSystem animation(engine);
    engine::PhysicsSystem physics(engine);
    engine::NavigationSystem navigation(engine);
    engine::HttpSystem http(engine);
    engine::InputSystem devices(engine);
    // After the input system, so that pointer events reach the canvases in the frame they happen.
    engine::ui::UISystem ui(engine);
    if (options.inputScript) {
        auto script = engine::InputScript::Load(*options.inputScript);
        if (!script) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), script.error().c_str());
            return 2;
        }
        devices.Play(std::move(script).value());
    }

    // Ctrl-C and a polite kill quit the normal way, so the player's data is saved.
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
    engine.AddHook(engine::EnginePhase::Input, [&engine] {
        if (quitRequested.exchange(false)) {
            engine.Quit();
        }
    });
    // A terminal's Ctrl-Z (SIGTSTP) sends the game to the background as a phone would: it pauses
    // (saving the record) before the process stops, and comes back (rechecking the connection)
    // when it is continued.
    std::signal(SIGTSTP, OnSuspendSignal);
    engine.AddHook(engine::EnginePhase::Input, [&engine] {
        if (suspendRequested.exchange(false)) {
            engine.SendApplicationPause(true);
            std::raise(SIGSTOP);
            engine.SendApplicationPause(false);
        }
    });

    // The settings store is opened by the settings hub of the start-up scenes, so a start that
    // fails before the hub exists leaves the player's data as it was.
    const std::string scene = options.scene.value_or(STARTUP_SCENE);
    if (auto loaded = engine::SceneManager::LoadScene(scene); !loaded) {
        std::fprintf(stderr, "%s: cannot start with scene \"%s\": %s\n", program.c_str(), scene.c_str(),
                     loaded.error().c_str());
        // A name on the command line that is no scene is a usage error; a scene that is there but
        // does not load is a broken game.
        return options.scene && !engine::SceneManager::Exists(scene) ? 2 : 1;
    }

    engine.Run(options.frames ? *options.frames : -1);
    // The frame limit ends the run through the normal quit path, like closing the window.
    if (engine.IsRunning()) {
        engine.Quit();
        engine.Step();
    }

    if (AndroidPlugin::StartupFailed()) {
        std::fprintf(stderr, "%s: the start-up scenes could not be loaded; see the error above\n",
                     program.c_str());
        audio.Shutdown();
        return 1;
    }
    int status = 0;
    if (options.screenshot) {
        engine::Image frame = render.ReadLastFrame();
        if (frame.Empty()) {
            std::fprintf(stderr, "%s: no frame was drawn, so there is no screenshot\n", program.c_str());
            status = 1;
        } else if (auto saved = frame.SavePng(*options.screenshot); !saved) {
            std::fprintf(stderr, "%s: cannot write the screenshot %s: %s\n", program.c_str(),
                         options.screenshot->c_str(), saved.error().c_str());
            status = 1;
        }
    }
    render.Shutdown();

    if (auto flushed = engine::SettingsStore::Shared().Flush(); !flushed) {
        engine::Log::Error("{}", flushed.error());
    }
    engine::SettingsStore::CloseShared();
    animation.Shutdown();
    audio.Shutdown();
    return status;
}

} // namespace quillory
