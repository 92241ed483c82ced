#pragma once

namespace quillory {

class Car;

// Turns touches, keys and pad input into the player car's target steer (-1 left, +1 right). The
// round controller calls the readers every frame of a started round in the order touch, keyboard,
// pad; a reader that sees no input leaves the steer alone. Its state outlives rounds.
class InputManager {
public:
    // Which zone was pressed last: 0 the left one, 1 the right one, -1 none.
    static inline int touchOrder = -1;
    // The names are crossed with the screen sides: the right* pair holds the zone on the left of
    // the screen (steering left), the left* pair the zone on the right.
    static inline int leftTouchID = -1;
    static inline int rightTouchID = -1;
    static inline bool leftTouchLatched = false;
    static inline bool rightTouchLatched = false;
    static inline float controllerLS = 0;
    static inline float controllerRS = 0;
    static inline int controllerLT = 0;
    static inline int controllerRT = 0;
    static inline int controllerLB = 0;
    static inline int controllerRB = 0;

    // False, changing nothing, without a car or without a touch on the screen.
    static bool TouchController(Car* car);
    // True when it set the steer.
    static bool KeyboardController(Car* car);
    static void PadController(Car* car);

    // Pads steer and start a round in gamepad mode: the profile's gamepad switch with a pad
    // plugged in, or a television profile.
    static bool PadInputEnabled();
    // Any pad button went down this frame.
    static bool AnyPadButtonDown();

    // Forgets every held zone and pad reading.
    static void Reset();
};

} // namespace quillory
