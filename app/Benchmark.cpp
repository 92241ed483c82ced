#include "app/Benchmark.h"

#include "app/DataFolderLock.h"
#include "app/Game.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/car/Car.h"
#include "game/core/IGameGui.h"
#include "game/core/SceneType.h"
#include "game/modes/GameController.h"
#include "game/paint/ColorizeObject.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/GameSettings.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/SimplePedestrian.h"
#include "game/traffic/TankProjectile.h"
#include "game/traffic/WaypointCarFollow.h"
#include "game/ui/UiLoader.h"
#include "game/ui/game/GUIGame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <vector>

namespace quillory {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLargestMap = "Level_24";
constexpr const char* kFallbackRound = "RoundTestbed";
constexpr int32_t kDefaultSeed = 1;
// Ten minutes of game time at 60 frames a second: a round that cannot run dry still ends.
constexpr int64_t kDefaultFrameCap = 36000;
constexpr int kSettleFrames = 1200;
// A minute at 60 frames a second for the meters and after screens to count and hand back the menu.
constexpr int kAfterRoundFrames = 3600;
// Frames a player's finger rests between two taps, so a screen can react to the first.
constexpr int kTapPause = 20;

// The map asked for, or the largest there is.
std::string ChooseMap(const CommandLine& options, std::string& note) {
    if (options.scene) {
        return *options.scene;
    }
    for (int number = 24; number >= 1; --number) {
        char name[16];
        std::snprintf(name, sizeof name, "Level_%02d", number);
        if (engine::SceneManager::Exists(name)) {
            if (number != 24) {
                note = std::string("the map \"") + kLargestMap + "\" does not exist; playing \"" + name +
                       "\", the largest there is";
            }
            return name;
        }
    }
    note = std::string("no map \"Level_01\" .. \"") + kLargestMap + "\" exists; playing \"" + kFallbackRound +
           "\"";
    return kFallbackRound;
}

// Steers the player car as a player would, through the steering keys, towards the unpainted ground
// and the pick-ups it can reach in a straight line, away from buildings and the level's edge.
class ScriptedDriver {
public:
    explicit ScriptedDriver(engine::InputSystem& devices) : devices(devices) {}

    // The first input of the round.
    void Tap() {
        devices.Play(
            engine::InputScript().KeyDown(0, engine::KeyCode::Space).KeyUp(1, engine::KeyCode::Space));
    }

    // Lets go of the steering keys once the round is over.
    void Release() { Send(Steer::None); }

    // After each frame: chooses the steer for the next.
    void Step(Car* car) {
        ++frame;
        if (!car) {
            return;
        }
        if (frame % kPickUpRefresh == 1) {
            RefreshPickUps();
        }
        if (frame % kDecisionEvery != 0) {
            return;
        }
        const float yaw = car->transform->eulerAngles().y;
        if (frame >= holdUntil || Blocked(car, yaw, 0, 7)) {
            chosenHeading = Choose(car, yaw);
            holdUntil = frame + kCommitFrames;
        }
        const float turn = engine::Mathf::DeltaAngle(yaw, chosenHeading);
        Send(turn > kDeadBand ? Steer::Right : (turn < -kDeadBand ? Steer::Left : Steer::None));
    }

private:
    enum class Steer { None, Left, Right };

    static constexpr int kDecisionEvery = 3;
    static constexpr int kCommitFrames = 24;
    static constexpr int kPickUpRefresh = 120;
    static constexpr float kDeadBand = 6;
    static constexpr float kLookAhead = 36;

    void Send(Steer steer) {
        if (steer == held) {
            return;
        }
        engine::InputScript script;
        if (held == Steer::Left) {
            script.KeyUp(0, engine::KeyCode::LeftArrow);
        } else if (held == Steer::Right) {
            script.KeyUp(0, engine::KeyCode::RightArrow);
        }
        if (steer == Steer::Left) {
            script.KeyDown(0, engine::KeyCode::LeftArrow);
        } else if (steer == Steer::Right) {
            script.KeyDown(0, engine::KeyCode::RightArrow);
        }
        devices.Play(std::move(script));
        held = steer;
    }

