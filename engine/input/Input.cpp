/*
 * Forwards each static input query to the InputState currently set, or to an untouched one when
 * none is set.
 */
#include "engine/input/Input.h"

#include "engine/input/InputState.h"

namespace engine {

namespace {

// Returns a reference to the pointer, so SetState can assign through it. It starts as null.
InputState*& Current() {
    static InputState* state = nullptr;
    return state;
}

// The fallback lets the queries run without a null check of their own.
const InputState& Read() {
    static const InputState untouched;
    return Current() ? *Current() : untouched;
}

} // namespace

InputState* Input::State() {
    return Current();
}
// Only the pointer is stored: the caller keeps ownership and must set null or another state before
// destroying this one.
void Input::SetState(InputState* state) {
    Current() = state;
}

bool Input::GetKey(KeyCode key) {
    return Read().GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
    return Read().GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    return Read().GetKeyUp(key);
}
bool Input::anyKey() {
    return Read().AnyKey();
}
bool Input::anyKeyDown() {
    return Read().AnyKeyDown();
}
bool Input::GetMouseButton(int button) {
    return Read().GetMouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
    return Read().GetMouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
    return Read().GetMouseButtonUp(button);
}
Vector2 Input::mousePosition() {
    return Read().MousePosition();
}
Vector2 Input::mouseScrollDelta() {
    return Read().MouseScrollDelta();
}
int Input::touchCount() {
    return Read().TouchCount();
}
Touch Input::GetTouch(int index) {
    return Read().GetTouch(index);
}

} // namespace engine
