// The input phase runs every frame before anything else: with four pads and ten fingers busy it
// must stay a small slice of a 16 ms frame.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputState.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerActions.h"
#include "engine/input/PlayerInput.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace engine;

constexpr int kFrames = 600;

// Every frame: both sticks and both triggers of four pads move, a face button toggles, and ten
// fingers slide across the screen.
InputScript BusyScript() {
    InputScript script;
    for (int pad = 0; pad < 4; ++pad) {
        script.PadConnect(0, pad);
    }
    for (int finger = 0; finger < 10; ++finger) {
        script.TouchDown(0, finger, {100.0f + 100.0f * finger, 300.0f});
    }
    for (int f = 1; f < kFrames; ++f) {
        float t = static_cast<float>(f) * 0.05f;
        for (int pad = 0; pad < 4; ++pad) {
            script.PadAxis(f, pad, GamepadAxis::LeftStickX, std::sin(t + pad));
            script.PadAxis(f, pad, GamepadAxis::LeftStickY, std::cos(t + pad));
            script.PadAxis(f, pad, GamepadAxis::RightStickX, std::sin(2 * t));
            script.PadAxis(f, pad, GamepadAxis::RightStickY, std::cos(2 * t));
            script.PadAxis(f, pad, GamepadAxis::LeftTrigger, 0.5f + 0.5f * std::sin(t));
            script.PadAxis(f, pad, GamepadAxis::RightTrigger, 0.5f + 0.5f * std::cos(t));
            if (f % 2 == 0) {
                script.PadButtonDown(f, pad, GamepadButton::South);
            } else {
                script.PadButtonUp(f, pad, GamepadButton::South);
            }
        }
        for (int finger = 0; finger < 10; ++finger) {
            script.TouchMove(f, finger,
                             {100.0f + 100.0f * finger + 20.0f * std::sin(t),
                              300.0f + static_cast<float>((10 * f) % 200)});
        }
    }
    return script;
}

// Whole frames of a headless engine whose only work is input: the script's events go through the
// event hooks, then four pad players (Steering) and one all-device player (Player) read them.
void InputPhaseFourPadsTenTouches(benchmark::State& state) {
    Engine engine;
    InputSystem input(engine);
    const InputScript script = BusyScript();
    for (int p = 0; p < 5; ++p) {
        auto* player = GameObject::Create("Player")->AddComponent<PlayerInput>();
        player->defaultActionMap = p < 4 ? "Steering" : "Player";
        player->enabled = false;
        player->enabled = true;
    }
    input.Play(script);
    engine.Step();
    std::vector<PlayerInput*> players = PlayerInput::all();
    for (int p = 0; p < 4; ++p) {
        players[p]->PairWithDevice(InputDevice::Pad(input.State().GetPad(p).deviceId));
    }
    players[4]->PairWithDevice(InputDevice::AllDevices());
    for (auto _ : state) {
        if (!input.IsPlaying()) {
            state.PauseTiming();
            input.Play(script);
            engine.Step();
            state.ResumeTiming();
        }
        engine.Step();
    }
    state.counters["touches"] = input.State().TouchCount();
    state.counters["pads"] = input.State().PadCount();
}
BENCHMARK(InputPhaseFourPadsTenTouches);

// The same engine with no input system: what a frame costs without any of the above.
void EmptyFrame(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        engine.Step();
    }
}
BENCHMARK(EmptyFrame);

// The action reading alone: four pad players over four busy pads.
void PlayerActionsFourPads(benchmark::State& state) {
    InputState devices;
    for (int pad = 0; pad < 4; ++pad) {
        devices.PadConnected(pad, "Pad");
    }
    auto asset = InputActionAsset::Default();
    std::vector<std::unique_ptr<PlayerActions>> players;
    for (int pad = 0; pad < 4; ++pad) {
        players.push_back(
            std::make_unique<PlayerActions>(asset, InputDevice::Pad(devices.GetPad(pad).deviceId)));
        players.back()->SwitchCurrentActionMap("Player");
    }
    int frame = 0;
    for (auto _ : state) {
        devices.BeginFrame(++frame);
        float t = static_cast<float>(frame) * 0.05f;
        for (int pad = 0; pad < 4; ++pad) {
            devices.PadAxis(pad, GamepadAxis::LeftStickX, std::sin(t));
            devices.PadAxis(pad, GamepadAxis::LeftStickY, std::cos(t));
            devices.PadButton(pad, GamepadButton::South, frame % 2 == 0);
        }
        for (auto& p : players) {
            p->Update(devices);
        }
    }
}
BENCHMARK(PlayerActionsFourPads);

} // namespace
