#pragma once

#include "engine/audio/AudioMixer.h"
#include "engine/core/Result.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The project's mixers, found by name from scene data. A mixer is an asset, assets/mixers/NAME.json:
//
//   { "groups": [ { "name": "Sounds", "parent": "Master", "volume": 0 } ],
//     "exposed": { "Volume": "Sounds" } }
//
// "groups" lists the groups under Master (a parent must come before its children; "parent" defaults
// to Master, "volume" in dB to 0); "exposed" names the parameters that carry a group's volume.
// A mixer is loaded on first use and shared for the rest of the run, so the volumes set on it
// hold across scene loads; each new engine starts with fresh mixers.
class AudioMixers {
public:
    // The mixer of that name: one registered in code, else its asset. Null when there is none or its
    // file is unusable; that is logged once per name.
    static std::shared_ptr<AudioMixer> Find(std::string_view name);
    // "Mixer/Group", or "Mixer" alone for its Master. Null (logged) when either is missing.
    static std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view path);
    // Makes a mixer built in code findable under its name, in place of any asset of that name.
    static void Register(std::shared_ptr<AudioMixer> mixer);
    // Forgets every mixer.
    static void Clear();

    // Builds a mixer from the asset's JSON text; the error names label and what is wrong.
    static Result<std::shared_ptr<AudioMixer>> Parse(std::string name, std::string_view json,
                                                     std::string_view label);
};

} // namespace engine
