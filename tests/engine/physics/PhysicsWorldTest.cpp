/*
 * Drives the physics core directly through one life cycle: create bodies and shapes, step, read
 * events, draw, remove a shape and destroy the rest. Events are read after each step, and the
 * owner pointers given to AddShape come back in the contacts to tell which shapes met.
 * Compile-time checks keep the id types apart.
 */
#include "engine/physics/PhysicsWorld.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>

namespace {

using engine::PhysicsBodyDesc;
using engine::PhysicsBodyKind;
using engine::PhysicsContactPhase;
using engine::PhysicsShapeDesc;
using engine::PhysicsWorld;
using engine::Vector3;

// Body and shape ids are kinds of their own: neither passes for the other, nor does a bare number.
static_assert(!std::is_convertible_v<engine::PhysicsBodyId, engine::PhysicsShapeId>);
static_assert(!std::is_convertible_v<engine::PhysicsShapeId, engine::PhysicsBodyId>);
static_assert(!std::is_convertible_v<uint32_t, engine::PhysicsBodyId>);
static_assert(!std::is_convertible_v<uint32_t, engine::PhysicsShapeId>);

struct Lines : engine::PhysicsDebugDraw {
    int count = 0;
    void DrawLine(Vector3, Vector3, engine::Color) override { ++count; }
};

// The core alone, with no engine: a box falls on a static floor, touches it, and leaves when the
// floor's shape is removed.
TEST(PhysicsWorldTest, BodiesFallTouchAndPart) {
    PhysicsWorld world;
    // Only the addresses of these two matter; they serve as owner tags and their values are never
    // read.
    int floorOwner = 0;
    int boxOwner = 0;
    PhysicsBodyDesc floorDesc;
    // Centred at -0.5 with a half height of 0.5, the slab has its top at y 0.
    floorDesc.position = {0, -0.5f, 0};
    auto floor = world.CreateBody(floorDesc);
    PhysicsShapeDesc slab;
    slab.halfExtents = {10, 0.5f, 10};
    auto floorShape = world.AddShape(floor, slab, &floorOwner);

    PhysicsBodyDesc boxDesc;
    boxDesc.kind = PhysicsBodyKind::Dynamic;
    boxDesc.position = {0, 3, 0};
    auto box = world.CreateBody(boxDesc);
    world.AddShape(box, PhysicsShapeDesc{}, &boxOwner);

    std::string phases;
    for (int i = 0; i < 150; ++i) {
        world.Step(0.02f);
        for (const auto& e : world.Events()) {
            // Stay adds nothing, so "E" means one touch and no parting; a bounce would give "EXE".
            phases += e.phase == PhysicsContactPhase::Enter
                          ? "E"
                          : (e.phase == PhysicsContactPhase::Stay ? "" : "X");
            EXPECT_EQ(e.contact.ownerA, &floorOwner);
            EXPECT_EQ(e.contact.ownerB, &boxOwner);
        }
    }
    EXPECT_EQ(phases, "E");
    EXPECT_NEAR(world.Position(box).y, 0.5f, 0.02f);
    ASSERT_FALSE(world.Events().empty());
    EXPECT_FALSE(world.Events().front().contact.points.empty());

    Lines lines;
    world.DebugDraw(lines);
    EXPECT_GT(lines.count, 12);

    std::vector<engine::PhysicsContact> ended;
    // The ended contact comes back through the vector, and the next step does not report it again
    // as an event.
    world.RemoveShape(floorShape, &ended);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended.front().ownerB, &boxOwner);
    world.Step(0.02f);
    EXPECT_TRUE(world.Events().empty());
    EXPECT_LT(world.Velocity(box).y, 0.0f);
    world.DestroyBody(box);
    world.DestroyBody(floor);
    // The box's shape was never removed by itself, so destroying a body must take its shapes
    // along.
    EXPECT_EQ(world.BodyCount(), 0u);
    EXPECT_EQ(world.ShapeCount(), 0u);
}

} // namespace
