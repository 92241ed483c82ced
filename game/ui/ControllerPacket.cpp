/*
 * Looks up one field of a pad's state by enumeration value, so a caller can ask for a control
 * chosen at run time. Button and Analog change nothing in the packet, and the triggers appear in
 * both: as a held flag in Button and as an amount in Analog.
 */
#include "game/ui/ControllerPacket.h"

namespace quillory {

bool ControllerPacket::Button(ControllerButtons button) const {
    switch (button) {
    case ControllerButtons::LS_BUTTON:
        return leftStickButton;
    case ControllerButtons::RS_BUTTON:
        return rightStickButton;
    case ControllerButtons::BUTX:
        return butX;
    case ControllerButtons::BUTY:
        return butY;
    case ControllerButtons::BUTA:
        return butA;
    case ControllerButtons::BUTB:
        return butB;
    case ControllerButtons::DPAD_UP:
        return dPadUp;
    case ControllerButtons::DPAD_DOWN:
        return dPadDown;
    case ControllerButtons::DPAD_LEFT:
        return dPadLeft;
    case ControllerButtons::DPAD_RIGHT:
        return dPadRight;
    case ControllerButtons::LB:
        return leftBumper;
    case ControllerButtons::RB:
        return rightBumper;
    case ControllerButtons::PAUSE:
        return pause;
    case ControllerButtons::LT:
        // The triggers answer from their own stored flags, not from a threshold on the analog
        // amount: a packet with leftTrigger at 1 and leftTriggerButton false reads as not held.
        return leftTriggerButton;
    case ControllerButtons::RT:
        return rightTriggerButton;
    }
    return false;
}

float ControllerPacket::Analog(ControllerAnalogs analog) const {
    switch (analog) {
    case ControllerAnalogs::LSX:
        return leftStickX;
    case ControllerAnalogs::LSY:
        return leftStickY;
    case ControllerAnalogs::RSX:
        return rightStickX;
    case ControllerAnalogs::RSY:
        return rightStickY;
    case ControllerAnalogs::LT:
        return leftTrigger;
    case ControllerAnalogs::RT:
        return rightTrigger;
    }
    return 0.0f;
}

} // namespace quillory
