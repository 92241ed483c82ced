/*
 * Loads mixers from JSON assets and keeps them by name for as long as one engine generation lasts.
 * Find serves the cached entry or goes through Load and Parse, and stores the outcome either way.
 * FindGroup splits a path and builds on Find. Access to the cache goes through Mixers(), which
 * empties it when the engine has changed.
 */
#include "engine/audio/AudioMixers.h"

#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

struct Library {
    uint64_t generation = 0;
    // A null entry remembers a name that could not be loaded, so it is reported once.
    std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>> mixers;
};

// The library is a static that outlives an engine, so each access compares generations and drops
// mixers, including remembered failures, that belong to an earlier one.
Library& Mixers() {
    static Library library;
    if (library.generation != Engine::Generation()) {
        library.generation = Engine::Generation();
        library.mixers.clear();
    }
    return library;
}

Result<std::shared_ptr<AudioMixer>> Load(std::string_view name) {
    // The label serves both as the path below the assets directory and as the prefix of error
    // messages.
    std::string label = fmt::format("mixers/{}.json", name);
    Result<std::string> text = ReadFile(Paths::AssetsDir() / label, label);
    if (!text) {
        return Error(text.error());
    }
    return AudioMixers::Parse(std::string(name), text.value(), label);
}

} // namespace

// Groups are built before the exposed parameters, which refer to them by name. The first problem
// ends the parse with an error, so a caller gets a complete mixer or none.
Result<std::shared_ptr<AudioMixer>> AudioMixers::Parse(std::string name, std::string_view text,
                                                       std::string_view label) {
    Result<json> parsed = ParseJson(text, label);
    if (!parsed) {
        return Error(parsed.error());
    }
    const json& doc = parsed.value();
    if (!doc.is_object()) {
        return Error(fmt::format("{}: a mixer is an object", label));
    }
    auto mixer = std::make_shared<AudioMixer>(std::move(name));
    // The const operator[] of this JSON library requires the key to exist, hence the contains
    // check before each lookup here.
    if (doc.contains("groups")) {
        const json& groups = doc["groups"];
        if (!groups.is_array()) {
            return Error(fmt::format("{}: groups: expected an array", label));
        }
        for (size_t i = 0; i < groups.size(); ++i) {
            const json& g = groups[i];
            std::string at = fmt::format("{}: groups[{}]", label, i);
            if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) {
                return Error(at + ": a group needs a name");
            }
            std::string groupName = g["name"].get<std::string>();
            std::string parentName = "Master";
            if (g.contains("parent")) {
                if (!g["parent"].is_string()) {
                    return Error(at + ": parent: expected a group name");
                }
                parentName = g["parent"].get<std::string>();
            }
            // Only groups already added can be found, which enforces parents before children. With
            // "Music" under "Sounds", listing "Music" first fails here.
            auto parent = mixer->FindGroup(parentName);
            if (!parent) {
                return Error(fmt::format("{}: parent '{}' is not listed before it", at, parentName));
            }
            auto group = mixer->AddGroup(groupName, parent);
            // The parent was just found in this mixer, so a null result can only mean the name is
            // taken. A listed group called "Master" ends up here too.
            if (!group) {
                return Error(fmt::format("{}: group '{}' is listed twice", at, groupName));
            }
            if (g.contains("volume")) {
                if (!g["volume"].is_number()) {
                    return Error(at + ": volume: expected dB as a number");
                }
                // Clamped in double first: a float cannot hold every number JSON can.
                group->SetVolumeDb(static_cast<float>(
                    std::clamp(g["volume"].get<double>(), static_cast<double>(AudioMixerGroup::kSilenceDb),
                               static_cast<double>(AudioMixerGroup::kMaxDb))));
            }
        }
    }
    if (doc.contains("exposed")) {
        const json& exposed = doc["exposed"];
        if (!exposed.is_object()) {
            return Error(fmt::format("{}: exposed: expected parameter names with their groups", label));
        }
        for (const auto& item : exposed.items()) {
            const std::string& parameter = item.key();
            const json& groupName = item.value();
            // A value that is not a string is reported in the same way as an unknown group.
            auto group = groupName.is_string() ? mixer->FindGroup(groupName.get<std::string>()) : nullptr;
            if (!group) {
                return Error(fmt::format("{}: exposed: {}: no such group", label, parameter));
            }
            // The result needs no check: the group comes from this mixer, and the keys of a parsed
            // object are unique.
            mixer->ExposeVolume(parameter, group);
        }
    }
    return mixer;
}

std::shared_ptr<AudioMixer> AudioMixers::Find(std::string_view name) {
    Library& library = Mixers();
    if (auto it = library.mixers.find(name); it != library.mixers.end()) {
        return it->second;
    }
    Result<std::shared_ptr<AudioMixer>> loaded = Load(name);
    std::shared_ptr<AudioMixer> mixer;
    if (loaded) {
        mixer = loaded.value();
    } else {
        Log::Error("Audio: mixer '{}' is unavailable: {}", name, loaded.error());
    }
    // A failed load is stored as null, so later calls return from the lookup above without reading
    // the file or logging again.
    library.mixers.emplace(std::string(name), mixer);
    return mixer;
}

std::shared_ptr<AudioMixerGroup> AudioMixers::FindGroup(std::string_view path) {
    // Only the first slash splits: "Game/Music/Loud" asks mixer "Game" for a group named
    // "Music/Loud". Without a slash, substr takes the whole path as the mixer name.
    size_t slash = path.find('/');
    std::string_view mixerName = path.substr(0, slash);
    std::string_view groupName = slash == std::string_view::npos ? "Master" : path.substr(slash + 1);
    std::shared_ptr<AudioMixer> mixer = Find(mixerName);
    if (!mixer) {
        return nullptr;
    }
    std::shared_ptr<AudioMixerGroup> group = mixer->FindGroup(groupName);
    if (!group) {
        Log::Error("Audio: mixer '{}' has no group '{}'", mixerName, groupName);
    }
    return group;
}

void AudioMixers::Register(std::shared_ptr<AudioMixer> mixer) {
    if (mixer) {
        // The name is copied out before the pointer is moved into the map. An existing entry is
        // replaced, even a remembered failure, but holders of the earlier mixer keep using that
        // one.
        std::string name = mixer->Name();
        Mixers().mixers.insert_or_assign(std::move(name), std::move(mixer));
    }
}

void AudioMixers::Clear() {
    // Mixers still held elsewhere live on. The next Find of a name loads its asset afresh and may
    // log a failure again.
    Mixers().mixers.clear();
}

} // namespace engine
