// Menus and rounds keep many small animators and tweens alive at once (labels, badges, popups,
// pick-up icons): a frame of a thousand of each must stay a small part of a 60 fps budget.
#include "engine/animation/AnimatedProperties.h"
#include "engine/animation/AnimationAssets.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/animation/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

class Tint : public engine::Component {
public:
    engine::Color color = engine::Color::white;
};

// Initialising this constant makes the registration run during static initialisation, before any
// clip is parsed; the Pulse clip's "Tint" curve names the component and property given here.
[[maybe_unused]] const bool tintAnimated = engine::AnimatedProperties::RegisterColor<Tint>(
    "Tint", "color", [](const Tint& t) { return t.color; }, [](Tint& t, engine::Color c) { t.color = c; });

// A pulsing badge: a looping clip on the object and a child, and a trigger that switches to a pop.
void RegisterAssets() {
    // Each curve ends on the value it began with, so the loop wraps without a jump.
    auto pulse = engine::AnimationClip::Parse("Pulse", R"({"length": 1, "wrapMode": "Loop", "curves": [
        {"property": "scale.x", "keys": [[0, 1], [0.5, 1.2], [1, 1]]},
        {"property": "scale.y", "keys": [[0, 1], [0.5, 1.2], [1, 1]]},
        {"path": "Icon", "property": "position.y", "keys": [[0, 0], [0.5, 3], [1, 0]]},
        {"path": "Icon", "component": "Tint", "property": "color.a", "keys": [[0, 1], [0.5, 0.5], [1, 1]]}]})",
                                              "bench");
    auto pop = engine::AnimationClip::Parse("Pop", R"({"length": 0.3, "curves": [
        {"property": "scale.x", "keys": [[0, 1], [0.3, 1.5]]}]})",
                                            "bench");
    engine::AnimationAssets::Register(pulse.clip);
    engine::AnimationAssets::Register(pop.clip);
    // The lookup finds clips by name among the registered assets, so both clips are registered
    // first. The trigger leads from Pulse to Pop; the way back has no condition and relies on exit
    // time alone.
    auto controller = engine::AnimatorController::Parse(
        "Badge", R"({
        "parameters": [{"name": "Pop", "type": "Trigger"}],
        "states": [{"name": "Pulse", "clip": "Pulse", "transitions": [{"to": "Pop", "conditions": [{"parameter": "Pop"}]}]},
                   {"name": "Pop", "clip": "Pop", "transitions": [{"to": "Pulse", "hasExitTime": true}]}]})",
        "bench", [](std::string_view name) { return engine::AnimationAssets::FindClip(name); });
    engine::AnimationAssets::Register(controller.controller);
}

struct World {
    // Declared before the system, which is built on a reference to it: members are destroyed in
    // reverse, so the system goes first.
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::AnimationSystem> system;

    World(int animators, int tweens) {
        engine::Log::SetQuiet(true);
        engine = std::make_unique<engine::Engine>();
        system = std::make_unique<engine::AnimationSystem>(*engine);
        RegisterAssets();
        auto controller = engine::AnimationAssets::FindController("Badge");
        for (int i = 0; i < animators; ++i) {
            auto* badge = engine::GameObject::Create("Badge");
            // The name must match the "path" in the Pulse clip, and the Tint added below its
            // "component".
            auto* icon = engine::GameObject::Create("Icon");
            icon->transform->SetParent(badge->transform);
            icon->AddComponent<Tint>();
            auto* animator = badge->AddComponent<engine::Animator>();
            animator->SetController(controller);
            // Spread over the loop so states and events do not all line up.
            animator->Update(static_cast<float>(i % 60) / 60.0f);
        }
        // Each coin carries two tweens, a move and a scale. Their lengths of 0.5 s and 0.7 s make
        // their ends coincide only every 3.5 s.
        for (int i = 0; i < tweens; ++i) {
            auto* coin = engine::GameObject::Create("Coin");
            engine::Tweens::MoveLocal(coin->transform, {0, 5, 0}, 0.5f)
                .SetEase(engine::Ease::InOutQuad)
                .SetLoops(-1, engine::TweenLoop::PingPong);
            // The callback holds a plain pointer, so the coin has to stay alive as long as this
            // tween runs.
            engine::Tweens::Value(0.0f, 1.0f, 0.7f, [coin](float v) {
                coin->transform->SetLocalScale({v, v, v});
            }).SetLoops(-1);
        }
    }
};

void Frame(benchmark::State& state, int animators, int tweens) {
    // Built ahead of the timed loop, so creating the objects is not measured.
    World world(animators, tweens);
    int frame = 0;
    for (auto _ : state) {
        if (animators > 0 && ++frame % 30 == 0) {
            // Some badges pop now and then, as pick-ups and rewards do.
            for (auto* a : engine::Object::FindObjectsOfType<engine::Animator>()) {
                // The remainder moves on with each round of pops: frame 30 picks IDs with
                // remainder 2, frame 60 those with 4, frame 90 those with 6, and by frame 210 all
                // seven remainders have had a turn. The search and the triggers run inside the
                // timed loop and count towards the result.
                if (a->GetInstanceID() % 7 == frame % 7) {
                    a->SetTrigger("Pop");
                }
            }
        }
        world.engine->Step();
    }
    state.counters["animators"] = animators;
    // Doubled because each coin has two tweens: 500 coins report 1000.
    state.counters["tweens"] = tweens * 2;
}

void AnimatorsFrame(benchmark::State& state) {
    Frame(state, 1000, 0);
}
BENCHMARK(AnimatorsFrame)->Unit(benchmark::kMicrosecond);

void TweensFrame(benchmark::State& state) {
    Frame(state, 0, 500);
}
BENCHMARK(TweensFrame)->Unit(benchmark::kMicrosecond);

void AnimatorsAndTweensFrame(benchmark::State& state) {
    Frame(state, 1000, 500);
}
BENCHMARK(AnimatorsAndTweensFrame)->Unit(benchmark::kMicrosecond);

// The bare frame of the same objects with nothing animating, to read the others against.
void EmptyFrame(benchmark::State& state) {
    // Even with no animators or tweens, the world holds an animation system, so its idle cost is
    // part of this baseline. The loops below add 2500 objects, as many as AnimatorsAndTweensFrame
    // creates.
    World world(0, 0);
    for (int i = 0; i < 1000; ++i) {
        engine::GameObject::Create("Badge")->AddComponent<Tint>();
        engine::GameObject::Create("Icon");
    }
    for (int i = 0; i < 500; ++i) {
        engine::GameObject::Create("Coin");
    }
    for (auto _ : state) {
        world.engine->Step();
    }
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond);

void CurveEvaluate(benchmark::State& state) {
    engine::AnimationCurve curve;
    // Seventeen keys from 0 to 4 in steps of 0.25, their values cycling through 0, 1 and 2.
    for (int i = 0; i <= 16; ++i) {
        curve.AddKey(static_cast<float>(i) * 0.25f, static_cast<float>(i % 3));
    }
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        // The step does not divide the key spacing, so samples fall at varying places between
        // keys. The last one of a sweep, about 4.004, lies just past the final key before t
        // returns to 0.
        t = t > 4.0f ? 0.0f : t + 0.013f;
    }
}
BENCHMARK(CurveEvaluate);

} // namespace
