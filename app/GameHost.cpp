/*
 * Brings up the engine and its systems for one run and takes them down again. The constructor
 * hands everything to Start, which settles the folder, lock and overrides before it builds the
 * engine, and then the systems on top of it. Each step that can fail ends Start through Fail,
 * which leaves a nonzero status and the later members null, so callers check ok() before they use
 * the accessors. Shutdown has to cope with such a half-built host as well as a complete one.
 */
#include "app/GameHost.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/net/HttpSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/UISystem.h"
#include "game/online/ServiceAddresses.h"
#include "game/settings/BuildPreferences.h"

#include <cstdio>
#include <ctime>
#include <random>
#include <system_error>

namespace quillory {

namespace {

// CPU time used by all the process's threads so far, so only the difference between two readings
// means anything. 2 s and 500,000 ns give 2,000,500 microseconds.
double ProcessCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

} // namespace

// Two random numbers in the name make it unlikely that runs side by side share a folder. Errors
// are not reported here: Start creates the same path again and fails there if it cannot.
struct GameHost::ScratchFolder {
    ScratchFolder() {
        std::random_device device;
        std::error_code ec;
        path = std::filesystem::temp_directory_path(ec) /
               ("quillory-benchmark-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(path, ec);
    }
    ~ScratchFolder() {
        // The error code overload is used so that a failed removal does not throw out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

GameHost::GameHost(const CommandLine& options, const std::string& program, HostRules rules)
    : program(program) {
    Start(options, rules);
}

// Without Shutdown the systems only close down: a run that stops early saves nothing.
GameHost::~GameHost() = default;

// Returns false so that Start can report and leave in one statement. The exit status must not be
// 0, or ok() would take the failed start for a good one.
bool GameHost::Fail(int exitStatus, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    status = exitStatus;
    return false;
}

bool GameHost::Start(const CommandLine& options, const HostRules& rules) {
    // A folder named on the command line wins over the scratch rule. No ScratchFolder exists then,
    // so the named folder is not removed at the end.
    if (options.dataDir) {
        engine::Paths::SetDataDir(*options.dataDir);
    } else if (rules.scratchDataFolder) {
        scratchFolder = std::make_unique<ScratchFolder>();
        engine::Paths::SetDataDir(scratchFolder->path);
    }
    std::error_code ec;
    // A folder that is already there is no error. It has to exist before the lock is taken,
    // because the lock opens it.
    std::filesystem::create_directories(engine::Paths::DataDir(), ec);
    if (ec) {
        return Fail(1,
                    "cannot use the data folder " + engine::Paths::DataDir().string() + ": " + ec.message());
    }
    // Held to the end of the run; a second game on this folder stops here, before touching it.
    engine::Result<DataFolderLock> lock = DataFolderLock::Take(engine::Paths::DataDir());
    if (!lock) {
        return Fail(1, lock.error());
    }
    folderLock.emplace(std::move(lock).value());
    if (options.profile) {
        BuildPreferences::SetProfileOverride(*options.profile);
    }
    if (options.serviceOrigin) {
        ServiceAddresses::SetOriginOverride(*options.serviceOrigin);
    }
    // Seeded before the engine and its systems are built, so anything they draw while starting
    // already follows the seed.
    if (options.seed) {
        engine::Random::InitState(*options.seed);
    }

    engine::EngineOptions engineOptions;
    engineOptions.mode = options.headless ? engine::EngineMode::Headless : engine::EngineMode::Windowed;
    engineOptions.windowFlags |= engine::RenderSystem::WindowFlags();
    // Without a size on the command line the engine's own default stays, for width and height
    // separately.
    engineOptions.windowWidth = options.windowWidth.value_or(engineOptions.windowWidth);
    engineOptions.windowHeight = options.windowHeight.value_or(engineOptions.windowHeight);
    engineOptions.pauseOnFocusLoss = rules.pauseOnFocusLoss;
    gameEngine = std::make_unique<engine::Engine>(engineOptions);
    // Around the renderer's own hook: the time the frame spends drawing.
    if (rules.timeRendering) {
        // This hook and its partner below measure the renderer only because the RenderSystem is
        // constructed between them; moving either one changes what is timed.
        gameEngine->AddHook(engine::EnginePhase::Render, [this] {
            renderStart = std::chrono::steady_clock::now();
            renderCpuStart = ProcessCpuMicros();
        });
    }
    render = std::make_unique<engine::RenderSystem>(*gameEngine);
    if (rules.timeRendering) {
        gameEngine->AddHook(engine::EnginePhase::Render, [this] {
            // Added up over frames until TakeRenderMicros collects it, so a caller that wants
            // figures per frame has to take them after each one.
            renderMicros +=
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - renderStart)
                    .count();
            renderCpuMicros += ProcessCpuMicros() - renderCpuStart;
        });
    }
    if (!render->ok()) {
        return Fail(1, "cannot draw: " + render->error());
    }
    // Headless runs play into the loopback device, so sounds keep pace with the manual clock.
    audio = std::make_unique<engine::AudioSystem>(*gameEngine);
    animation = std::make_unique<engine::AnimationSystem>(*gameEngine);
    physics = std::make_unique<engine::PhysicsSystem>(*gameEngine);
    navigation = std::make_unique<engine::NavigationSystem>(*gameEngine);
    // Left null in an offline run.
    if (rules.online) {
        http = std::make_unique<engine::HttpSystem>(*gameEngine);
    }
    devices = std::make_unique<engine::InputSystem>(*gameEngine);
    // After the input system, so that pointer events reach the canvases in the frame they happen.
    ui = std::make_unique<engine::ui::UISystem>(*gameEngine);
    // Loaded last because the input system must exist to play it. A script that cannot be loaded
    // is the command line's fault, hence status 2.
    if (options.inputScript) {
        auto script = engine::InputScript::Load(*options.inputScript);
        if (!script) {
            return Fail(2, script.error());
        }
        devices->Play(std::move(script).value());
    }
    return true;
}

double GameHost::TakeRenderMicros() {
    const double taken = renderMicros;
    renderMicros = 0;
    return taken;
}

double GameHost::TakeRenderCpuMicros() {
    const double taken = renderCpuMicros;
    renderCpuMicros = 0;
    return taken;
}

// A second call does nothing, whatever its argument: after Shutdown(false) a later Shutdown() no
// longer saves. Without an engine there is nothing to stop.
void GameHost::Shutdown(bool saveSettings) {
    if (shutDown || !gameEngine) {
        return;
    }
    shutDown = true;
    if (!saveSettings) {
        if (audio) {
            audio->Shutdown();
        }
        return;
    }
    // The quit path runs the game's own quit handlers, which save.
    if (gameEngine->IsRunning()) {
        // Quit is followed by one more step, which lets the engine carry the request out. This
        // comes before the flush, so that what the quit handlers save still reaches the store.
        gameEngine->Quit();
        gameEngine->Step();
    }
    // The systems are checked one by one because a start that failed partway leaves the later ones
    // null.
    if (render) {
        render->Shutdown();
    }
    // A failed flush is logged and the rest of the shutdown goes on.
    if (auto flushed = engine::SettingsStore::Shared().Flush(); !flushed) {
        engine::Log::Error("{}", flushed.error());
    }
    engine::SettingsStore::CloseShared();
    if (animation) {
        animation->Shutdown();
    }
    if (audio) {
        audio->Shutdown();
    }
}

} // namespace quillory
