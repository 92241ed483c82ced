#pragma once

#include "engine/audio/AudioMixerGroup.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A tree of groups under "Master". A group's volume is reached through a named exposed parameter in
// dB, so settings code can say SetFloat("MusicVolume", -12) without holding the group.
class AudioMixer {
public:
    explicit AudioMixer(std::string name = "Mixer");

    const std::string& Name() const { return name; }
    const std::shared_ptr<AudioMixerGroup>& Master() const { return master; }

    // A new group under parent (Master when null). Null when the name is taken or the parent is not ours.
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string groupName,
                                              std::shared_ptr<AudioMixerGroup> parent = nullptr);
    // Null when there is none.
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view groupName) const;

    // Exposes the group's volume as a parameter. False when the name is taken or the group is not ours.
    bool ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group);

    // The exposed parameter's value in dB; false when no such parameter is exposed (or the value is NaN).
    bool SetFloat(std::string_view parameter, float value);
    bool GetFloat(std::string_view parameter, float& value) const;

private:
    bool Owns(const std::shared_ptr<AudioMixerGroup>& group) const;

    std::string name;
    std::shared_ptr<AudioMixerGroup> master;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups; // Master first
    std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>> exposed;
};

} // namespace engine
