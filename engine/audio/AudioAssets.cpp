/*
 * Turns a sound name into a .wav path and loads it, working out the folder afresh on each call, so
 * a changed override or environment variable counts from the next lookup on.
 */
#include "engine/audio/AudioAssets.h"

#include "engine/core/Paths.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace engine {

namespace {

std::optional<std::filesystem::path>& SoundsOverride() {
    static std::optional<std::filesystem::path> dir;
    return dir;
}

} // namespace

std::filesystem::path AudioAssets::SoundsDir() {
    if (SoundsOverride()) {
        return *SoundsOverride();
    }
    // A variable that is set but empty counts as unset and falls through to the generated folder.
    if (const char* dir = std::getenv("QUILLORY_SOUNDS_DIR"); dir && *dir) {
        return dir;
    }
    return Paths::GeneratedDir() / "sounds";
}

void AudioAssets::SetSoundsDir(const std::filesystem::path& dir) {
    SoundsOverride() = dir;
}

void AudioAssets::ResetSoundsDir() {
    SoundsOverride().reset();
}

std::filesystem::path AudioAssets::SoundPath(std::string_view name) {
    return SoundsDir() / (std::string(name) + ".wav");
}

AudioClipResult AudioAssets::LoadSound(std::string_view name) {
    return AudioClip::Load(SoundPath(name));
}

} // namespace engine
