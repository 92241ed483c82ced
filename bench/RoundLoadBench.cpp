// A round-sized load on the physics and render layers together: a city of a few thousand static
// blocks (each a box collider and a mesh renderer), a ring of pick-up triggers, and a few dozen cars
// driving about among them, stepped as whole engine frames. Headless measures the simulation alone;
// the windowed case adds an offscreen frame of the same city. Run from the release build:
//   build/release/bench/bench_round_load
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Drives its car in a slow circle and asks the world what is ahead, as the game's cars do.
class CircleDriver : public engine::Component {
public:
    // Heading angle in radians. MakeRound seeds it with the car's index, so the cars do not all
    // set off the same way.
    float phase = 0.0f;
    engine::Rigidbody* body = nullptr;
    int hits = 0;

    void FixedUpdate() override {
        // At the 0.016 s step set in MakeRound the angle grows by 0.008 rad, so a full turn takes
        // about 785 steps, or 12.6 s. At speed 8 that is a circle of radius 16 if nothing is in
        // the way.
        phase += engine::Time::fixedDeltaTime * 0.5f;
        // Only the horizontal velocity is driven, with a constant length of 8. The vertical part
        // is passed through, so whatever the physics did to it in the last step is kept.
        body->velocity = engine::Vector3(std::cos(phase) * 8.0f, body->velocity.y, std::sin(phase) * 8.0f);
    }
    void Update() override {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(transform->position(), transform->forward(), hit, 10.0f)) {
            ++hits;
        }
    }
};

// Members are destroyed in reverse order: physics, then render, then the engine both were built
// on. Keep the engine declared first.
struct Round {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::RenderSystem> render;
    std::unique_ptr<engine::PhysicsSystem> physics;
};

