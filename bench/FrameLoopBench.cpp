// The frame loop must cost what the scene's work costs: thousands of components that do nothing in
// a phase should cost next to nothing, and a steady frame should not touch the heap. Each case
// reports frames per second ("fps") and heap allocations per frame ("allocs/frame").
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListenerComponent.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/core/Singleton.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

using engine::Component;
using engine::GameObject;

class Idle : public Component {};

class Spinner : public Component {
public:
    float angle = 0.0f;
    void Update() override { angle += engine::Time::deltaTime; }
};

class Follower : public Component {
public:
    float seen = 0.0f;
    void LateUpdate() override { seen += engine::Time::deltaTime; }
};

class Stepper : public Component {
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

class Manager : public quillory::Singleton<Manager> {};

// Looks a missing manager up, as game code does before touching an optional one.
class Asker : public Component {
public:
    void Update() override { benchmark::DoNotOptimize(Manager::Instance()); }
};

template <typename T> void Spawn(int count, int perObject = 1) {
    for (int i = 0; i < count; i += perObject) {
        GameObject* go = GameObject::Create("Thing");
        for (int k = 0; k < perObject && i + k < count; ++k) {
            go->AddComponent<T>();
        }
    }
}

// Steps the engine once per iteration and reports frames per second and allocations per frame.
void RunFrames(benchmark::State& state, engine::Engine& engine) {
    engine.Run(30);
    uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        engine.Step();
    }
    uint64_t spent = testing_support::HeapAllocations() - before;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] =
        static_cast<double>(spent) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// An empty world: what a frame costs before any game code runs.
void EmptyFrame(benchmark::State& state) {
    engine::Engine engine;
    RunFrames(state, engine);
}
BENCHMARK(EmptyFrame);

// range(0) components with no frame hooks, range(1) with an Update, three per object.
void IdleAndUpdating(benchmark::State& state) {
    engine::Engine engine;
    Spawn<Idle>(static_cast<int>(state.range(0)), 3);
    Spawn<Spinner>(static_cast<int>(state.range(1)), 3);
    RunFrames(state, engine);
}
BENCHMARK(IdleAndUpdating)->Args({3000, 0})->Args({3000, 300})->Args({3000, 3000});

// A mix of phases: Update, LateUpdate and FixedUpdate users among idle components.
void MixedPhases(benchmark::State& state) {
    engine::Engine engine;
    int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* go = GameObject::Create("Thing");
        go->AddComponent<Idle>();
        switch (i % 3) {
        case 0:
            go->AddComponent<Spinner>();
            break;
        case 1:
            go->AddComponent<Follower>();
            break;
        default:
            go->AddComponent<Stepper>();
            break;
        }
    }
    RunFrames(state, engine);
}
BENCHMARK(MixedPhases)->Arg(1000)->Arg(3000);

// What the benchmark's per-call timing of components adds to a frame of 3000 updating ones
// (argument 1: timing on); the sections' own timing is always on.
void TimedComponents(benchmark::State& state) {
    engine::Engine engine;
    Spawn<Spinner>(3000);
    engine::FrameProfile::SetComponentTiming(state.range(0) != 0);
    RunFrames(state, engine);
    engine::FrameProfile::SetComponentTiming(false);
}
BENCHMARK(TimedComponents)->Arg(0)->Arg(1);

// Two hundred components ask every frame for a manager that the scene does not hold.
void MissingSingleton(benchmark::State& state) {
    engine::Engine engine;
    Spawn<Idle>(3000, 3);
    Spawn<Asker>(200);
    RunFrames(state, engine);
}
BENCHMARK(MissingSingleton);

// A headless frame with the loopback audio device: range(0) sources, one in eight playing a loop.
// "audio share" is the Audio phase's part of the whole frame.
void HeadlessFrameWithAudio(benchmark::State& state) {
    engine::Engine engine;
    using Clock = std::chrono::steady_clock;
    Clock::time_point audioStart;
    Clock::duration inAudio{};
    // Hooks run in the order they were added: these two bracket the audio system's own hook.
    engine.AddHook(engine::EnginePhase::Audio, [&] { audioStart = Clock::now(); });
    engine::AudioSystem audio(engine);
    engine.AddHook(engine::EnginePhase::Audio, [&] { inAudio += Clock::now() - audioStart; });

    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.2f * std::sin(static_cast<float>(i) * 0.05f);
    }
    engine::AudioClip clip = engine::AudioClip::FromPcm("tone", 44100, 1, tone).clip;
    GameObject::Create("Ear")->AddComponent<engine::AudioListenerComponent>();
    int sources = static_cast<int>(state.range(0));
    for (int i = 0; i < sources; ++i) {
        GameObject* go = GameObject::Create("Speaker");
        go->transform->SetPosition({static_cast<float>(i), 0.0f, 0.0f});
        auto* source = go->AddComponent<engine::AudioSourceComponent>();
        source->loop = true;
        source->spatialBlend = 1.0f;
        source->clip = clip;
        if (i % 8 == 0) {
            source->Play();
        }
    }
    Spawn<Idle>(1000, 2);

    engine.Run(30);
    inAudio = {};
    Clock::time_point start = Clock::now();
    uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        engine.Step();
    }
    Clock::duration total = Clock::now() - start;
    uint64_t spent = testing_support::HeapAllocations() - before;
    auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = static_cast<double>(spent) / iterations;
    state.counters["audio us/frame"] = 1e6 * std::chrono::duration<double>(inAudio).count() / iterations;
    state.counters["audio%"] =
        100.0 * std::chrono::duration<double>(inAudio).count() / std::chrono::duration<double>(total).count();
}
BENCHMARK(HeadlessFrameWithAudio)->Arg(0)->Arg(64);

} // namespace
