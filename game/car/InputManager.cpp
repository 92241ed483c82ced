/*
 * Turns touches, keys and gamepad controls into a steer of -1 or 1 written straight to the car, so
 * the reader that runs last in a frame wins. Touch steering keeps state between calls: a finger
 * latches one of two screen zones and holds it until it lifts, and touchOrder decides when both
 * zones are held. Keys and pads are read afresh at each call. The state is static, so it carries
 * over from one car to the next until Reset clears it.
 */
#include "game/car/InputManager.h"

#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/input/InputState.h"
#include "game/car/Car.h"
#include "game/settings/BuildPreferences.h"

#include <cmath>

namespace quillory {

namespace {

bool FingerOnScreen(int fingerId) {
    for (int i = 0; i < engine::Input::touchCount(); ++i) {
        if (engine::Input::GetTouch(i).fingerId == fingerId) {
            return true;
        }
    }
    return false;
}

// Lets go of every zone the finger holds and hands the steer to a zone still held.
void Release(int fingerId) {
    // Both zones are tested on their own, and touchOrder passes to the other zone if that is still
    // held, so lifting one of two fingers steers the other way at once.
    if (InputManager::rightTouchLatched && InputManager::rightTouchID == fingerId) {
        InputManager::rightTouchLatched = false;
        InputManager::rightTouchID = -1;
        InputManager::touchOrder = InputManager::leftTouchLatched ? 1 : -1;
    }
    if (InputManager::leftTouchLatched && InputManager::leftTouchID == fingerId) {
        InputManager::leftTouchLatched = false;
        InputManager::leftTouchID = -1;
        InputManager::touchOrder = InputManager::rightTouchLatched ? 0 : -1;
    }
}

// The latch flag is tested along with the identifier, so a stale identifier in an unlatched zone
// does not count.
bool HoldsAZone(int fingerId) {
    return (InputManager::rightTouchLatched && InputManager::rightTouchID == fingerId) ||
           (InputManager::leftTouchLatched && InputManager::leftTouchID == fingerId);
}

} // namespace

// Drops fingers that vanished, updates the zones from the current touches, then steers by the zone
// that has priority. It returns true whenever a touch is on the screen, even if no zone is held
// and the steer stays as it was.
bool InputManager::TouchController(Car* car) {
    if (!car) {
        return false;
    }
    // A finger that lifted while nobody read touches (between rounds, say) lets go of its zone.
    if (rightTouchLatched && !FingerOnScreen(rightTouchID)) {
        Release(rightTouchID);
    }
    if (leftTouchLatched && !FingerOnScreen(leftTouchID)) {
        Release(leftTouchID);
    }
    const int count = engine::Input::touchCount();
    // Comes after the releases above, so zones are freed even on a call that finds no touches.
    if (count == 0) {
        return false;
    }
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    for (int i = 0; i < count; ++i) {
        const engine::Touch touch = engine::Input::GetTouch(i);
        if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) {
            Release(touch.fingerId);
            continue;
        }
        const bool began = touch.phase == engine::TouchPhase::Began;
        // A touch that begins under the identifier of a finger whose lift went unseen is a new finger.
        if (began) {
            Release(touch.fingerId);
        }
        // A finger holds one zone at most, wherever it slides, until it lifts.
        if (HoldsAZone(touch.fingerId)) {
            continue;
        }
        // On a 1000 x 500 screen a touch needs y below 400, with x below 400 for the left zone or
        // above 600 for the right. The strip between belongs to neither.
        const bool low = touch.position.y < 0.8f * height;
        const bool inLeft = low && touch.position.x < 0.4f * width;
        const bool inRight = low && touch.position.x > 0.6f * width;
        if (inLeft && !rightTouchLatched) {
            rightTouchLatched = true;
            rightTouchID = touch.fingerId;
            // A finger that slides into a free zone latches it but does not take priority from one
            // that was pressed there.
            if (began) {
                touchOrder = 0;
            }
        } else if (inRight && !leftTouchLatched) {
            leftTouchLatched = true;
            leftTouchID = touch.fingerId;
            if (began) {
                touchOrder = 1;
            }
        }
    }
    // With both zones held, order 1 steers right; 0 and -1 steer left. With one zone held, that
    // zone steers whatever the order says.
    if (touchOrder == 1) {
        if (leftTouchLatched) {
            car->targetSteer = 1;
        } else if (rightTouchLatched) {
            car->targetSteer = -1;
        }
    } else if (rightTouchLatched) {
        car->targetSteer = -1;
    } else if (leftTouchLatched) {
        car->targetSteer = 1;
    }
    return true;
}

