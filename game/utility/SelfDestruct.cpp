/*
 * Sums frame time in Update and destroys the whole game object, not just this component, once the
 * sum exceeds timeToLive.
 */
#include "game/utility/SelfDestruct.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace quillory {

ENGINE_COMPONENT(SelfDestruct);

void SelfDestruct::Describe(engine::FieldList<SelfDestruct>& f) {
    f.Field("timeToLive", &SelfDestruct::timeToLive);
}

void SelfDestruct::Update() {
    timer += engine::Time::deltaTime;
    if (timer > timeToLive) {
        engine::Object::Destroy(gameObject);
    }
}

} // namespace quillory
