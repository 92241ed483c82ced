#pragma once

#include "engine/audio/AudioVector3.h"

namespace engine {

// The one ear of the game. Its fields are read once per frame by AudioDevice::Update (and before each
// loopback render), so setting them is cheap.
class AudioListener {
public:
    // Scales every source except those with ignoreListenerVolume; 0..1.
    static inline float volume = 1.0f;
    // Halts every source except those with ignoreListenerPause; they resume where they were.
    static inline bool pause = false;

    static inline AudioVector3 position{};
    static inline AudioVector3 forward{0.0f, 0.0f, -1.0f};
    static inline AudioVector3 up{0.0f, 1.0f, 0.0f};
};

} // namespace engine
