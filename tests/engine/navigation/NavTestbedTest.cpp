// The shipped navigation testbed: a crowd crossing a small town square between blocks.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshWalker.h"
#include "engine/navigation/NavigationSystem.h"
#include "tests/support/EngineFixture.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vector3;

// Each Play starts a new engine and returns plain values, so one test can run the scene twice and
// compare the results after both engines' objects are gone.
class NavTestbedTest : public testing_support::EngineFixture {
protected:
    struct Run {
        std::vector<Vector3> positions;
        // Holds one entry per agent in the same order as positions, so that index i means the same
        // agent in both.
        std::vector<Vector3> starts;
        // A sum of the walkers' current() values and not a count of agents: two walkers at 1 and
        // one at 0 give 2.
        int targetsReached = 0;
        // Stays true once set, so a single frame inside a block is remembered to the end of the
        // run.
        bool enteredBlock = false;
    };

    // Loads the shipped scene into a fresh engine and steps it.
    Run Play(int frames) {
        RestartEngine();
        std::filesystem::create_directories(AssetsDir() / "scenes");
        // Without overwrite_existing, copy_file fails when the target is already there, as it may
        // be on a second Play.
        std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / "scenes" / "NavTestbed.json",
                                   AssetsDir() / "scenes" / "NavTestbed.json",
                                   std::filesystem::copy_options::overwrite_existing);
        engine::NavigationSystem navigation(Engine());
        auto loaded = LoadScene("NavTestbed");
        EXPECT_TRUE(loaded.ok()) << loaded.error();

        Run run;
        std::vector<engine::NavMeshAgent*> agents =
            GameObject::Find("Crowd")->GetComponentsInChildren<engine::NavMeshAgent>();
        std::vector<engine::NavMeshObstacle*> blocks =
            GameObject::Find("Blocks")->GetComponentsInChildren<engine::NavMeshObstacle>();
        for (auto* agent : agents) {
            run.starts.push_back(agent->transform->position());
        }
        // Steps one frame at a time because an agent could cut through a corner and be out again
        // before the last frame.
        for (int frame = 0; frame < frames; ++frame) {
            StepFrames(1);
            for (auto* agent : agents) {
                const Vector3 p = agent->transform->position();
                for (auto* block : blocks) {
                    const Vector3 c = block->transform->position();
                    const Vector3 half = block->size * 0.5f;
                    // Tests the agent's centre against the block's footprint on x and z, leaving
                    // height out. The comparison is strict: with a half size of 2 around x = 10,
                    // 11.9 is inside and 12 is on the edge, which does not count.
                    run.enteredBlock =
                        run.enteredBlock || (std::abs(p.x - c.x) < half.x && std::abs(p.z - c.z) < half.z);
                }
            }
        }
        for (auto* agent : agents) {
            run.positions.push_back(agent->transform->position());
            run.targetsReached += agent->GetComponent<engine::NavMeshWalker>()->current();
        }
        return run;
    }
};

TEST_F(NavTestbedTest, CrowdCrossesTheSquareTheSameWayEveryRun) {
    const Run first = Play(1200);
    const Run second = Play(1200);
    ASSERT_EQ(first.positions.size(), 16u);
    ASSERT_EQ(second.positions.size(), first.positions.size());
    for (size_t i = 0; i < first.positions.size(); ++i) {
        // Compares floats exactly, since the claim is that both runs compute the same thing; a
        // tolerance would hide a small drift between them.
        EXPECT_EQ(first.positions[i].x, second.positions[i].x) << "agent " << i;
        EXPECT_EQ(first.positions[i].y, second.positions[i].y) << "agent " << i;
        EXPECT_EQ(first.positions[i].z, second.positions[i].z) << "agent " << i;
    }
    EXPECT_FALSE(first.enteredBlock);
    // Twenty seconds at 3.5 units a second: most diagonal crossings (about 45 units) are done.
    EXPECT_GE(first.targetsReached, 12);
    for (size_t i = 0; i < first.positions.size(); ++i) {
        // The sum above could be met by some of the agents alone, so this catches one that hardly
        // left its start.
        EXPECT_GT(Vector3::Distance(first.positions[i], first.starts[i]), 5.0f) << "agent " << i;
    }
}

} // namespace
