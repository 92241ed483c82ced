/*
 * Holds a bus's volume in dB and turns it into a linear gain that includes its ancestors.
 */
#include "engine/audio/AudioMixerGroup.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioMixerGroup::AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent)
    : name(std::move(name)), parent(std::move(parent)) {}

void AudioMixerGroup::SetVolumeDb(float dB) {
    if (std::isnan(dB)) {
        return;
    }
    volumeDb = std::clamp(dB, kSilenceDb, kMaxDb);
}

float AudioMixerGroup::Gain() const {
    float gain = DbToGain(volumeDb);
    // A group at -6 dB under a parent at -6 dB gives about 0.501 * 0.501 = 0.251. The walk stops
    // at zero, which no parent can raise.
    for (const AudioMixerGroup* up = parent.get(); up && gain > 0.0f; up = up->parent.get()) {
        gain *= DbToGain(up->volumeDb);
    }
    return gain;
}

float AudioMixerGroup::DbToGain(float dB) {
    if (std::isnan(dB) || dB <= kSilenceDb) {
        return 0.0f;
    }
    return std::pow(10.0f, std::min(dB, kMaxDb) / 20.0f);
}

} // namespace engine
