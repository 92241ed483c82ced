#include "app/Game.h"

#include "app/Benchmark.h"
#include "app/GameHost.h"
#include "app/TeamBenchmark.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "game/online/AndroidPlugin.h"
#include "game/settings/GameSettings.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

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

bool HoldsRoundController(const nlohmann::json& objects) {
    if (!objects.is_array()) {
        return false;
    }
    for (const nlohmann::json& object : objects) {
        if (!object.is_object()) {
            continue;
        }
        if (auto components = object.find("components");
            components != object.end() && components->is_array()) {
            for (const nlohmann::json& component : *components) {
                // A team map's controller plays it as a round when no lobby's players wait for it.
                const std::string type = component.is_object() ? component.value("type", std::string()) : "";
                if (type == "GameController" || type == "LocalMultiplayerController") {
                    return true;
                }
            }
        }
        if (auto children = object.find("children");
            children != object.end() && HoldsRoundController(*children)) {
            return true;
        }
    }
    return false;
}

// A map is a scene with a round controller (a team map's too): named on the command line it plays as a round,
// with the managers, interface and round flow the game's own start gives it. Any other scene (a testbed)
// loads alone.
bool IsRoundMap(const std::string& scene) {
    engine::Result<nlohmann::json> read = engine::ReadJsonFile(engine::Paths::SceneFile(scene));
    return read && read.value().is_object() &&
           HoldsRoundController(read.value().value("objects", nlohmann::json()));
}

} // namespace

int RunGame(const CommandLine& options, const std::string& program) {
    if (options.benchmark && options.menus) {
        return RunMenuBenchmark(options, program);
    }
    if (options.benchmark && options.team) {
        return RunTeamBenchmark(options, program);
    }
    if (options.benchmark) {
        return RunBenchmark(options, program);
    }
    GameHost host(options, program);
    if (!host.ok()) {
        return host.exitStatus();
    }
    engine::Engine& engine = host.Engine();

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
    std::string scene = options.scene.value_or(STARTUP_SCENE);
    if (options.scene && IsRoundMap(scene)) {
        GameSettings::RequestRoundAtStart(scene);
        scene = STARTUP_SCENE;
    }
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
        host.Shutdown(false);
        return 1;
    }
    int status = 0;
    if (options.screenshot) {
        engine::Image frame = host.Render().ReadLastFrame();
        if (frame.Empty()) {
            std::fprintf(stderr, "%s: no frame was drawn, so there is no screenshot\n", program.c_str());
            status = 1;
        } else if (auto saved = frame.SavePng(*options.screenshot); !saved) {
            std::fprintf(stderr, "%s: cannot write the screenshot %s: %s\n", program.c_str(),
                         options.screenshot->c_str(), saved.error().c_str());
            status = 1;
        }
    }
    host.Shutdown();
    return status;
}

} // namespace quillory
