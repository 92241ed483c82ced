/*
 * Calls the methods named by a list of fired events on the player's object, in list order.
 * Handlers can do anything, including destroying the player, so it is held through a Ref and
 * looked up again before each call.
 */
#include "engine/animation/detail/AnimationEvents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

void SendAnimationEvents(Component& player, const std::vector<const AnimationEvent*>& events) {
    Ref<Component> self(&player);
    for (const AnimationEvent* e : events) {
        Component* alive = self.Get();
        // If a handler destroyed or deactivated the object, the remaining events are dropped.
        if (!alive || !alive->gameObject || !alive->gameObject->activeInHierarchy()) {
            return;
        }
        if (!e->objectPath) {
            alive->gameObject->SendMessage(e->functionName, e->argument, SendMessageOptions::RequireReceiver);
            continue;
        }
        Transform* t = e->objectPath->empty() ? alive->transform : alive->transform->Find(*e->objectPath);
        if (!t) {
            Log::Error("{}.object: no object \"{}\" under \"{}\"", e->where, *e->objectPath,
                       alive->gameObject->name);
        }
        // The method is still called when the object was not found, with a null argument.
        alive->gameObject->SendMessage(e->functionName, t ? MessageArg(t->gameObject) : MessageArg(nullptr),
                                       SendMessageOptions::RequireReceiver);
    }
}

} // namespace engine
