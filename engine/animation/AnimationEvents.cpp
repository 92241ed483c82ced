#include "engine/animation/AnimationEvents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

void SendAnimationEvents(Component& player, const std::vector<const AnimationEvent*>& events) {
    Ref<Component> self(&player);
    for (const AnimationEvent* e : events) {
        Component* alive = self.Get();
        if (!alive || !alive->gameObject || !alive->gameObject->activeInHierarchy()) {
            return;
        }
        alive->gameObject->SendMessage(e->functionName, e->argument, SendMessageOptions::RequireReceiver);
    }
}

} // namespace engine
