/*
 * Connects a component to the world, the routine scheduler and its object's messages. Calls travel
 * through gameObject; while it is null they do nothing, or return false or an empty handle.
 * Changes to enabled take a single path, from the flag's assignment to SetEnabled and on to the
 * world.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/detail/RoutineScheduler.h"
#include "engine/core/detail/World.h"

namespace engine {

Component::Component() = default;

Component::~Component() = default;

Component::EnabledFlag& Component::EnabledFlag::operator=(bool v) {
    // Goes through the owner rather than writing value directly, since a plain write would leave
    // the world unaware of the change.
    owner->SetEnabled(v);
    return *this;
}

void Component::SetEnabled(bool value) {
    // Assigning the current value again must not trigger another refresh.
    if (enabled.value == value) {
        return;
    }
    // Stored before the refresh, so isActiveAndEnabled already gives the new answer while the
    // world handles it. A transform keeps the flag but is never refreshed for it.
    enabled.value = value;
    if (gameObject && this != transform) {
        gameObject->engine().world().RefreshComponent(this);
    }
}

bool Component::isActiveAndEnabled() const {
    // A component marked destroyed is inactive even if its flag is still true.
    return enabled && gameObject && gameObject->activeInHierarchy() && !destroyed;
}

bool Component::CompareTag(std::string_view tag) const {
    return gameObject && gameObject->CompareTag(tag);
}

Coroutine Component::StartCoroutine(Routine routine) {
    return StartCoroutine("", std::move(routine));
}

Coroutine Component::StartCoroutine(std::string_view name, Routine routine) {
    if (!gameObject) {
        return {};
    }
    return gameObject->engine().routines().Start(this, name, std::move(routine));
}

void Component::StopCoroutine(const Coroutine& routine) {
    if (gameObject) {
        gameObject->engine().routines().Stop(routine);
    }
}

void Component::StopCoroutine(std::string_view name) {
    if (gameObject) {
        gameObject->engine().routines().StopNamed(this, name);
    }
}

void Component::StopAllCoroutines() {
    if (gameObject) {
        gameObject->engine().routines().StopAll(this);
    }
}

bool Component::SendMessage(std::string_view method, const MessageArg& arg,
                            SendMessageOptions options) const {
    return gameObject && gameObject->SendMessage(method, arg, options);
}

bool Component::SendMessageUpwards(std::string_view method, const MessageArg& arg,
                                   SendMessageOptions options) const {
    return gameObject && gameObject->SendMessageUpwards(method, arg, options);
}

bool Component::BroadcastMessage(std::string_view method, const MessageArg& arg,
                                 SendMessageOptions options) const {
    return gameObject && gameObject->BroadcastMessage(method, arg, options);
}

} // namespace engine
