#pragma once

#include <memory>
#include <string>

namespace engine {

// One bus of an AudioMixer. Sources routed to it are scaled by its gain and by its parents' gains.
class AudioMixerGroup {
public:
    static constexpr float kSilenceDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent);

    const std::string& Name() const { return name; }
    const std::shared_ptr<AudioMixerGroup>& Parent() const { return parent; }

    float VolumeDb() const { return volumeDb; }
    // Clamped to -80..+20 dB; NaN is ignored.
    void SetVolumeDb(float dB);

    // This group's linear gain times its parents'.
    float Gain() const;

    // 10^(dB/20), with -80 dB and below as true silence.
    static float DbToGain(float dB);

private:
    std::string name;
    std::shared_ptr<AudioMixerGroup> parent;
    float volumeDb = 0.0f;
};

} // namespace engine
