/*
 * Stores each pose relative to its parent and finds world values by climbing the parent chain, so
 * moving a parent needs no update of its children. World setters convert into the parent's space,
 * store the local value and note the change. Hierarchy edits keep three things in step: the parent
 * link, the child list (or the scene's root list for an object without a parent) and the kinded
 * counts of the ancestors. SetParent ties these together around Detach and Attach, which make no
 * checks of their own.
 */
#include "engine/core/Transform.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/detail/World.h"

#include <algorithm>

namespace engine {

namespace {

// An axis scaled to 0 cannot be undone; 0 stands in for the infinity or NaN of the division.
float SafeDivide(float a, float b) {
    return b == 0.0f ? 0.0f : a / b;
}

Vector3 SafeDivide(Vector3 a, Vector3 b) {
    return {SafeDivide(a.x, b.x), SafeDivide(a.y, b.y), SafeDivide(a.z, b.z)};
}

} // namespace

Vector3 Transform::position() const {
    return parentTransform ? parentTransform->TransformPoint(localPos) : localPos;
}

void Transform::SetPosition(Vector3 worldPosition) {
    localPos = parentTransform ? parentTransform->InverseTransformPoint(worldPosition) : worldPosition;
    NoteChanged();
}

Quaternion Transform::rotation() const {
    return parentTransform ? parentTransform->rotation() * localRot : localRot;
}

void Transform::SetRotation(Quaternion worldRotation) {
    Quaternion q = worldRotation.normalized();
    // World rotation is parent * local, so local is inverse(parent) * world. Normalizing again
    // keeps rounding errors from growing over repeated calls.
    localRot = parentTransform ? (Quaternion::Inverse(parentTransform->rotation()) * q).normalized() : q;
    NoteChanged();
}

void Transform::SetPositionAndRotation(Vector3 worldPosition, Quaternion worldRotation) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
}

Vector3 Transform::lossyScale() const {
    return parentTransform ? Vector3::Scale(parentTransform->lossyScale(), localScl) : localScl;
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    // Scale first, then rotate, then move, once for each level up to the root. With scale 2, no
    // rotation and localPos (1, 0, 0), the point (3, 0, 0) becomes (7, 0, 0) in the parent.
    Vector3 inParent = localRot * Vector3::Scale(localScl, p) + localPos;
    return parentTransform ? parentTransform->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    // Undoes TransformPoint in the opposite order: the outermost parent first, then this
    // transform's position, rotation and scale. A coordinate on an axis scaled by 0 comes back as
    // 0.
    Vector3 inParent = parentTransform ? parentTransform->InverseTransformPoint(p) : p;
    return SafeDivide(Quaternion::Inverse(localRot) * (inParent - localPos), localScl);
}

Vector3 Transform::InverseTransformDirection(Vector3 d) const {
    return Quaternion::Inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(Vector3 v) const {
    Vector3 inParent = localRot * Vector3::Scale(localScl, v);
    return parentTransform ? parentTransform->TransformVector(inParent) : inParent;
}

Vector3 Transform::InverseTransformVector(Vector3 v) const {
    Vector3 inParent = parentTransform ? parentTransform->InverseTransformVector(v) : v;
    return SafeDivide(Quaternion::Inverse(localRot) * inParent, localScl);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parentTransform) {
        t = t->parentTransform;
    }
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::Error("GetChild({}) on \"{}\", which has {} children", index, gameObject->name, childCount());
        return nullptr;
    }
    return children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    // Takes one name per pass. Empty parts are skipped, so "/A//B" finds the same as "A/B". The
    // first match in sibling order is followed without going back: if that one lacks the next
    // name, the search ends even when a later sibling of the same name has it.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) {
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* child : current->children) {
            if (child->gameObject->name == part && !child->gameObject->destroying) {
                next = child;
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        current = next;
    }
    // An empty path, or one of slashes alone, never leaves this transform and counts as not found.
    return current == this ? nullptr : const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parentTransform) {
        if (t == other) {
            return true;
        }
    }
    return false;
}

namespace {

std::vector<GameObject*>* RootList(const Transform* t) {
    GameObject* go = t->gameObject;
    // Callers test the result for null; the sibling index then reads as 0 and a move does nothing.
    return go->engine().world().RootsOf(go->scene().handle());
}

} // namespace

int Transform::GetSiblingIndex() const {
    if (parentTransform) {
        auto& list = parentTransform->children;
        return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
    }
    if (auto* roots = RootList(this)) {
        auto it = std::find(roots->begin(), roots->end(), gameObject);
        return it == roots->end() ? 0 : static_cast<int>(it - roots->begin());
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) {
            return;
        }
        list.erase(it);
        // The index counts places in the list without the item: moving A to 1 in [A, B, C] gives
        // [B, A, C]. Clamping after the erase makes the end a valid place for an index that is too
        // large.
        size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
    };
    if (parentTransform) {
        move(parentTransform->children, this);
        return;
    }
    if (auto* roots = RootList(this)) {
        move(*roots, gameObject);
    }
}

