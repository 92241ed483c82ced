#pragma once

#include "engine/audio/AudioClip.h"

#include <filesystem>
#include <string_view>

namespace engine {

// Where the game's sounds are. They are synthesised at build time (tools/soundgen), so they live in
// the build tree rather than with the authored assets.
class AudioAssets {
public:
    // Set by SetSoundsDir, else $QUILLORY_SOUNDS_DIR, else the folder the build generates them into.
    static std::filesystem::path SoundsDir();
    static void SetSoundsDir(const std::filesystem::path& dir);
    // Forgets SetSoundsDir.
    static void ResetSoundsDir();

    // SoundsDir()/name.wav
    static std::filesystem::path SoundPath(std::string_view name);
    static AudioClipResult LoadSound(std::string_view name);
};

} // namespace engine
