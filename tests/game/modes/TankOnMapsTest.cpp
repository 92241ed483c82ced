// The shipped tank on every shipped single-player map: its turret knows the police the map spawns.
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/modes/GameController.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PoliceSpawner.h"
#include "tests/game/GameFixture.h"
#include "tests/support/AuthoredScene.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kShipped(QUILLORY_ASSETS_DIR);

// Reads the map names from the authored level table. GoogleTest calls this while it registers the
// tests, before any fixture exists, so it can't use the fixture's own assets folder. The at()
// calls throw when a key is missing, whereas a component without a "type" is merely passed over.
std::vector<std::string> SinglePlayerMaps() {
    std::vector<std::string> maps;
    const nlohmann::json table = testing_support::AuthoredObject("LevelPreferences");
    for (const auto& c : table.at("components")) {
        if (c.value("type", "") == "LevelPreferences") {
            for (const auto& level : c.at("levelSettings")) {
                maps.push_back(level.at("resourceName").get<std::string>());
            }
        }
    }
    return maps;
}

// The shipped assets with the shipped tank in the starter car's place, so a round with no settings
// hub drives the tank on the shipped maps.
class TankOnMaps : public testing_support::GameFixture, public testing::WithParamInterface<std::string> {
protected:
    TankOnMaps() {
        // The whole tree has to be copied before the tank's template goes over the starter car's.
        // The other way round, this copy would put the starter car back. Only the fixture's copy
        // changes, not the shipped files.
        std::filesystem::copy(kShipped, AssetsDir(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(kShipped / "templates" / "Carb_Titan_01.json",
                                   AssetsDir() / "templates" /
                                       (std::string(quillory::GameController::STARTER_CAR) + ".json"),
                                   std::filesystem::copy_options::overwrite_existing);
        // These caches are static and outlive a test, so what an earlier test loaded from another
        // assets folder has to go before a map is loaded.
        engine::Shader::ResetAll();
        engine::Material::ResetCache();
        engine::Texture::ResetCache();
        engine::MeshFilter::ResetCache();
        quillory::GameStateManager::ResetStatesToDefault();
    }
    ~TankOnMaps() override { quillory::GameStateManager::ResetStatesToDefault(); }

    // Both systems take the engine of the GameFixture base, so they are built after it and
    // destroyed before it.
    engine::PhysicsSystem physics{Engine()};
    engine::NavigationSystem navigation{Engine()};
};

TEST_P(TankOnMaps, TheTurretKnowsEveryPoliceCarTheMapSpawnsAfterTheCar) {
    const std::string name = GetParam();
    ASSERT_TRUE(LoadScene(name));
    StepFrames(3);
    quillory::GameController* controller = quillory::GameController::Instance();
    ASSERT_NE(controller, nullptr);
    quillory::Car* car = controller->CarScript();
    ASSERT_NE(car, nullptr);
    // Shows that the template swap in the constructor took effect; with an ordinary car the rest
    // would prove nothing about the turret.
    ASSERT_TRUE(car->isTank) << "the round drives the shipped tank";
    ASSERT_TRUE(car->tankUpdate);

    const auto* spawner = engine::Object::FindObjectOfType<quillory::PoliceSpawner>();
    ASSERT_NE(spawner, nullptr) << name;
    const auto police = engine::Object::FindObjectsOfType<quillory::PathfindingCarFollow>();
    ASSERT_EQ(static_cast<int>(police.size()), spawner->count) << name;
    // Without this, a map with no police would pass, since the loop below would have nothing to
    // check.
    ASSERT_GE(police.size(), 1u) << name;
    for (const quillory::PathfindingCarFollow* one : police) {
        bool known = false;
        for (const engine::Ref<engine::GameObject>& ref : car->allPoliceCars) {
            // Compares the objects themselves and not their names, which several police cars may
            // share.
            known = known || ref.Get() == one->gameObject;
        }
        EXPECT_TRUE(known) << name << ": " << one->gameObject->name;
    }
    // Together with the loop this rules out duplicates and strays: if three police cars are all
    // found in a list of three, each is there exactly once.
    EXPECT_EQ(car->allPoliceCars.size(), police.size()) << name << ": each police car once";
}

// The map's name becomes the end of the test's name, so it has to be unique and made of letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Shipped, TankOnMaps, testing::ValuesIn(SinglePlayerMaps()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