// Builds the whole city and hands over ownership. Returns null only when a windowed round gets no
// graphics device, so the caller has to check before stepping. A headless round carries on without
// a device.
std::unique_ptr<Round> MakeRound(int blocks, int cars, bool windowed) {
    auto round = std::make_unique<Round>();
    engine::EngineOptions options;
    if (windowed) {
        // Must be set before the engine is made, because SDL reads the variable when its video
        // starts. The last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        options.mode = engine::EngineMode::Windowed;
        options.windowFlags = engine::RenderSystem::WindowFlags();
        // An offscreen window may never hold the focus, and a paused engine would leave nothing to
        // measure.
        options.pauseOnFocusLoss = false;
    }
    round->engine = std::make_unique<engine::Engine>(options);
    round->render =
        std::make_unique<engine::RenderSystem>(*round->engine, engine::RenderSystemOptions{false});
    if (windowed && !round->render->HasDevice()) {
        return nullptr;
    }
    round->physics = std::make_unique<engine::PhysicsSystem>(*round->engine);
    // This is a static, not a member of the engine, so it is set for each round rather than left
    // to whatever ran before.
    engine::Time::fixedDeltaTime = 0.016f;

    auto* cam = engine::GameObject::Create("Camera");
    cam->transform->SetPosition({-80.0f, 80.0f, 80.0f});
    // Looks from (-80, 80, 80) down the diagonal of a cube towards the origin: 35.26 degrees is
    // the tilt of that diagonal, 135 its turn. The origin is about 139 units away, well inside the
    // far plane of 400.
    cam->transform->SetEulerAngles({35.26f, 135.0f, 0.0f});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 40.0f;
    camera->farClipPlane = 400.0f;
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform->SetEulerAngles({55.0f, 160.0f, 0.0f});
    sun->AddComponent<engine::Light>()->shadows = engine::LightShadows::Soft;

    auto box = engine::Mesh::Builtin("Box");
    // A copy, so that the colour set below does not change the default material itself. Every
    // block and car then shares this one material and the one box mesh.
    auto grey = std::make_shared<engine::Material>(*engine::Material::Default());
    grey->SetColor(engine::Color(0.62f, 0.63f, 0.66f));

    auto* ground = engine::GameObject::Create("Ground");
    // One unit thick and centred at -0.5, so its top lies at y = 0, where the blocks stand. It has
    // a collider but no mesh, so it adds nothing to the drawing.
    ground->transform->SetPosition({0.0f, -0.5f, 0.0f});
    ground->transform->SetLocalScale({400.0f, 1.0f, 400.0f});
    ground->AddComponent<engine::BoxCollider>();

    // Blocks on a street grid: every fourth row and column is a street.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(blocks) * 16.0 / 9.0)));
    int placed = 0;
    // The loop ends on the number placed, not on i, because street cells are skipped. Three of
    // four rows and columns are built, 9/16 of the cells, hence the 16/9 in side. For 1000 blocks
    // side is 43, each built row holds 33 blocks, and the last block falls in row 40.
    for (int i = 0; placed < blocks; ++i) {
        int gx = i % side;
        int gz = i / side;
        if (gx % 4 == 3 || gz % 4 == 3) {
            continue;
        }
        auto* go = engine::GameObject::Create("Block");
        // Heights run from 1 to 7 in half units, scattered but the same on every run, so results
        // can be compared. For i = 1 the remainder is 2, giving a height of 2 and a centre at y =
        // 1.
        float h = 1.0f + static_cast<float>((i * 7919) % 13) * 0.5f;
        go->transform->SetPosition({(static_cast<float>(gx) - side * 0.5f) * 3.0f, h * 0.5f,
                                    (static_cast<float>(gz) - side * 0.5f) * 3.0f});
        // Cells are 3 units apart, so neighbouring blocks leave a gap of 0.4, while a skipped row
        // or column opens one of 3.4.
        go->transform->SetLocalScale({2.6f, h, 2.6f});
        go->AddComponent<engine::BoxCollider>();
        go->AddComponent<engine::MeshFilter>()->sharedMesh = box;
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(grey);
        ++placed;
    }
    // Pick-up volumes along the streets.
    for (int i = 0; i < 300; ++i) {
        auto* go = engine::GameObject::Create("Coin");
        // Ten rows of thirty: x runs from -90 to 84 in steps of 6, z from -51 to 57 in steps of
        // 12.
        go->transform->SetPosition({static_cast<float>(i % 30) * 6.0f - 90.0f, 0.5f,
                                    static_cast<float>(i / 30) * 12.0f - 60.0f + 9.0f});
        go->AddComponent<engine::SphereCollider>()->isTrigger = true;
    }
    for (int i = 0; i < cars; ++i) {
        auto* go = engine::GameObject::Create("Car");
        // Eight cars to a row, 12 units apart both ways. With 50 cars there are seven rows, the
        // last holding two.
        go->transform->SetPosition({static_cast<float>(i % 8) * 12.0f - 48.0f, 0.6f,
                                    static_cast<float>(i / 8) * 12.0f - 48.0f + 9.0f});
        go->transform->SetLocalScale({1.2f, 0.8f, 2.0f});
        go->AddComponent<engine::BoxCollider>();
        auto* body = go->AddComponent<engine::Rigidbody>();
        body->constraints = engine::RigidbodyConstraints::FreezeRotation;
        auto* driver = go->AddComponent<CircleDriver>();
        // The driver uses this pointer unchecked in FixedUpdate, so it has to be set before the
        // engine's first step.
        driver->body = body;
        driver->phase = static_cast<float>(i);
        go->AddComponent<engine::MeshFilter>()->sharedMesh = box;
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(grey);
    }
    return round;
}

void BM_RoundFrame(benchmark::State& state) {
    const bool windowed = state.range(2) != 0;
    auto round = MakeRound(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), windowed);
    if (!round) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    // Ten untimed frames keep the one-off work of the first frames out of the measurement.
    for (int i = 0; i < 10; ++i) {
        round->engine->Step();
    }
    for (auto _ : state) {
        round->engine->Step();
        // Fetching the picture is part of the timed frame, so the windowed figure covers drawing
        // and read-back as well as the simulation.
        if (windowed) {
            benchmark::DoNotOptimize(round->render->ReadLastFrame());
        }
    }
    // A rate counter is divided by the measured time, which turns the iteration count into frames
    // per second.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Args: static blocks, driving cars, windowed (offscreen drawing) or headless.
BENCHMARK(BM_RoundFrame)
    ->ArgNames({"blocks", "cars", "windowed"})
    ->Args({1000, 20, 0})
    ->Args({3000, 50, 0})
    ->Args({3000, 50, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
