#include "engine/core/Random.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

class TestbedTest : public physics_testing::PhysicsFixture {
protected:
    // The shipped testbed scene, stepped for that many frames from a fixed seed.
    uint64_t RunTestbed(int frames, float* highestBox = nullptr) {
        engine::Random::InitState(7);
        std::ifstream in(std::string(QUILLORY_SHIPPED_ASSETS) + "/scenes/PhysicsTestbed.json");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(LoadSceneJson("PhysicsTestbed", text.str()));
        StepFrames(frames);
        // FNV-1a over every object's name and world pose bits.
        uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](const void* data, size_t size) {
            auto* bytes = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < size; ++i) {
                hash = (hash ^ bytes[i]) * 1099511628211ull;
            }
        };
        float highest = -1e9f;
        for (engine::Transform* t : engine::Object::FindObjectsOfType<engine::Transform>()) {
            engine::Vector3 p = t->position();
            engine::Quaternion q = t->rotation();
            mix(t->gameObject->name.data(), t->gameObject->name.size());
            mix(&p, sizeof p);
            mix(&q, sizeof q);
            if (t->gameObject->name.rfind("Box", 0) == 0) {
                highest = std::max(highest, p.y);
            }
        }
        if (highestBox) {
            *highestBox = highest;
        }
        return hash;
    }
};

// The same scene, seed and steps give bit-identical poses, in a fresh engine and physics world.
TEST_F(TestbedTest, SameSeedAndInputsGiveTheSameSimulation) {
    float highest = 0.0f;
    uint64_t first = RunTestbed(240, &highest);
    // The leaning tower has toppled (it started 9.7 high) and nothing fell through the ground.
    EXPECT_LT(highest, 6.0f);
    EXPECT_GT(highest, 0.0f);
    physics.reset();
    RestartEngine();
    engine::Time::fixedDeltaTime = 0.02f;
    Engine().SetFrameTime(0.02f);
    physics = std::make_unique<engine::PhysicsSystem>(Engine());
    EXPECT_EQ(RunTestbed(240), first);
}

} // namespace
