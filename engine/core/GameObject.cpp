/*
 * Builds game objects, attaches their components and answers questions about the object tree. An
 * object's own list owns its components, while the World reached through owner is told of attached
 * components and active changes and delivers messages. Two walks over the Transform tree, down
 * through the children and up through the parents, serve the component lookups in the header, and
 * the downward one also gathers broadcast targets. The static calls start from the current World
 * and give null or an empty list when there is none. A staging object changes its own fields
 * without telling the World.
 */
#include "engine/core/GameObject.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/World.h"

namespace engine {

namespace {

// Shared by all objects, so attachOrder ranks components across the whole program. It is raised
// before use, so the first attached component gets 1.
uint64_t attachCounter = 0;

} // namespace

// The Transform is created raw because the const member needs its address, then components takes
// ownership of it as entry 0. It is wired by hand, bypassing AttachComponent, and marked awoken
// and started from the outset.
GameObject::GameObject(Engine& engine, std::string name)
    : name(std::move(name)), transform(new Transform()), owner(&engine) {
    components.emplace_back(transform);
    transform->gameObject = this;
    transform->transform = transform;
    transform->awoken = true;
    transform->started = true;
}

GameObject::~GameObject() = default;

// Assigning the value already held reports nothing. A copied field has a null owner, so assigning
// to it changes just the number.
GameObject::LayerField& GameObject::LayerField::operator=(int v) {
    if (v != value) {
        value = v;
        if (owner) {
            owner->NoteLayerChanged();
        }
    }
    return *this;
}

void GameObject::NoteLayerChanged() {
    transform->NoteChanged();
}

GameObject* GameObject::Create(std::string_view name) {
    World* world = World::Current("GameObject::Create");
    return world ? world->Create(name) : nullptr;
}

// Staging and destroyed are checked on this object before the walk. An object whose own flag is
// true still gives false when a parent, however far up, is switched off.
bool GameObject::activeInHierarchy() const {
    if (staging || destroyed) {
        return false;
    }
    for (const Transform* t = transform; t; t = t->parent()) {
        if (!t->gameObject->active) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool value) {
    if (active == value || destroyed) {
        return;
    }
    // The flag must change before the refresh, which is told just the object and not the new
    // value.
    active = value;
    if (!staging) {
        owner->world().RefreshHierarchy(this);
    }
}

Scene GameObject::scene() const {
    return Scene(sceneHandle);
}

// Takes ownership and returns the component, or null on a destroyed object, in which case the
// component dies with the parameter. The back pointers and attachOrder are set before the World
// hears of the component, because its callbacks may use them.
Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    if (destroyed || destroying) {
        Log::Error("AddComponent on \"{}\", which is destroyed", name);
        return nullptr;
    }
    Component* raw = component.get();
    raw->gameObject = this;
    raw->transform = transform;
    raw->attachOrder = ++attachCounter;
    components.push_back(std::move(component));
    // Needs the component in the list already, since the mask is rebuilt from that list.
    CountLayerKind(*raw, 1);
    if (!staging) {
        owner->world().Enter(raw);
        owner->world().RefreshComponent(raw);
    }
    return raw;
}

// Rebuilds the mask from scratch instead of clearing one bit, because another component of the
// same kind may remain after one leaves. Kinds 0 and 3 on the object give 1 + 8 = 9. Kind 0 gets a
// bit but is left out of the transform's count, and kinds from 32 up are left out of both, as the
// shift would exceed the mask.
void GameObject::CountLayerKind(const Component& component, int delta) {
    layerKinds = 0;
    for (const auto& c : components) {
        if (c->LayerKind() < 32) {
            layerKinds |= 1u << c->LayerKind();
        }
    }
    if (component.LayerKind() != 0 && component.LayerKind() < 32 && transform) {
        transform->AddKinded(delta);
    }
}

void GameObject::RememberFactory(const std::type_info& type, std::unique_ptr<Component> (*factory)()) {
    ComponentRegistry::RememberFactory(std::type_index(type), factory, nullptr);
}

// The result means "keep going", not "found": a skipped branch returns true so that its siblings
// are still visited, and a false from visit unwinds through every level.
bool GameObject::VisitHierarchy(bool includeInactive, const std::function<bool(GameObject*)>& visit) const {
    if (destroyed || (!includeInactive && !activeInHierarchy())) {
        return true;
    }
    if (!visit(const_cast<GameObject*>(this))) {
        return false;
    }
    for (Transform* child : *transform) {
        if (!child->gameObject->VisitHierarchy(includeInactive, visit)) {
            return false;
        }
    }
    return true;
}

bool GameObject::VisitParents(bool includeInactive, const std::function<bool(GameObject*)>& visit) const {
    for (Transform* t = transform; t; t = t->parent()) {
        GameObject* go = t->gameObject;
        if (!includeInactive && !go->activeInHierarchy()) {
            // Skips instead of stopping, because an inactive object can have an active parent that
            // still has to be visited.
            continue;
        }
        if (!visit(go)) {
            return false;
        }
    }
    return true;
}

namespace {

bool Report(bool received, std::string_view method, const std::string& name, SendMessageOptions options) {
    if (!received && options == SendMessageOptions::RequireReceiver) {
        Log::Error("SendMessage {} has no receiver on \"{}\"", method, name);
    }
    return received;
}

} // namespace

bool GameObject::SendMessage(std::string_view method, const MessageArg& arg, SendMessageOptions options) {
    // As the usual engine does, messages are not sent to inactive objects.
    bool received = activeInHierarchy() && owner->world().Deliver(this, method, arg);
    return Report(received, method, name, options);
}

bool GameObject::SendMessageUpwards(std::string_view method, const MessageArg& arg,
                                    SendMessageOptions options) {
    if (!activeInHierarchy()) {
        return Report(false, method, name, options);
    }
    // The chain is gathered before the first delivery, since a handler may reparent or destroy
    // objects while the message travels. The Ref is tested again just before each delivery.
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = transform; t; t = t->parent()) {
        chain.emplace_back(t->gameObject);
    }
    bool received = false;
    for (auto& go : chain) {
        if (go) {
            // Deliver stands to the left of ||, so later objects still get the message once
            // received is true.
            received = owner->world().Deliver(go, method, arg) || received;
        }
    }
    return Report(received, method, name, options);
}

