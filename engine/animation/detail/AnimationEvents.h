#pragma once

// Calling a clip's events on the animated object. Internal to engine/animation.

#include "engine/animation/AnimationClip.h"
#include "engine/core/Component.h"

#include <vector>

namespace engine {

// Sends each event's method by name to the components of the player's object, in order. Stops when
// the player is destroyed or its object is no longer active; a method nobody has, or an object
// argument's path that leads nowhere (the method then gets none), is logged.
void SendAnimationEvents(Component& player, const std::vector<const AnimationEvent*>& events);

} // namespace engine
