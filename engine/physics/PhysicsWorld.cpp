#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/detail/PhysicsWorldImpl.h"

#include <algorithm>
#include <iterator>

namespace engine {

using namespace bullet;

PhysicsWorld::Impl::Impl() {
    std::fill(std::begin(matrix), std::end(matrix), 0xFFFFFFFFu);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Static bodies keep their bounds until moved (SetPose and rebuilds update them); only awake
    // bodies need new ones each step.
    world.setForceUpdateAllAabbs(false);
    // A moved proxy finds its new pairs as it moves, against the two trees, and only once it has
    // left its bounds' margin: far cheaper in a city than pairing every recently moved proxy
    // with the whole static tree on each step.
    broadphase.m_deferedcollide = false;
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
}

PhysicsWorld::Impl::~Impl() {
    for (auto& [id, b] : bodies) {
        RemoveFromWorld(*b);
    }
    shapes.clear();
    bodies.clear();
}

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vector3 gravity) {
    if (!Finite(gravity)) {
        return;
    }
    impl->world.setGravity(ToBt(gravity));
    for (auto& [id, b] : impl->bodies) {
        impl->ApplyGravity(*b);
    }
}

Vector3 PhysicsWorld::Gravity() const {
    return FromBt(impl->world.getGravity());
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31 || LayersCollide(a, b) == collide) {
        return;
    }
    auto set = [this, collide](int row, int bit) {
        if (collide) {
            impl->matrix[row] |= 1u << bit;
        } else {
            impl->matrix[row] &= ~(1u << bit);
        }
    };
    set(a, b);
    set(b, a);
    // New pairs follow the matrix through the filter; existing ones are dropped and found again.
    for (auto& [id, body] : impl->bodies) {
        impl->Rebuild(*body);
    }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        return false;
    }
    return ((impl->matrix[a] >> b) & 1u) != 0;
}

void PhysicsWorld::Step(float seconds) {
    if (!Finite(seconds) || seconds <= 0.0f) {
        return;
    }
    if (seconds != impl->dampingStep) {
        impl->dampingStep = seconds;
        for (auto& [id, b] : impl->bodies) {
            impl->ApplyDamping(*b);
        }
    }
    for (BodyRec* b : impl->moving) {
        if (b->hasMoveTarget) {
            // Bullet reads the kinematic velocity from the pose change over the step.
            b->body->setWorldTransform(b->moveTarget);
            b->hasMoveTarget = false;
            impl->Wake(*b);
        }
    }
    for (BodyRec* b : impl->moving) {
        b->startVelocity = b->body->getLinearVelocity();
    }
    impl->world.stepSimulation(seconds, 0, seconds);
    for (BodyRec* b : impl->moving) {
        if (!b->triggers.empty()) {
            impl->MoveTriggers(*b);
        }
        impl->CountStill(*b, seconds);
    }
    impl->aabbsStale = true;
    impl->CollectContacts();
}

std::span<const PhysicsContactEvent> PhysicsWorld::Events() const {
    return {impl->events.data(), impl->eventCount};
}

size_t PhysicsWorld::BodyCount() const {
    return impl->bodies.size();
}

size_t PhysicsWorld::ShapeCount() const {
    return impl->shapes.size();
}

} // namespace engine