bool GameObject::BroadcastMessage(std::string_view method, const MessageArg& arg,
                                  SendMessageOptions options) {
    std::vector<Ref<GameObject>> targets;
    // An inactive object yields no targets, so the call ends as a miss in Report.
    VisitHierarchy(false, [&targets](GameObject* go) {
        targets.emplace_back(go);
        return true;
    });
    bool received = false;
    for (auto& go : targets) {
        if (go) {
            received = owner->world().Deliver(go, method, arg) || received;
        }
    }
    return Report(received, method, name, options);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    World* world = World::Current("GameObject::Find");
    return world ? world->FindByName(nameOrPath) : nullptr;
}

// Returns the first match in the order of the World's object list, passing over objects already
// marked for destruction.
GameObject* GameObject::FindWithTag(std::string_view tag) {
    World* world = World::Current("GameObject::FindWithTag");
    if (!world) {
        return nullptr;
    }
    for (const auto& go : world->Objects()) {
        if (go->tag == tag && !go->markedForDestroy && go->activeInHierarchy()) {
            return go.get();
        }
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> found;
    World* world = World::Current("GameObject::FindGameObjectsWithTag");
    if (!world) {
        return found;
    }
    for (const auto& go : world->Objects()) {
        if (go->tag == tag && !go->markedForDestroy && go->activeInHierarchy()) {
            found.push_back(go.get());
        }
    }
    return found;
}

} // namespace engine
