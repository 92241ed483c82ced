/*
 * Fires tank shells from the templates and follows them frame by frame through flight, burst and
 * removal. Fire places a shell and gives it a speed and a target, then the tests step the game and
 * read the shell's position, its isDestroying flag and the number of active mask cells. The mask
 * is the shared state that shows what a burst painted or cleared, so LoadLevel has to run before a
 * shell is fired.
 */
#include "game/traffic/TankProjectile.h"

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "tests/game/traffic/TrafficFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <gtest/gtest.h>

namespace {

using engine::Vector3;
using quillory::TankProjectile;

class TankProjectileTest : public traffic_testing::TrafficFixture {
protected:
    // Returns null when the template cannot be instantiated, because ASSERT macros cannot be used
    // in a function that returns a value. Callers assert on the result instead.
    TankProjectile* Fire(const std::string& templateName, Vector3 from, Vector3 to, float speed = 5.0f) {
        engine::GameObject* go =
            engine::Object::Instantiate(templateName, from, engine::Quaternion::identity);
        if (!go) {
            return nullptr;
        }
        auto* shell = go->GetComponent<TankProjectile>();
        shell->projectileSpeed = speed;
        shell->SetDestinationPos(to);
        return shell;
    }
};

TEST_F(TankProjectileTest, AShellFliesToItsTargetBurstsOnceAndLeavesAfterTwoSeconds) {
    quillory::MaskCamera* mask = LoadLevel({});
    ASSERT_NE(mask, nullptr);
    TankProjectile* shell = Fire("TankProjectile", {0, 1, 0}, {10, 7, 0});
    ASSERT_NE(shell, nullptr);
    // The height of 7 that was asked for is replaced by 0.2, while x and z are kept.
    EXPECT_EQ(shell->DestinationPos(), Vector3(10, 0.2f, 0)) << "the target lies just above the ground";
    engine::ParticleSystem* trail = shell->particlesToDeactivate.at(0);
    engine::ParticleSystem* burst = shell->particlesToActivate.at(0);
    ASSERT_TRUE(trail && burst);
    EXPECT_TRUE(trail->emission.enabled);
    EXPECT_FALSE(burst->isPlaying());
    // This reference reads as null once the object is gone, which the raw shell pointer cannot
    // show. Do not use shell after the last steps.
    engine::Ref<engine::GameObject> go = shell->gameObject;

    // Once its trail has grown to its full length, flight allocates nothing.
    StepFrames(40);
    const uint64_t before = testing_support::HeapAllocations();
    StepFrames(20);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    EXPECT_FALSE(shell->isDestroying) << "5 units a second: halfway after one second";
    EXPECT_NEAR(shell->transform->position().x, 5.0f, 0.2f);
    EXPECT_EQ(mask->CellsActiveCount(), 0);

    // About 5 units are left at 5 units a second, so some 60 frames are needed and 80 leaves a
    // margin.
    ASSERT_TRUE(StepUntil([&] { return shell->isDestroying; }, 80));
    EXPECT_EQ(shell->transform->position(), Vector3(10, 0.2f, 0)) << "it bursts on its target";
    EXPECT_FALSE(trail->emission.enabled);
    EXPECT_TRUE(burst->isPlaying());
    // At one cell per unit a burst covers a square of 13 by 13, or 169 cells.
    EXPECT_EQ(mask->CellsActiveCount(), 13 * 13);
    const int painted = mask->CellsActiveCount();
    StepFrames(60);
    EXPECT_EQ(mask->CellsActiveCount(), painted) << "one burst only";
    EXPECT_TRUE(go.Get() != nullptr) << "the burst plays out first";
    // With the 60 frames above this makes 125, a little over two seconds at 60 frames a second.
    StepFrames(65);
    EXPECT_EQ(go.Get(), nullptr);
}

TEST_F(TankProjectileTest, AFastShellLandsOnItsTargetInsteadOfOvershooting) {
    ASSERT_NE(LoadLevel({}), nullptr);
    // 300 units a second covers 5 units a frame: an unshortened step would skip past a target 3 away.
    TankProjectile* shell = Fire("TankProjectile", {0, 0.2f, 0}, {3, 0, 0}, 300.0f);
    ASSERT_NE(shell, nullptr);
    StepFrames(1);
    EXPECT_TRUE(shell->isDestroying);
    EXPECT_EQ(shell->transform->position(), Vector3(3, 0.2f, 0));
}

TEST_F(TankProjectileTest, AGreyShellUnpaintsAndATriggeredShellBurstsWhereItIs) {
    quillory::MaskCamera* mask = LoadLevel({});
    ASSERT_NE(mask, nullptr);
    mask->UpdateGrid({0, 0, 0}, {40, 40}, true);
    const int before = mask->CellsActiveCount();
    TankProjectile* grey = Fire("TankProjectileGray", {-20, 1, 0}, {0, 0, 0});
    ASSERT_NE(grey, nullptr);
    EXPECT_FALSE(grey->colorize);
    // The flight of 20 units takes about 240 frames.
    ASSERT_TRUE(StepUntil([&] { return grey->isDestroying; }, 400));
    EXPECT_EQ(mask->CellsActiveCount(), before - 13 * 13);

    TankProjectile* shell = Fire("TankProjectile", {30, 1, 30}, {-30, 0, 30});
    ASSERT_NE(shell, nullptr);
    StepFrames(2);
    const Vector3 at = shell->transform->position();
    EXPECT_TRUE(shell->SendMessage("ReceivedTrigger"));
    // The message bursts the shell at once, with no frame in between.
    EXPECT_TRUE(shell->isDestroying);
    StepFrames(5);
    EXPECT_EQ(shell->transform->position(), at) << "a burst shell flies no further";
    // The count rises by the full 169 only if the burst falls wholly on unpainted cells, so this
    // shell flies near (30, 30), away from the area painted around the origin.
    EXPECT_EQ(mask->CellsActiveCount(), before - 13 * 13 + 13 * 13);
}

} // namespace
