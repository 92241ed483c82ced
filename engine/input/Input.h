#pragma once

#include "engine/core/Vector2.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

class InputState;

// The frame's keyboard, mouse and touch input for game code, as the running input system sees it
// (InputSystem). Without one everything reads as untouched. Positions are screen pixels from the
// bottom-left corner of the window.
class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();

    // 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();
    static Vector2 mouseScrollDelta();

    static int touchCount();
    static Touch GetTouch(int index);

    // The state the statics read; the input system sets it while it runs.
    static InputState* State();
    static void SetState(InputState* state);
};

} // namespace engine
