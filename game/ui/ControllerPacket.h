#pragma once

#include <cstdint>

namespace quillory {

// The pad buttons the game asks about, by number.
enum class ControllerButtons : int32_t {
    LS_BUTTON = 0,
    RS_BUTTON = 1,
    BUTX = 2,
    BUTY = 3,
    BUTA = 4,
    BUTB = 5,
    DPAD_UP = 6,
    DPAD_DOWN = 7,
    DPAD_LEFT = 8,
    DPAD_RIGHT = 9,
    LB = 10,
    RB = 11,
    PAUSE = 12,
    LT = 13,
    RT = 14,
};

// The pad's sticks and triggers, by number.
enum class ControllerAnalogs : int32_t {
    LSX = 0,
    LSY = 1,
    RSX = 2,
    RSY = 3,
    LT = 4,
    RT = 5,
};

// One pad's state: sticks -1..1, triggers 0..1, buttons held. A new packet is all zero and false.
struct ControllerPacket {
    float leftStickX = 0.0f;
    float leftStickY = 0.0f;
    float rightStickX = 0.0f;
    float rightStickY = 0.0f;
    bool leftStickButton = false;
    bool rightStickButton = false;
    bool butX = false;
    bool butY = false;
    bool butA = false;
    bool butB = false;
    bool dPadUp = false;
    bool dPadDown = false;
    bool dPadLeft = false;
    bool dPadRight = false;
    bool leftBumper = false;
    float leftTrigger = 0.0f;
    bool leftTriggerButton = false;
    bool rightBumper = false;
    float rightTrigger = 0.0f;
    bool rightTriggerButton = false;
    bool pause = false;

    void CopyFrom(const ControllerPacket& source) { *this = source; }
    ControllerPacket Copy() const { return *this; }

    // The flag a button reads, or the value an analog reads; a number outside the enumeration
    // reads as false or 0.
    bool Button(ControllerButtons button) const;
    float Analog(ControllerAnalogs analog) const;

    bool operator==(const ControllerPacket&) const = default;
};

} // namespace quillory