    void RefreshPickUps() {
        pickUps.clear();
        for (engine::Collider* collider : engine::Object::FindObjectsOfType<engine::Collider>()) {
            const std::string& name = collider->gameObject->name;
            if (!collider->isTrigger) {
                continue;
            }
            for (std::string_view kind : {"Coin", "Fuel", "Blueprint", "PowerUp"}) {
                if (name.rfind(kind, 0) == 0) {
                    pickUps.emplace_back(collider->transform);
                    break;
                }
            }
        }
    }

    static engine::Vector3 Heading(float yawDegrees) {
        const float r = yawDegrees * engine::Mathf::Deg2Rad;
        return {std::sin(r), 0, std::cos(r)};
    }

    // How far the car can go that way before a building, a solid collider or the level's edge.
    static float FreeDistance(Car* car, float heading) {
        const engine::Vector3 dir = Heading(heading);
        const engine::Vector3 from = car->transform->position() + engine::Vector3(0, 0.6f, 0);
        float free = kLookAhead;
        for (const engine::RaycastHit& hit :
             engine::Physics::RaycastAll(from, dir, kLookAhead, engine::Physics::DefaultRaycastLayers,
                                         engine::QueryTriggerInteraction::Collide)) {
            engine::GameObject* other = hit.collider->gameObject;
            if (hit.collider->transform->IsChildOf(car->transform) || other->CompareTag("Ground")) {
                continue;
            }
            const bool building = hit.collider->GetComponentInParent<ColorizeObject>() != nullptr;
            if (hit.collider->isTrigger && !building) {
                continue;
            }
            free = std::min(free, hit.distance);
        }
        if (const MaskCamera* mask = MaskCamera::Instance(); mask && mask->Grid().Size() > 0) {
            const float edge = mask->Grid().CellSize() * static_cast<float>(mask->Grid().Size()) * 0.5f - 3;
            for (float s = 0; s < free; s += 1) {
                const engine::Vector3 at = from + dir * s;
                if (std::fabs(at.x) > edge || std::fabs(at.z) > edge) {
                    free = s;
                    break;
                }
            }
        }
        return free;
    }

    bool Blocked(Car* car, float yaw, float turn, float within) const {
        return FreeDistance(car, yaw + turn) < within;
    }

    static bool Unpainted(const CoverageGrid& grid, float x, float z) {
        const float cell = grid.CellSize();
        const int i = engine::Mathf::RoundToInt(static_cast<float>(grid.GridHalfSize()) - x / cell);
        const int j = engine::Mathf::RoundToInt(static_cast<float>(grid.GridHalfSize()) - z / cell);
        return i >= 0 && j >= 0 && i < grid.Size() && j < grid.Size() && !grid.Cell(i, j);
    }

    float Choose(Car* car, float yaw) const {
        const engine::Vector3 at = car->transform->position();
        const MaskCamera* mask = MaskCamera::Instance();
        float bestScore = -1e9f;
        float best = yaw;
        for (float turn = -150; turn <= 150; turn += 15) {
            const float heading = yaw + turn;
            const float free = FreeDistance(car, heading);
            const engine::Vector3 dir = Heading(heading);
            const engine::Vector3 side(dir.z, 0, -dir.x);
            float score = free < 6 ? -100.0f : 0.0f;
            if (mask && mask->Grid().Size() > 0) {
                for (float s = 3; s <= std::min(free, kLookAhead); s += 3) {
                    const float weight = 1 / (1 + s / 15);
                    for (float lane : {-3.0f, 0.0f, 3.0f}) {
                        const engine::Vector3 p = at + dir * s + side * lane;
                        if (Unpainted(mask->Grid(), p.x, p.z)) {
                            score += weight;
                        }
                    }
                }
            } else {
                score += free / 6;
            }
            for (const engine::Ref<engine::Transform>& pickUp : pickUps) {
                const engine::Transform* t = pickUp.Get();
                if (!t || !t->gameObject->activeInHierarchy()) {
                    continue;
                }
                engine::Vector3 to = t->position() - at;
                to.y = 0;
                const float distance = to.magnitude();
                if (distance < 1 || distance > free + 1) {
                    continue;
                }
                if (engine::Vector3::Angle(dir, to) < 12) {
                    score += 10 / (1 + distance / 10);
                }
            }
            // Going on straight is a little better than turning, so the car does not weave.
            score -= std::fabs(turn) * 0.01f;
            if (score > bestScore) {
                bestScore = score;
                best = heading;
            }
        }
        return best;
    }

