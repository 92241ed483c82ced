#pragma once

namespace quillory {

// How the players of a team match steer: one keyboard (or the touch screen) shared by all, or a
// pad each. Touch is declared for the saved values' sake and never chosen.
enum class ControllerMode { Keyboard = 0, Gamepad = 1, Touch = 2 };

} // namespace quillory
