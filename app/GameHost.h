#pragma once

#include "app/CommandLine.h"
#include "app/DataFolderLock.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class AnimationSystem;
class AudioSystem;
class Engine;
class HttpSystem;
class InputSystem;
class NavigationSystem;
class PhysicsSystem;
class RenderSystem;
namespace ui {
class UISystem;
}
} // namespace engine

namespace quillory {

// What sets one kind of run apart at start-up; the command line means the same in every kind.
struct HostRules {
    // Without --data-dir, a folder of its own under the system's temporary folder, removed at the
    // end, so the player's own record is never touched.
    bool scratchDataFolder = false;
    // Without it no HTTP system runs, so no outside service takes part in the run.
    bool online = true;
    bool pauseOnFocusLoss = true;
    // Times the renderer's share of each frame (TakeRenderMicros).
    bool timeRendering = false;
};

// Starts the game as the command line asks, for the program, the benchmark and the bench fixtures:
// the data folder and its lock, the device profile, the service origin, the generator's seed, the
// engine (headless or in a window of the asked size) with its systems in order, and the input
// script playing from the first frame. Shutdown takes it all down in order and saves the settings
// store; destruction alone saves nothing, as a run that stops early must not. Loading a scene is the
// caller's.
class GameHost {
public:
    // A failure is told on standard error under the program's name; ok() is false then.
    GameHost(const CommandLine& options, const std::string& program, HostRules rules = {});
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    bool ok() const { return status == 0; }
    // The process exit status of a failed start: 2 for a usage error (an unreadable input script),
    // else 1.
    int exitStatus() const { return status; }

    engine::Engine& Engine() { return *gameEngine; }
    engine::RenderSystem& Render() { return *render; }
    engine::InputSystem& Devices() { return *devices; }

    // The time the renderer took in the frames since the last call, in microseconds.
    double TakeRenderMicros();
    // The process's CPU time over the same spans (the graphics driver's threads included): the work
    // the drawing took, where the wall time also counts waiting for a busy machine.
    double TakeRenderCpuMicros();

    // Quits the engine the normal way if it still runs, then stops drawing, flushes and closes the
    // settings store and stops animation and sound. Without saveSettings the store is left as it
    // is, for a start that failed before the game could load what it would save.
    void Shutdown(bool saveSettings = true);

private:
    bool Start(const CommandLine& options, const HostRules& rules);
    bool Fail(int exitStatus, const std::string& message);

    std::string program;
    int status = 0;
    bool shutDown = false;
    struct ScratchFolder;
    // Ahead of the lock and the engine, so that it is removed after both are gone.
    std::unique_ptr<ScratchFolder> scratchFolder;
    std::optional<DataFolderLock> folderLock;
    std::unique_ptr<engine::Engine> gameEngine;
    std::chrono::steady_clock::time_point renderStart;
    double renderMicros = 0;
    double renderCpuStart = 0;
    double renderCpuMicros = 0;
    std::unique_ptr<engine::RenderSystem> render;
    std::unique_ptr<engine::AudioSystem> audio;
    std::unique_ptr<engine::AnimationSystem> animation;
    std::unique_ptr<engine::PhysicsSystem> physics;
    std::unique_ptr<engine::NavigationSystem> navigation;
    std::unique_ptr<engine::HttpSystem> http;
    std::unique_ptr<engine::InputSystem> devices;
    std::unique_ptr<engine::ui::UISystem> ui;
};

} // namespace quillory
