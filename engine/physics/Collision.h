#pragma once

#include "engine/core/Vector3.h"

#include <vector>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// One point where two colliders touch, as the receiving side sees it: the normal points from
// the other collider towards this one.
struct ContactPoint {
    Vector3 point;
    Vector3 normal;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0.0f;
};

// What OnCollisionEnter/Stay/Exit receive: the other side of the contact. gameObject and
// transform are those of the other body, or of the other collider when it has none.
// relativeVelocity is the other body's velocity minus this one's. Exit has no points.
class Collision {
public:
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    // The point at index, or an empty point when there is none.
    ContactPoint GetContact(int index) const;
};

} // namespace engine