void Transform::SetAsLastSibling() {
    // Far beyond a real child count, so the clamp in SetSiblingIndex turns it into the last place.
    SetSiblingIndex(1 << 30);
}

void Transform::AddKinded(int64_t delta) {
    for (Transform* t = this; t; t = t->parentTransform) {
        // Added as int64_t so that a negative delta subtracts before the result is narrowed to the
        // unsigned count.
        t->kindedBelow = static_cast<uint32_t>(static_cast<int64_t>(t->kindedBelow) + delta);
    }
}

void Transform::Detach() {
    if (parentTransform) {
        // The count covers this whole subtree, so the ancestors lose all of it at once. It must
        // happen while the parent link still stands.
        parentTransform->AddKinded(-static_cast<int64_t>(kindedBelow));
        std::erase(parentTransform->children, this);
        parentTransform = nullptr;
    } else if (!gameObject->staging) {
        // Without a parent, the object's entry is in its scene's root list instead.
        if (auto* roots = gameObject->engine().world().RootsOf(gameObject->sceneHandle)) {
            std::erase(*roots, gameObject);
        }
    }
}

// Expects a transform that has already left its old parent: the old child list is not touched
// here, and the world is not told.
void Transform::Attach(Transform* newParent, int index) {
    auto& list = newParent->children;
    size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
    parentTransform = newParent;
    newParent->AddKinded(kindedBelow);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentTransform) {
        return;
    }
    // IsChildOf also holds for the transform itself, so this stops self-parenting too. A loop in
    // the chain would make every climb to the root endless.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("SetParent: \"{}\" cannot go under its own descendant \"{}\"", gameObject->name,
                   newParent->gameObject->name);
        return;
    }
    if (gameObject->destroying || (newParent && newParent->gameObject->destroying)) {
        return;
    }
    if (newParent && newParent->gameObject->staging != gameObject->staging) {
        Log::Error("SetParent: \"{}\" and \"{}\" are not both in the world", gameObject->name,
                   newParent->gameObject->name);
        return;
    }
    // Read before Detach, since the old parent's part of the world pose can't be worked out once
    // the link is gone.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    Detach();
    World* world = gameObject->staging ? nullptr : &gameObject->engine().world();
    if (newParent) {
        Attach(newParent, newParent->childCount());
        if (world) {
            world->MoveToScene(gameObject, newParent->gameObject->sceneHandle);
            gameObject->keepAlive = false;
        }
    } else if (world) {
        // A new root stays in the scene it was in.
        if (auto* roots = world->RootsOf(gameObject->sceneHandle)) {
            // The object had a parent, or the first test would have returned, so it isn't among
            // the roots yet.
            roots->push_back(gameObject);
        }
        world->MoveToScene(gameObject, gameObject->sceneHandle);
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // A saved world scale of 1 under a parent of world scale 2 becomes a local scale of 0.5.
        // An axis on which the parent's scale is 0 gets 0.
        localScl = parentTransform ? SafeDivide(worldScale, parentTransform->lossyScale()) : worldScale;
    }
    // Another parent is another world pose, or another body to belong to.
    NoteChanged();
    if (world) {
        // Comes last, when links, lists and pose are all in their final state.
        world->RefreshHierarchy(gameObject);
    }
}

void Transform::DetachChildren() {
    // SetParent erases each child from the list being walked, so the loop runs over a copy.
    auto copy = children;
    for (Transform* child : copy) {
        child->SetParent(nullptr, true);
    }
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 direction = worldPosition - position();
    // Within a millionth of a unit there is no usable direction, and the rotation stays as it was.
    if (direction.sqrMagnitude() < 1e-12f) {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::LookAt(const Transform* target, Vector3 worldUp) {
    if (target) {
        LookAt(target->position(), worldUp);
    }
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self) {
        // With q on the right the turn is about the transform's own axes; the other branch puts q
        // on the left to turn about the world's.
        localRot = (localRot * q).normalized();
        NoteChanged();
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::Rotate(Vector3 axis, float angleDegrees, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    if (relativeTo == Space::Self) {
        localRot = (localRot * q).normalized();
        NoteChanged();
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angleDegrees) {
    Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    // Turns the offset from the point and adds it back: around the origin, 180 degrees about y
    // takes (1, 0, 0) to (-1, 0, 0). The rotation then gets the same turn, so the object keeps the
    // same side towards the point.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::Translate(Vector3 translation, Space relativeTo) {
    // Self follows the rotation but not the scale, so the distance moved is in world units either
    // way.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

} // namespace engine
