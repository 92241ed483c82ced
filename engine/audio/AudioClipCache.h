#pragma once

#include "engine/audio/AudioClip.h"

#include <string_view>

namespace engine {

// The game's sounds by resource name, loaded (checked) once and shared: what scene data names a
// clip by. A loaded clip holds no samples until it plays.
// A sound that cannot be loaded is reported once and stays "no clip", so it plays nothing.
class AudioClipCache {
public:
    // The clip AudioAssets finds under that name; no clip for an empty name or a missing sound.
    static AudioClip Get(std::string_view name);
    // Forgets every clip (and every reported failure).
    static void Clear();
};

} // namespace engine
