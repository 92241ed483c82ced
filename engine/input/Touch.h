#pragma once

#include "engine/core/Vector2.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen in the current frame. Positions are in pixels from the bottom-left
// corner of the window; deltaPosition is how far the finger moved since the previous frame.
// fingerId is the smallest number no other current touch uses, kept until the finger lifts.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
    Vector2 deltaPosition;
};

} // namespace engine
