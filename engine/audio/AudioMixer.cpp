/*
 * Builds and looks up the group tree and maps parameter names to group volumes. A group's parent
 * must already be in the mixer when the group is added, and parents are fixed at construction, so
 * the tree cannot form a loop. SetFloat and GetFloat go through the exposed map to the group
 * itself, so several parameters may share one group.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioMixer::AudioMixer(std::string name)
    : name(std::move(name)), master(std::make_shared<AudioMixerGroup>("Master", nullptr)) {
    groups.push_back(master);
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string groupName,
                                                      std::shared_ptr<AudioMixerGroup> parent) {
    if (!parent) {
        parent = master;
    }
    // Master is in the list from construction, so its name counts as taken too.
    if (FindGroup(groupName) || !Owns(parent)) {
        return nullptr;
    }
    auto group = std::make_shared<AudioMixerGroup>(std::move(groupName), std::move(parent));
    groups.push_back(group);
    return group;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view groupName) const {
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g->Name() == groupName; });
    return it != groups.end() ? *it : nullptr;
}

bool AudioMixer::ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group) {
    if (!Owns(group) || exposed.contains(parameter)) {
        return false;
    }
    exposed.emplace(std::move(parameter), group);
    return true;
}

bool AudioMixer::SetFloat(std::string_view parameter, float value) {
    auto it = exposed.find(parameter);
    if (it == exposed.end() || std::isnan(value)) {
        return false;
    }
    // The group clamps the value: after setting 30, GetFloat gives 20.
    it->second->SetVolumeDb(value);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& value) const {
    auto it = exposed.find(parameter);
    if (it == exposed.end()) {
        return false;
    }
    value = it->second->VolumeDb();
    return true;
}

bool AudioMixer::Owns(const std::shared_ptr<AudioMixerGroup>& group) const {
    return group && std::find(groups.begin(), groups.end(), group) != groups.end();
}

} // namespace engine
