#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "tests/game/GameFixture.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// The resource names of the shipped car table.
std::vector<std::string> TableCars() {
    std::ifstream in(std::filesystem::path(QUILLORY_ASSETS_DIR) / "scenes" / "Loader.json");
    const nlohmann::json loader = nlohmann::json::parse(in);
    std::vector<std::string> names;
    for (const auto& object : loader["objects"]) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component.value("type", "") == "CarPreferences") {
                for (const auto& row : component["carSettings"]) {
                    names.push_back(row["resourceName"]);
                }
            }
        }
    }
    return names;
}

bool AllChildrenHidden(engine::Transform* body) {
    for (engine::Transform* child : *body) {
        if (child->gameObject->activeSelf()) {
            return false;
        }
    }
    return body->childCount() > 0;
}

class CarTemplatesTest : public testing_support::GameFixture {
protected:
    CarTemplatesTest() {
        for (const char* folder : {"templates", "materials"}) {
            std::filesystem::copy(std::filesystem::path(QUILLORY_ASSETS_DIR) / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive);
        }
    }
    ~CarTemplatesTest() override { quillory::GameStateManager::ResetStatesToDefault(); }

    engine::PhysicsSystem physics{Engine()};
};

TEST_F(CarTemplatesTest, EveryCarOfTheTableDrivesPaintsAndCarriesItsSkinsAndPowerUpBodies) {
    const std::vector<std::string> cars = TableCars();
    ASSERT_EQ(cars.size(), 12u);
    ASSERT_TRUE(LoadSceneJson("Yard", R"({"objects": [{"name": "Ground", "tag": "Ground",
        "transform": {"position": [0, -0.5, 0]}, "components": [{"type": "BoxCollider", "size": [2000, 1, 2000]}]}]})"));
    int tanks = 0;
    for (const std::string& name : cars) {
        SCOPED_TRACE(name);
        engine::GameObject* object =
            engine::Object::Instantiate(name, engine::Vector3(0, 0.1f, 0), engine::Quaternion::identity);
        ASSERT_NE(object, nullptr);
        quillory::Car* car = object->GetComponent<quillory::Car>();
        ASSERT_NE(car, nullptr);
        StepFrames(1);
        EXPECT_EQ(object->tag, "Player");

        // The parts the car drives, steers and rolls, on a body that shows.
        ASSERT_NE(car->myGraphicsParent.Get(), nullptr);
        for (const char* part : {"Pivot", "WheelFLPivot/WheelFL", "WheelFRPivot/WheelFR", "WheelsRear"}) {
            engine::Transform* found = car->myGraphicsParent->Find(part);
            ASSERT_NE(found, nullptr) << part;
            EXPECT_TRUE(found->gameObject->activeInHierarchy()) << part;
        }
        EXPECT_FALSE(car->myCachedRenderers.empty());

        // Colliders: the front box by name, the painting collider, the pick-up collider on layer 9.
        ASSERT_NE(car->myFrontCollider.Get(), nullptr);
        EXPECT_EQ(car->myFrontCollider->gameObject->name, "FrontCollider");
        ASSERT_NE(car->myObjectCollider.Get(), nullptr);
        EXPECT_EQ(car->myObjectCollider->gameObject->tag, "ObjectCollider");
        EXPECT_TRUE(car->myObjectCollider->isTrigger);
        bool pickUp = false;
        for (engine::Collider* collider : object->GetComponentsInChildren<engine::Collider>(true)) {
            pickUp = pickUp || (collider->gameObject->layer == 9 && collider->gameObject->tag == "Player" &&
                                collider->isTrigger);
        }
        EXPECT_TRUE(pickUp);

        // The brush only the paint camera sees; smoke and fire wait for damage.
        ASSERT_NE(car->brushPS.Get(), nullptr);
        EXPECT_EQ(car->brushPS->gameObject->layer, 8);
        ASSERT_NE(car->smokeParticles.Get(), nullptr);
        ASSERT_NE(car->fireParticles.Get(), nullptr);
        EXPECT_FALSE(car->smokeParticles->emission.enabled);

        // Its own look and its two skins.
        ASSERT_NE(car->myMaterial, nullptr);
        ASSERT_EQ(car->skins.size(), 3u);
        for (const std::string& skin : car->skins) {
            EXPECT_NE(engine::Texture::Find(skin), nullptr) << skin;
        }

        // The police body and the SuperSwitch bodies wait hidden; each names a car that loads.
        ASSERT_NE(car->copGraphicsParent.Get(), nullptr);
        EXPECT_TRUE(AllChildrenHidden(car->copGraphicsParent));
        ASSERT_FALSE(car->carsGraphicsParent.empty());
        bool titan = false;
        for (const quillory::Car::SuperSwitchData& body : car->carsGraphicsParent) {
            ASSERT_NE(body.carGraphics.Get(), nullptr) << body.carResourceName;
            EXPECT_TRUE(AllChildrenHidden(body.carGraphics)) << body.carResourceName;
            EXPECT_EQ(name.find(body.carResourceName), std::string::npos) << "never its own body";
            titan = titan || body.carResourceName.find("Titan") != std::string::npos;
        }
        EXPECT_TRUE(titan);

        if (car->isTank) {
            ++tanks;
            EXPECT_NE(car->myGraphicsParent->Find("Pivot/TurretParent/TurretFirePivot"), nullptr);
            EXPECT_TRUE(car->tankUpdate);
        }

        // Full throttle on open ground: it reaches its speed (the force overshoots the cap within a
        // step), its brush comes on and it burns fuel.
        quillory::GameStateManager::gameStarted = true;
        car->Activate();
        car->targetAccelerate = 1;
        StepFrames(240);
        const float speed = car->Body()->velocity.magnitude();
        EXPECT_GT(speed, car->maxSpeed * 0.95f);
        EXPECT_LT(speed, car->maxSpeed * 1.5f);
        EXPECT_NEAR(car->transform->position().y, 0.1f, 1e-4) << "it floats at its height";
        EXPECT_TRUE(car->ParticlesEnabled());
        EXPECT_LT(car->CurrentFuel(), car->fuelCapacity);
        quillory::GameStateManager::ResetStatesToDefault();
        engine::Object::DestroyImmediate(object);
    }
    EXPECT_GE(tanks, 1);
}

TEST_F(CarTemplatesTest, ThePowerUpTemplatesAreCarsAndTheTitanIsATank) {
    for (const char* name : {"Car_09_Celerator", "Carb_Titan_01"}) {
        SCOPED_TRACE(name);
        engine::GameObject* object = engine::Object::Instantiate(name);
        ASSERT_NE(object, nullptr);
        quillory::Car* car = object->GetComponent<quillory::Car>();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->isTank, std::string(name).find("Titan") != std::string::npos);
    }
}

} // namespace
