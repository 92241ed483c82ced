/*
 * Keeps one clip per sound path: Get builds the path through AudioAssets, hands back the stored
 * clip if there is one, and otherwise loads and stores it.
 */
#include "engine/audio/AudioClipCache.h"

#include "engine/audio/AudioAssets.h"
#include "engine/core/Log.h"

#include <string>
#include <unordered_map>

namespace engine {

namespace {

// Keyed by path, so a changed sounds folder finds its own files.
std::unordered_map<std::string, AudioClip>& Clips() {
    static std::unordered_map<std::string, AudioClip> clips;
    return clips;
}

} // namespace

AudioClip AudioClipCache::Get(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    std::string key = AudioAssets::SoundPath(name).string();
    auto& clips = Clips();
    if (auto it = clips.find(key); it != clips.end()) {
        return it->second;
    }
    AudioClipResult loaded = AudioAssets::LoadSound(name);
    if (!loaded) {
        Log::Error("Audio: sound '{}' is unavailable and will stay silent: {}", name, loaded.error);
    }
    // After a failure loaded.clip is empty but stored all the same, which keeps the next call from
    // loading and logging again.
    return clips.emplace(std::move(key), loaded.clip).first->second;
}

void AudioClipCache::Clear() {
    Clips().clear();
}

} // namespace engine