    engine::InputSystem& devices;
    std::vector<engine::Ref<engine::Transform>> pickUps;
    Steer held = Steer::None;
    int64_t frame = 0;
    int64_t holdUntil = 0;
    float chosenHeading = 0;
};

// A finger on the middle of a control that shows in full, as a player taps it; false while the
// control is hidden, fading or not laid out.
bool TapWhenShown(engine::InputSystem& devices, const engine::GameObject* root, const char* path) {
    const engine::Transform* t = root ? root->transform->Find(path) : nullptr;
    if (!t || !t->gameObject->activeInHierarchy()) {
        return false;
    }
    const engine::ui::CanvasGroup::Effect effect = engine::ui::CanvasGroup::EffectAt(t->gameObject);
    const auto* rect = t->gameObject->GetComponent<engine::ui::RectTransform>();
    if (effect.alpha < 0.99f || !effect.interactable || !rect) {
        return false;
    }
    const engine::Rect frame = rect->LaidOutFrame().World();
    if (!(frame.width > 0) || !(frame.height > 0)) {
        return false;
    }
    const engine::Vector2 at = frame.center();
    devices.Play(engine::InputScript().TouchDown(0, 0, at).TouchUp(1, 0, at));
    return true;
}

// After the round's end: taps OK on the meters screen once it shows (after its counts, as a player
// waits for it) and then the after screen's menu button, until the menu has replaced the round.
// The screens pay the round into the record and save it on the way.
std::string TapThroughAfterRound(engine::Engine& engine, engine::InputSystem& devices,
                                 const engine::Ref<GUIGame>& gui) {
    using Screen = GUIGame::GameScreens;
    int sinceTap = kTapPause;
    for (int i = 0; i < kAfterRoundFrames && engine.IsRunning(); ++i) {
        const UiLoader* loader = UiLoader::Instance();
        if (!gui && loader && loader->sceneLoaded == SceneType::Menu) {
            return {};
        }
        if (const GUIGame* screens = gui.Get();
            screens && !screens->isScreenInTransition && sinceTap >= kTapPause) {
            const char* control = screens->currentScreen == Screen::screenMeters  ? "Meters/Ok"
                                  : screens->currentScreen == Screen::screenAfter ? "After/Buttons/Menu"
                                                                                  : nullptr;
            if (control && TapWhenShown(devices, screens->gameObject, control)) {
                sinceTap = 0;
            }
        }
        engine.Step();
        ++sinceTap;
    }
    const GUIGame* screens = gui.Get();
    if (!screens) {
        return "the round's interface went away but the menu did not load";
    }
    return "the after-round screens did not lead back to the menu (stuck on screen " +
           std::to_string(static_cast<int>(screens->currentScreen)) + ")";
}

struct Percentiles {
    double p50 = 0, p95 = 0, p99 = 0, max = 0;
};

Percentiles Summarise(std::vector<double> micros) {
    Percentiles out;
    if (micros.empty()) {
        return out;
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        const size_t index = static_cast<size_t>(std::ceil(q * static_cast<double>(micros.size()))) - 1;
        return micros[std::min(index, micros.size() - 1)];
    };
    out.p50 = at(0.5);
    out.p95 = at(0.95);
    out.p99 = at(0.99);
    out.max = micros.back();
    return out;
}

nlohmann::ordered_json ToJson(const Percentiles& p) {
    nlohmann::ordered_json j;
    j["p50"] = std::round(p.p50 * 10) / 10;
    j["p95"] = std::round(p.p95 * 10) / 10;
    j["p99"] = std::round(p.p99 * 10) / 10;
    j["max"] = std::round(p.max * 10) / 10;
    return j;
}

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A folder of its own under the system's temporary folder, removed when the run ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device device;
        std::error_code ec;
        path = std::filesystem::temp_directory_path(ec) /
               ("quillory-benchmark-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(path, ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

} // namespace

int RunBenchmark(const CommandLine& options, const std::string& program) {
    std::string note;
    const std::string map = ChooseMap(options, note);
    if (!engine::SceneManager::Exists(map)) {
        std::fprintf(stderr, "%s: --benchmark: there is no scene \"%s\"\n", program.c_str(), map.c_str());
        return 2;
    }
    if (!note.empty()) {
        std::fprintf(stderr, "%s: --benchmark: %s\n", program.c_str(), note.c_str());
    }
    // Without --data-dir the player's own record is never touched.
    std::optional<ScratchFolder> scratch;
    if (options.dataDir) {
        engine::Paths::SetDataDir(*options.dataDir);
    } else {
        scratch.emplace();
        engine::Paths::SetDataDir(scratch->path);
    }
    std::error_code ec;
    std::filesystem::create_directories(engine::Paths::DataDir(), ec);
    engine::Result<DataFolderLock> folderLock = DataFolderLock::Take(engine::Paths::DataDir());
    if (!folderLock) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), folderLock.error().c_str());
        return 1;
    }
    const int32_t seed = options.seed.value_or(kDefaultSeed);
    engine::Random::InitState(seed);

    engine::EngineOptions engineOptions;
    engineOptions.mode = options.headless ? engine::EngineMode::Headless : engine::EngineMode::Windowed;
    engineOptions.windowFlags |= engine::RenderSystem::WindowFlags();
    // A benchmark runs on whether or not its window has the focus.
    engineOptions.pauseOnFocusLoss = false;
    engine::Engine engine(engineOptions);
    // Around the renderer's own hook: the time the frame spends drawing.
    Clock::time_point renderStart;
    double renderMicros = 0;
    engine.AddHook(engine::EnginePhase::Render, [&] { renderStart = Clock::now(); });
    engine::RenderSystem render(engine);
    engine.AddHook(engine::EnginePhase::Render, [&] {
        renderMicros = std::chrono::duration<double, std::micro>(Clock::now() - renderStart).count();
    });
    if (!render.ok()) {
        std::fprintf(stderr, "%s: cannot draw: %s\n", program.c_str(), render.error().c_str());
        return 1;
    }
    engine::AudioSystem audio(engine);
    engine::AnimationSystem animation(engine);
    engine::PhysicsSystem physics(engine);
    engine::NavigationSystem navigation(engine);
    // No HTTP system: a benchmark plays offline, so no outside service takes part in its figures.
    engine::InputSystem devices(engine);
    engine::ui::UISystem ui(engine);

    const auto shutDown = [&] {
        if (engine.IsRunning()) {
            engine.Quit();
            engine.Step();
        }
        render.Shutdown();
        if (auto flushed = engine::SettingsStore::Shared().Flush(); !flushed) {
            engine::Log::Error("{}", flushed.error());
        }
        engine::SettingsStore::CloseShared();
        animation.Shutdown();
        audio.Shutdown();
    };
    const auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "%s: --benchmark: %s\n", program.c_str(), why.c_str());
        shutDown();
        return 1;
    };

    // The game starts as it always does; the round is then loaded the way the play button loads one.
    if (auto loaded = engine::SceneManager::LoadScene(STARTUP_SCENE); !loaded) {
        return fail("the start-up scene could not be loaded: " + loaded.error());
    }
    const auto settled = [] {
        GameSettings* hub = GameSettings::Instance();
        UiLoader* loader = UiLoader::Instance();
        const bool inMenu = loader && loader->sceneLoaded == SceneType::Menu;
        const bool inRound = GameController::Instance() && GuiManager::Gui();
        return hub && (inMenu || inRound);
    };
    for (int i = 0; i < kSettleFrames && engine.IsRunning() && !settled(); ++i) {
        engine.Step();
    }
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return fail("the settings hub did not start");
    }
    engine::Random::InitState(seed);
    // A first run starts in the first round, which may be this very map: its round and HUD must be
    // gone before the new ones count.
    const engine::Ref<GameController> firstRound = GameController::Instance();
    const engine::Ref<GUIGame> firstHud = dynamic_cast<GUIGame*>(GuiManager::Gui());
    hub->LoadLevel(false, map, false);
    GameController* controller = nullptr;
    for (int i = 0; i < kSettleFrames && engine.IsRunning(); ++i) {
        engine.Step();
        controller = GameController::Instance();
        if (!firstRound && !firstHud && controller && GuiManager::Gui() &&
            controller->gameObject->scene().name() == map) {
            break;
        }
        controller = nullptr;
    }
    if (!controller) {
        return fail("the round of \"" + map + "\" did not start (no round controller and HUD)");
    }

    engine::Ref<GUIGame> gui = dynamic_cast<GUIGame*>(GuiManager::Gui());
    if (!gui) {
        return fail("the round of \"" + map + "\" has no \"GameGUI\" to end it through");
    }

    // Police rams and shells are counted by the components themselves; the round's share is the rise.
    const int64_t ramsBefore = PathfindingCarFollow::ramCount;
    const int64_t shellsBefore = TankProjectile::firedCount;
    ScriptedDriver driver(devices);
    driver.Tap();
    const int64_t cap = options.frames ? *options.frames : kDefaultFrameCap;
    std::vector<double> simulation, rendering;
    simulation.reserve(static_cast<size_t>(std::min<int64_t>(cap, 1 << 20)));
    rendering.reserve(simulation.capacity());
    double simulated = 0;
    int64_t frames = 0;
    const Clock::time_point wallStart = Clock::now();
    engine::Ref<GameController> round = controller;
    while (frames < cap && engine.IsRunning() && round && !round->IsOver()) {
        renderMicros = 0;
        const Clock::time_point t0 = Clock::now();
        engine.Step();
        const double micros = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        simulation.push_back(micros - renderMicros);
        rendering.push_back(renderMicros);
        simulated += engine::Time::unscaledDeltaTime;
        ++frames;
        if (round) {
            driver.Step(round->CarScript());
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    if (!round) {
        return fail("the round's scene went away before the round ended");
    }

    const MaskCamera* mask = MaskCamera::Instance();
    nlohmann::ordered_json out;
    out["scene"] = map;
    out["seed"] = seed;
    out["frames"] = frames;
    out["ended"] = round->IsOver() ? "round over" : "frame limit";
    out["simulatedSeconds"] = std::round(simulated * 1000) / 1000;
    out["wallSeconds"] = std::round(wall * 1000) / 1000;
    out["timesRealTime"] = wall > 0 ? std::round(simulated / wall * 10) / 10 : 0.0;
    out["simulationFrameMicros"] = ToJson(Summarise(simulation));
    if (!options.headless) {
        out["renderFrameMicros"] = ToJson(Summarise(rendering));
    }
    out["paintedPercent"] =
        mask ? std::round(static_cast<double>(mask->PercentCompleted()) * 1000) / 1000 : 0.0;
    out["coins"] = round->CoinsCollected();
    out["blueprints"] = round->BlueprintsCollected;
    out["fuelCans"] = round->FuelCollected;
    out["distance"] = static_cast<int32_t>(round->MetersTravelled);
    out["roamingCars"] = engine::Object::FindObjectsOfType<PathfindingRandomRoam>().size();
    out["pedestrians"] = engine::Object::FindObjectsOfType<SimplePedestrian>().size();
    out["peakMemoryMiB"] = std::round(PeakMemoryMiB() * 10) / 10;
    // The traffic as the round ends: police still in play, route cars on the road.
    out["policeCars"] = engine::Object::FindObjectsOfType<PathfindingCarFollow>().size();
    size_t routeCars = 0;
    for (const RouteController* spawner : engine::Object::FindObjectsOfType<RouteController>()) {
        routeCars +=
            static_cast<size_t>(std::count_if(spawner->spawnedCars.begin(), spawner->spawnedCars.end(),
                                              [](const auto& car) { return car.Get() != nullptr; }));
    }
    out["routeCars"] = routeCars;
    out["policeRams"] = PathfindingCarFollow::ramCount - ramsBefore;
    out["shellsFired"] = TankProjectile::firedCount - shellsBefore;

    // The figures are the round's; from here on a player's taps end it through the meters and after
    // screens, which book its coins, blueprints and goal rewards and save the record.
    // The screenshot shows the round's last frame, not the menu the taps lead to.
    engine::Image lastRoundFrame = options.screenshot ? render.ReadLastFrame() : engine::Image();
    if (!round->IsOver()) {
        round->SetGameOver(false);
    }
    driver.Release();
    if (const std::string stuck = TapThroughAfterRound(engine, devices, gui); !stuck.empty()) {
        return fail(stuck);
    }
    int status = 0;
    if (options.screenshot) {
        if (lastRoundFrame.Empty() || !lastRoundFrame.SavePng(*options.screenshot)) {
            std::fprintf(stderr, "%s: cannot write the screenshot %s\n", program.c_str(),
                         options.screenshot->c_str());
            status = 1;
        }
    }
    shutDown();
    std::printf("%s\n", out.dump().c_str());
    return status;
}

} // namespace quillory
