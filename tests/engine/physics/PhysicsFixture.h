/*
 * Gives physics tests a running engine, boxes to place in it and a written record of their
 * contacts. A test builds boxes, attaches a log to the one it watches, steps frames and compares
 * the recorded lines. The constructor sets the fixed step and the frame time before it builds the
 * physics system. The fixture owns that system, so a test can drop it and build another around an
 * engine restart.
 */
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/EngineFixture.h"

#include <algorithm>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace physics_testing {

// Writes down every contact hook it receives, as "CollisionEnter Other" and the like, and lets a
// test act from inside one.
class ContactLog : public engine::Component {
public:
    std::vector<std::string> lines;
    std::vector<engine::Collision> collisions;
    // Runs after the hook is recorded, so a handler finds its own line at the back of lines.
    std::function<void(const std::string& hook, engine::Collider* other)> onContact;

    void OnTriggerEnter(engine::Collider* c) override { Note("TriggerEnter", c); }
    void OnTriggerStay(engine::Collider* c) override { Note("TriggerStay", c); }
    void OnTriggerExit(engine::Collider* c) override { Note("TriggerExit", c); }
    void OnCollisionEnter(engine::Collision& c) override { NoteCollision("CollisionEnter", c); }
    void OnCollisionStay(engine::Collision& c) override { NoteCollision("CollisionStay", c); }
    void OnCollisionExit(engine::Collision& c) override { NoteCollision("CollisionExit", c); }

    int Count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // Matches only at position 0, so "CollisionEnter" counts both "CollisionEnter Wall" and
    // "CollisionEnter Car".
    int CountPrefix(const std::string& prefix) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

private:
    void Note(const std::string& hook, engine::Collider* other) {
        // A null collider, or one with no object, is logged as "?" instead of being dereferenced.
        lines.push_back(hook + " " + (other && other->gameObject ? other->gameObject->name : "?"));
        if (onContact) {
            onContact(hook, other);
        }
    }
    void NoteCollision(const std::string& hook, engine::Collision& c) {
        // Stored before Note, so a handler can already read this collision. Trigger hooks add
        // nothing here, so indexes into lines and collisions can differ.
        collisions.push_back(c);
        Note(hook, c.collider);
    }
};

// What carries a test box: nothing (a static collider), a kinematic or a dynamic body.
enum class Body { None, Kinematic, Dynamic };

// A headless engine with a running physics system, one fixed step per frame.
class PhysicsFixture : public testing_support::EngineFixture {
protected:
    explicit PhysicsFixture(engine::PhysicsSystemOptions options = {}) {
        engine::Time::fixedDeltaTime = 0.02f;
        // Widened from the same float, not written as 0.02 again, so frame time and fixed step are
        // exactly equal.
        Engine().SetFrameTime(static_cast<double>(engine::Time::fixedDeltaTime));
        physics = std::make_unique<engine::PhysicsSystem>(Engine(), std::move(options));
    }
    ~PhysicsFixture() override { physics.reset(); }

    // A box of that size at that position; a dynamic body gets no gravity unless asked.
    engine::GameObject* Box(const std::string& name, engine::Vector3 position, Body body = Body::None,
                            engine::Vector3 size = {1, 1, 1}, bool trigger = false) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform->SetPosition(position);
        if (body != Body::None) {
            auto* rb = go->AddComponent<engine::Rigidbody>();
            rb->isKinematic = body == Body::Kinematic;
            rb->useGravity = false;
        }
        auto* box = go->AddComponent<engine::BoxCollider>();
        // The size goes on the collider, not into the transform's scale, so children of the box
        // are not stretched.
        box->size = size;
        box->isTrigger = trigger;
        return go;
    }

    physics_testing::ContactLog* Listen(engine::GameObject* go) {
        // Reusing a log already there keeps a second call from recording each contact twice.
        auto* log = go->GetComponent<ContactLog>();
        return log ? log : go->AddComponent<ContactLog>();
    }

    std::unique_ptr<engine::PhysicsSystem> physics;
};

} // namespace physics_testing
