#pragma once

#include "engine/core/Time.h"

namespace quillory {

// The unscaled clock, for timing that must go on while the game's time is slowed or stopped.
struct RealTime {
    // Unscaled seconds since start-up, at the start of this frame.
    static float time() { return engine::Time::unscaledTime; }
    // Unscaled seconds of this frame.
    static float deltaTime() { return engine::Time::unscaledDeltaTime; }
};

} // namespace quillory
