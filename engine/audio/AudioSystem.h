#pragma once

#include "engine/audio/AudioDevice.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Engine;

struct AudioSystemOptions {
    // Unset: the loopback device when the engine is headless, the system device when it has a window
    // (which itself falls back to loopback when it cannot be opened).
    std::optional<AudioOutput> output;
    std::string deviceName; // the system device to ask for; empty for the default one
    int loopbackSampleRate = 44100;
};

// Sound for an engine, from its start to Shutdown (or destruction): opens the device, resets the
// listener, and in every frame's Audio phase brings the audio components' state to their voices
// (AudioSourceComponent, AudioListenerComponent) and updates the device. On the loopback device it
// also renders each frame's length of mix (the unscaled frame time), so that sounds advance with
// the game's clock in headless runs as they would on hardware. One at a time.
class AudioSystem {
public:
    explicit AudioSystem(Engine& engine, AudioSystemOptions options = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Stops the frame work and closes the device; the destructor does it too.
    void Shutdown();
    bool IsRunning() const;

    // What the loopback device rendered in the last frame, interleaved by channel; empty on hardware.
    const std::vector<float>& LastMix() const;
    // The mean absolute sample of LastMix: 0 for silence.
    float LastMixLevel() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace engine
