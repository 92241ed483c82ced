#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioListenerComponent.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <cmath>

namespace engine {

struct AudioSystem::State {
    Engine* engine = nullptr;
    uint64_t generation = 0;
    int hookId = 0;
    bool running = false;
    // Fractions of a sample frame carried into the next render, so the mix keeps pace exactly.
    double pendingFrames = 0.0;
    std::vector<float> lastMix;

    void Frame() {
        if (!running) {
            return;
        }
        AudioListenerComponent::SyncAll();
        AudioSourceComponent::SyncAll();
        if (!AudioDevice::IsLoopback()) {
            lastMix.clear();
            AudioDevice::Update();
            return;
        }
        pendingFrames += static_cast<double>(Time::unscaledDeltaTime) * AudioDevice::SampleRate();
        double whole = std::floor(pendingFrames);
        pendingFrames -= whole;
        AudioDevice::RenderLoopback(static_cast<int>(whole), lastMix);
    }
};

AudioSystem::AudioSystem(Engine& engine, AudioSystemOptions options) : state(std::make_shared<State>()) {
    AudioDeviceSettings settings;
    settings.output = options.output.value_or(
        engine.Options().mode == EngineMode::Headless ? AudioOutput::Loopback : AudioOutput::System);
    settings.deviceName = options.deviceName;
    settings.sampleRate = options.loopbackSampleRate;
    // A new run hears with a neutral ear, whatever an earlier one left behind.
    AudioListener::volume = 1.0f;
    AudioListener::pause = false;
    AudioDevice::Open(settings);

    state->engine = &engine;
    state->generation = Engine::Generation();
    state->running = true;
    // The hook holds the state, not this object, so it stays harmless if it outlives the system.
    state->hookId = engine.AddHook(EnginePhase::Audio, [s = state] { s->Frame(); });
}

AudioSystem::~AudioSystem() {
    Shutdown();
}

void AudioSystem::Shutdown() {
    if (!state->running) {
        return;
    }
    state->running = false;
    // Only an engine that is still alive has a hook to remove.
    if (Engine::Current() == state->engine && Engine::Generation() == state->generation) {
        state->engine->RemoveHook(state->hookId);
    }
    state->lastMix.clear();
    AudioDevice::Close();
}

bool AudioSystem::IsRunning() const {
    return state->running;
}

const std::vector<float>& AudioSystem::LastMix() const {
    return state->lastMix;
}

float AudioSystem::LastMixLevel() const {
    const std::vector<float>& mix = state->lastMix;
    double sum = 0.0;
    for (float s : mix) {
        sum += std::abs(s);
    }
    return mix.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(mix.size()));
}

} // namespace engine
