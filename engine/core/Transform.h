#pragma once

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/TransformChanges.h"
#include "engine/core/Vector3.h"

#include <string_view>
#include <vector>

namespace engine {

enum class Space { World, Self };

// Position, rotation and scale of a game object, relative to its parent, and the hierarchy.
// World values are worked out from the parent chain when asked.
class Transform final : public Component {
public:
    Vector3 position() const;
    void SetPosition(Vector3 worldPosition);
    Vector3 localPosition() const { return localPos; }
    void SetLocalPosition(Vector3 value) {
        localPos = value;
        NoteChanged();
    }
    Quaternion rotation() const;
    void SetRotation(Quaternion worldRotation);
    Quaternion localRotation() const { return localRot; }
    void SetLocalRotation(Quaternion value) {
        localRot = value.normalized();
        NoteChanged();
    }
    void SetPositionAndRotation(Vector3 worldPosition, Quaternion worldRotation);
    Vector3 localScale() const { return localScl; }
    void SetLocalScale(Vector3 value) {
        localScl = value;
        NoteChanged();
    }
    // World scale as the product of the chain's scales (exact without rotated non-uniform scale).
    Vector3 lossyScale() const;
    // Degrees, each in 0..360.
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 localEulerAngles() const { return localRot.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) {
        localRot = Quaternion::Euler(degrees);
        NoteChanged();
    }

    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    void SetForward(Vector3 direction) { SetRotation(Quaternion::LookRotation(direction)); }

    Transform* parent() const { return parentTransform; }
    // Moves under parent (nullptr for the root of the object's scene) as its last child.
    // With worldPositionStays the world pose is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children.size()); }
    // Components with a layer kind from 1 to 31 (Component::LayerKind) on this object and all below
    // it: a layer walking the subtree of a moved object passes the branches that have none.
    uint32_t LayerKindedBelow() const { return kindedBelow; }
    Transform* GetChild(int index) const;
    std::vector<Transform*>::const_iterator begin() const { return children.begin(); }
    std::vector<Transform*>::const_iterator end() const { return children.end(); }
    // A child by name, or a path of names ("Panel/Description"); inactive children count.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // True for this transform itself and for any descendant of other.
    bool IsChildOf(const Transform* other) const;
    void DetachChildren();

    // Turns so forward points at the target and up is as near worldUp as it can be.
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up);
    void LookAt(const Transform* target, Vector3 worldUp = Vector3::up);
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(float x, float y, float z, Space relativeTo = Space::Self) {
        Rotate(Vector3(x, y, z), relativeTo);
    }
    void Rotate(Vector3 axis, float angleDegrees, Space relativeTo);
    void RotateAround(Vector3 point, Vector3 axis, float angleDegrees);
    void Translate(Vector3 translation, Space relativeTo = Space::Self);

    Vector3 TransformPoint(Vector3 localPoint) const;
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;
    // Rotation only.
    Vector3 TransformDirection(Vector3 localDirection) const { return rotation() * localDirection; }
    Vector3 InverseTransformDirection(Vector3 worldDirection) const;
    // Rotation and scale, no position.
    Vector3 TransformVector(Vector3 localVector) const;
    Vector3 InverseTransformVector(Vector3 worldVector) const;

private:
    friend class World;
    friend class GameObject;
    friend class SceneLoader;
    friend class TransformChanges;

    Transform() = default;
    // Lists this transform with its world's changes (once it is in the world).
    void NoteChanged() {
        if (changes) {
            changes->Note(this);
        }
    }
    void Attach(Transform* newParent, int index);
    void Detach();
    // Adds delta to the kinded count of this transform and every one above it.
    void AddKinded(int64_t delta);

    Vector3 localPos;
    Quaternion localRot;
    Vector3 localScl{1.0f, 1.0f, 1.0f};
    Transform* parentTransform = nullptr;
    std::vector<Transform*> children;
    uint32_t kindedBelow = 0;
    // Set while the object is in the world; its place in that list, from 1, while listed.
    TransformChanges* changes = nullptr;
    uint32_t changeSlot = 0;
};

} // namespace engine
