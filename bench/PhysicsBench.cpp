// A round has a few hundred bodies (cars, props, pick-up volumes) in contact at once; one physics
// step, with the component sync and the contact dispatch around it, must stay a small part of a frame.
// The largest map adds thousands of static colliders that game code queries several times a frame:
// a query or a frame must cost what changed, not what exists.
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
#include <cmath>
#include <memory>
#include <vector>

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

// range(0) copies of one ground block in the same place, as a damaged or careless map may hold:
// made, stepped once and torn down. The broadphase tests each new box against every box it
// overlaps, so this grows with the square of the copies; the rest must not.
void OverlappingStatics(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto engine = std::make_unique<engine::Engine>();
        engine->SetFrameTime(0.02f);
        auto physics = std::make_unique<engine::PhysicsSystem>(*engine);
        for (int i = 0; i < copies; ++i) {
            engine::GameObject::Create("Ground")->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
        }
        engine->Step();
        physics.reset();
        engine.reset();
    }
    state.SetComplexityN(copies);
}
BENCHMARK(OverlappingStatics)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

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

// The largest map: 3,000 static blocks (buildings and props) on a 60 x 50 grid 4 apart, 300
// pick-up triggers between them, and 50 dynamic cars on a ground slab. Returns the blocks.
std::vector<engine::GameObject*> City(std::vector<engine::Rigidbody*>* cars = nullptr) {
    engine::GameObject* ground = engine::GameObject::Create("Ground");
    ground->transform->SetPosition({120, -0.5f, 100});
    ground->AddComponent<engine::BoxCollider>()->size = {260, 1, 220};
    std::vector<engine::GameObject*> blocks;
    engine::GameObject* city = engine::GameObject::Create("City");
    for (int i = 0; i < 3000; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Block");
        go->transform->SetParent(city->transform, false);
        go->transform->SetPosition(
            {static_cast<float>(i % 60) * 4.0f, 1.5f, static_cast<float>(i / 60) * 4.0f});
        go->AddComponent<engine::BoxCollider>()->size = {2, 3, 2};
        blocks.push_back(go);
    }
    for (int i = 0; i < 300; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Pickup");
        go->transform->SetPosition(
            {static_cast<float>(i % 30) * 8.0f + 2.0f, 1, static_cast<float>(i / 30) * 20.0f + 2.0f});
        go->layer = 9;
        auto* trigger = go->AddComponent<engine::BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {0.8f, 0.8f, 0.8f};
    }
    for (int i = 0; i < 50; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Car");
        go->transform->SetPosition(
            {static_cast<float>(i % 10) * 24.0f + 2.0f, 0.5f, static_cast<float>(i / 10) * 40.0f + 2.0f});
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->constraints = engine::RigidbodyConstraints::FreezeRotation;
        go->AddComponent<engine::BoxCollider>()->size = {1, 1, 1.6f};
        if (cars) {
            cars->push_back(rb);
        }
    }
    return blocks;
}

// One raycast in the city; before it, range(0) props are moved by game code (and back, in turn).
void QueryInCity(benchmark::State& state) {
    const int moved = static_cast<int>(state.range(0));
    engine::Engine engine;
    engine::Time::fixedDeltaTime = 0.02f;
    engine.SetFrameTime(0.02f);
    engine::PhysicsSystem physics(engine);
    std::vector<engine::GameObject*> blocks = City();
    engine.Step();
    float x = 0.0f;
    float lift = 0.0f;
    for (auto _ : state) {
        lift = lift == 0.0f ? 0.25f : 0.0f;
        for (int i = 0; i < moved; ++i) {
            engine::Transform* t = blocks[static_cast<size_t>(i) * 59]->transform;
            engine::Vector3 p = t->localPosition();
            t->SetLocalPosition({p.x, 1.5f + lift, p.z});
        }
        x = x > 200.0f ? 0.0f : x + 3.7f;
        benchmark::DoNotOptimize(engine::Physics::Raycast({x, 50, 61}, engine::Vector3::down, 55.0f));
    }
}
BENCHMARK(QueryInCity)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

// Drives a car the way the round's code does: steers it, looks ahead with rays and checks for
// pick-ups around it, every frame.
class Driver : public engine::Component {
public:
    engine::Rigidbody* body = nullptr;
    float heading = 0.0f;
    void Update() override {
        heading += 0.05f;
        body->velocity = {std::cos(heading) * 6.0f, body->velocity.y, std::sin(heading) * 6.0f};
        engine::Vector3 at = transform->position();
        engine::Vector3 ahead(std::cos(heading), 0, std::sin(heading));
        benchmark::DoNotOptimize(engine::Physics::Raycast(at + engine::Vector3(0, 0.2f, 0), ahead, 8.0f));
        benchmark::DoNotOptimize(
            engine::Physics::Raycast(at + engine::Vector3(0, 5, 0), engine::Vector3::down, 10.0f));
        benchmark::DoNotOptimize(engine::Physics::OverlapSphere(at, 2.0f, 1 << 9));
    }
};

// A whole headless frame of the city: one fixed step, and ten of the cars driven by game code
// (thirty queries a frame).
void CityFrame(benchmark::State& state) {
    engine::Engine engine;
    engine::Time::fixedDeltaTime = 0.02f;
    engine.SetFrameTime(0.02f);
    engine::PhysicsSystem physics(engine);
    std::vector<engine::Rigidbody*> cars;
    City(&cars);
    for (size_t i = 0; i < 10; ++i) {
        auto* driver = cars[i * 5]->gameObject->AddComponent<Driver>();
        driver->body = cars[i * 5];
        driver->heading = static_cast<float>(i);
    }
    for (int f = 0; f < 10; ++f) {
        engine.Step();
    }
    for (auto _ : state) {
        engine.Step();
    }
}
BENCHMARK(CityFrame)->Unit(benchmark::kMicrosecond);

} // namespace