// Left is tested first, so it wins when both directions are held.
bool InputManager::KeyboardController(Car* car) {
    if (!car) {
        return false;
    }
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKey(KeyCode::LeftArrow) || Input::GetKey(KeyCode::A)) {
        car->targetSteer = -1;
        return true;
    }
    if (Input::GetKey(KeyCode::RightArrow) || Input::GetKey(KeyCode::D)) {
        car->targetSteer = 1;
        return true;
    }
    return false;
}

bool InputManager::PadInputEnabled() {
    BuildPreferences* profile = BuildPreferences::Instance();
    if (!profile) {
        return false;
    }
    // A television profile counts as enabled without looking for a connected pad.
    if (profile->googleTV) {
        return true;
    }
    const engine::InputState* state = engine::Input::State();
    return profile->gamePad && state && state->PadCount() > 0;
}

bool InputManager::AnyPadButtonDown() {
    const engine::InputState* state = engine::Input::State();
    if (!state) {
        return false;
    }
    for (int slot = 0; slot < engine::kMaxGamepads; ++slot) {
        for (int b = 0; b < static_cast<int>(engine::GamepadButton::Count); ++b) {
            if (state->GetPadButtonDown(slot, static_cast<engine::GamepadButton>(b))) {
                return true;
            }
        }
    }
    return false;
}

// Merges all pad slots into one reading, reduces it to on/off values and steers by them. When pad
// input is disabled it returns early and the controller fields keep their last values.
void InputManager::PadController(Car* car) {
    if (!car || !PadInputEnabled()) {
        return;
    }
    const engine::InputState* state = engine::Input::State();
    using engine::GamepadAxis;
    using engine::GamepadButton;
    // Over all pads: the strongest push of each control counts.
    float ls = 0, rs = 0, lt = 0, rt = 0;
    bool dpadLeft = false, dpadRight = false;
    // Compares magnitudes but keeps the sign: -0.9 on one pad beats 0.5 on another. On a tie the
    // lower slot stays.
    auto stronger = [](float current, float value) {
        return std::abs(value) > std::abs(current) ? value : current;
    };
    for (int slot = 0; slot < engine::kMaxGamepads; ++slot) {
        ls = stronger(ls, state->GetPadAxis(slot, GamepadAxis::LeftStickX));
        rs = stronger(rs, state->GetPadAxis(slot, GamepadAxis::RightStickX));
        lt = stronger(lt, state->GetPadAxis(slot, GamepadAxis::LeftTrigger));
        rt = stronger(rt, state->GetPadAxis(slot, GamepadAxis::RightTrigger));
        dpadLeft = dpadLeft || state->GetPadButton(slot, GamepadButton::DpadLeft);
        dpadRight = dpadRight || state->GetPadButton(slot, GamepadButton::DpadRight);
    }
    // A dead zone of 0.2 absorbs stick drift: 0.15 reads as 0, 0.6 as 1 and -0.6 as -1. Exactly
    // 0.2 still reads as 0.
    controllerLS = ls > 0.2f ? 1.0f : (ls < -0.2f ? -1.0f : 0.0f);
    controllerRS = rs > 0.2f ? 1.0f : (rs < -0.2f ? -1.0f : 0.0f);
    controllerLT = lt > 0.2f ? 1 : 0;
    controllerRT = rt > 0.2f ? 1 : 0;
    // Released is -1 here, not 0, which is why the tests below ask for at least 1.
    controllerLB = dpadLeft ? 1 : -1;
    controllerRB = dpadRight ? 1 : -1;
    // Right is tested first and wins over a simultaneous left. With neither, the steer set earlier
    // in the frame stands.
    if (controllerLS > 0 || controllerRS > 0 || controllerRT > 0 || controllerRB >= 1) {
        car->targetSteer = 1;
    } else if (controllerLS < 0 || controllerRS < 0 || controllerLT > 0 || controllerLB >= 1) {
        car->targetSteer = -1;
    }
}

void InputManager::Reset() {
    touchOrder = -1;
    leftTouchID = rightTouchID = -1;
    leftTouchLatched = rightTouchLatched = false;
    controllerLS = controllerRS = 0;
    controllerLT = controllerRT = 0;
    controllerLB = controllerRB = 0;
}

} // namespace quillory
