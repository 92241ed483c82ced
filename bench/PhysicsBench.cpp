// A round has a few hundred bodies (cars, props, pick-up volumes) in contact at once; one physics
// step, with the component sync and the contact dispatch around it, must stay a small part of a frame.
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kFramesPerRun = 120;

// Boxes in piles of ten, in a square of piles, slightly offset so they tumble into each other.
template <typename Place> void Piles(int boxes, Place&& place) {
    for (int i = 0; i < boxes; ++i) {
        int pile = i / 10;
        int level = i % 10;
        float x = static_cast<float>(pile % 6) * 1.6f + 0.07f * static_cast<float>(level);
        float z = static_cast<float>(pile / 6) * 1.6f + 0.03f * static_cast<float>(level);
        place(engine::Vector3(x, 0.5f + 1.01f * static_cast<float>(level), z));
    }
}

// The bare world: range(0) dynamic boxes falling into piles on a ground slab.
void WorldStep(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    long long contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::PhysicsWorld>();
        engine::PhysicsBodyDesc ground;
        ground.position = {0, -0.5f, 0};
        engine::PhysicsShapeDesc slab;
        slab.halfExtents = {50, 0.5f, 50};
        world->AddShape(world->CreateBody(ground), slab, nullptr);
        Piles(boxes, [&](engine::Vector3 p) {
            engine::PhysicsBodyDesc d;
            d.kind = engine::PhysicsBodyKind::Dynamic;
            d.position = p;
            world->AddShape(world->CreateBody(d), engine::PhysicsShapeDesc{}, nullptr);
        });
        state.ResumeTiming();
        for (int f = 0; f < kFramesPerRun; ++f) {
            world->Step(0.02f);
            contacts += static_cast<long long>(world->Events().size());
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFramesPerRun,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["contacts/step"] =
        static_cast<double>(contacts) / (static_cast<double>(state.iterations()) * kFramesPerRun);
}
BENCHMARK(WorldStep)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// Counts the contact hooks it hears, so that dispatch does real calls.
class Counter : public engine::Component {
public:
    int heard = 0;
    void OnCollisionEnter(engine::Collision&) override { ++heard; }
    void OnCollisionStay(engine::Collision&) override { ++heard; }
    void OnCollisionExit(engine::Collision&) override { ++heard; }
};

// A whole headless frame with one fixed step: components to the world, the step, poses back,
// contact hooks to every box.
void EngineFrame(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<engine::Engine>();
        engine::Time::fixedDeltaTime = 0.02f;
        engine->SetFrameTime(0.02f);
        auto physics = std::make_unique<engine::PhysicsSystem>(*engine);
        engine::GameObject* ground = engine::GameObject::Create("Ground");
        ground->transform->SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->size = {100, 1, 100};
        Piles(boxes, [&](engine::Vector3 p) {
            engine::GameObject* go = engine::GameObject::Create("Box");
            go->transform->SetPosition(p);
            go->AddComponent<engine::Rigidbody>();
            go->AddComponent<engine::BoxCollider>();
            go->AddComponent<Counter>();
        });
        state.ResumeTiming();
        for (int f = 0; f < kFramesPerRun; ++f) {
            engine->Step();
        }
        state.PauseTiming();
        physics.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFramesPerRun,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(EngineFrame)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// The shipped testbed scene (assets/scenes/PhysicsTestbed.json), frame by frame.
void TestbedFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<engine::Engine>();
        engine::Time::fixedDeltaTime = 0.02f;
        engine->SetFrameTime(0.02f);
        auto physics = std::make_unique<engine::PhysicsSystem>(*engine);
        if (!engine::SceneManager::LoadScene("PhysicsTestbed")) {
            state.SkipWithError("the testbed scene did not load");
            break;
        }
        state.ResumeTiming();
        for (int f = 0; f < kFramesPerRun; ++f) {
            engine->Step();
        }
        state.PauseTiming();
        physics.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFramesPerRun,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TestbedFrame)->Unit(benchmark::kMillisecond);

// A query first brings every component to the world, as pick-up placement does for each try.
void RaycastAmongBodies(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    engine::Engine engine;
    engine::PhysicsSystem physics(engine);
    engine::GameObject* ground = engine::GameObject::Create("Ground");
    ground->transform->SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->size = {100, 1, 100};
    Piles(boxes, [&](engine::Vector3 p) {
        engine::GameObject* go = engine::GameObject::Create("Box");
        go->transform->SetPosition(p);
        go->AddComponent<engine::Rigidbody>();
        go->AddComponent<engine::BoxCollider>();
    });
    engine.Step();
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 9.0f ? 0.0f : x + 0.37f;
        benchmark::DoNotOptimize(engine::Physics::Raycast({x, 50, 3}, engine::Vector3::down, 55.0f));
    }
}
BENCHMARK(RaycastAmongBodies)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
