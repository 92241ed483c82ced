/*
 * Builds the shipped car templates in a live scene and checks that each car is wired, drives and
 * changes size as the game code expects. The fixture copies real asset folders into the test's own
 * directory, and the car table in the loader scene supplies the names to create. Two tests walk
 * through that table, destroying each car before the next is made; the third loads two templates
 * by name without running a frame. Round state is static and outlives a car, so it is put back
 * after each drive and again when the fixture goes.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/fx/ScaleObject.h"
#include "tests/game/GameFixture.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// The resource names of the shipped car table.
std::vector<std::string> TableCars() {
    // Read from the source assets, not from AssetsDir(), because scenes is not among the folders
    // the fixture copies. If the file cannot be opened, parse gets empty input and throws, so the
    // test fails instead of looping over no cars.
    std::ifstream in(std::filesystem::path(QUILLORY_ASSETS_DIR) / "scenes" / "Loader.json");
    const nlohmann::json loader = nlohmann::json::parse(in);
    std::vector<std::string> names;
    // Indexing const JSON needs the key to be there, so objects, carSettings and resourceName are
    // required. components and type are read through value() with a default and may be missing.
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

// Looks at the direct children and their own flags, so a child does not count as hidden merely
// because a parent is switched off. A body without children returns false, which catches a
// template that lost its parts.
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
        // Runs before the test body, so the templates are in place for the first Instantiate.
        // Subfolders come along because of the recursive option; with no overwrite option, copy
        // throws if a file is already there.
        for (const char* folder : {"templates", "materials", "meshes"}) {
            std::filesystem::copy(std::filesystem::path(QUILLORY_ASSETS_DIR) / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive);
        }
    }
    // Needed as well as the reset at the end of each drive: a failed ASSERT leaves the test early,
    // possibly with gameStarted still true, and the destructor runs even then.
    ~CarTemplatesTest() override { quillory::GameStateManager::ResetStatesToDefault(); }

    // Constructed after the base fixture, whose Engine() it takes, and destroyed before it, so the
    // physics system does not outlive its engine.
    engine::PhysicsSystem physics{Engine()};
};

// A failed ASSERT ends the whole test, so later cars go unchecked, while a failed EXPECT lets the
// loop carry on. The trace adds the car's name to either message.
TEST_F(CarTemplatesTest, EveryCarOfTheTableDrivesPaintsAndCarriesItsSkinsAndPowerUpBodies) {
    const std::vector<std::string> cars = TableCars();
    // Pins the length of the table: a car added or removed must be matched here. It also keeps the
    // loop from passing on an empty list.
    ASSERT_EQ(cars.size(), 12u);
    // The box is 1 high and its object sits at -0.5, which puts the top face at y = 0. At 2000
    // units a side it reaches 1000 units from the origin each way, leaving room for a long
    // straight drive.
    ASSERT_TRUE(LoadSceneJson("Yard", R"({"objects": [{"name": "Ground", "tag": "Ground",
        "transform": {"position": [0, -0.5, 0]}, "components": [{"type": "BoxCollider", "size": [2000, 1, 2000]}]}]})"));
    // Counts the cars that enter the tank branch, so the check after the loop fails if no car of
    // the table is a tank and that branch was never run.
    int tanks = 0;
    for (const std::string& name : cars) {
        SCOPED_TRACE(name);
        engine::GameObject* object =
            engine::Object::Instantiate(name, engine::Vector3(0, 0.1f, 0), engine::Quaternion::identity);
        ASSERT_NE(object, nullptr);
        quillory::Car* car = object->GetComponent<quillory::Car>();
        ASSERT_NE(car, nullptr);
        // The checks below read the car after a full frame, so they also cover what it sets up on
        // its first update and not just what the template stores.
        StepFrames(1);
        EXPECT_EQ(object->tag, "Player");

        // The parts the car drives, steers and rolls, on a body that shows.
        ASSERT_NE(car->myGraphicsParent.Get(), nullptr);
        // A slash steps down to a child, so each front wheel must hang under its own steering
        // pivot. activeInHierarchy also fails when a parent of the part is switched off.
        for (const char* part : {"Pivot", "WheelFLPivot/WheelFL", "WheelFRPivot/WheelFR", "WheelsRear"}) {
            engine::Transform* found = car->myGraphicsParent->Find(part);
            ASSERT_NE(found, nullptr) << part;
            EXPECT_TRUE(found->gameObject->activeInHierarchy()) << part;
        }
        EXPECT_FALSE(car->myCachedRenderers.empty());

        // Colliders: the front box by name, the painting collider, the pick-up collider on layer 9,
        // and the body's own box, which the size-changing power-ups resize.
        ASSERT_NE(car->myCollider.Get(), nullptr);
        // The solid box must be on the car's root object itself. The pick-up and body boxes below
        // have to be triggers, so they report overlaps without pushing the car about.
        EXPECT_EQ(car->myCollider->gameObject, object);
        EXPECT_FALSE(car->myCollider->isTrigger);
        ASSERT_NE(car->myCollectableCollider.Get(), nullptr);
        EXPECT_EQ(car->myCollectableCollider->gameObject->layer, 9);
        EXPECT_EQ(car->myCollectableCollider->gameObject->tag, "Player");
        EXPECT_TRUE(car->myCollectableCollider->isTrigger);
        ASSERT_NE(car->myFrontCollider.Get(), nullptr);
        EXPECT_EQ(car->myFrontCollider->gameObject->name, "FrontCollider");
        ASSERT_NE(car->myObjectCollider.Get(), nullptr);
        EXPECT_EQ(car->myObjectCollider->gameObject->tag, "ObjectCollider");
        EXPECT_TRUE(car->myObjectCollider->isTrigger);
        // Searches the car's own hierarchy for a collider with the pick-up layer, tag and trigger
        // flag. The field checked above could point to an object elsewhere; this proves that such
        // a collider sits under the car.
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
        // The list holds names rather than textures, so a misspelt entry shows up when it is
        // looked up. The message gives the name that was not found.
        for (const std::string& skin : car->skins) {
            EXPECT_NE(engine::Texture::Find(skin), nullptr) << skin;
        }

        // The police body and the SuperSwitch bodies wait hidden; each names a car that loads.
        ASSERT_NE(car->copGraphicsParent.Get(), nullptr);
        EXPECT_TRUE(AllChildrenHidden(car->copGraphicsParent));
        ASSERT_FALSE(car->carsGraphicsParent.empty());
        // One body whose name contains Titan, such as Carb_Titan_01, is enough to set this, but it
        // starts false again for each car, so each must carry one.
        bool titan = false;
        for (const quillory::Car::SuperSwitchData& body : car->carsGraphicsParent) {
            ASSERT_NE(body.carGraphics.Get(), nullptr) << body.carResourceName;
            EXPECT_TRUE(AllChildrenHidden(body.carGraphics)) << body.carResourceName;
            // A substring test, stricter than comparing for equality: a body also fails when its
            // name is just a part of the car's own name. A switch therefore cannot hand the car
            // the body it already has.
            EXPECT_EQ(name.find(body.carResourceName), std::string::npos) << "never its own body";
            titan = titan || body.carResourceName.find("Titan") != std::string::npos;
        }
        EXPECT_TRUE(titan);

        // The freeze effect a team match shows, and the shells a tank body fires.
        engine::Transform* freeze = object->transform->Find("LightningParticle(Clone)");
        ASSERT_NE(freeze, nullptr);
        EXPECT_NE(freeze->gameObject->GetComponentInChildren<engine::ParticleSystem>(true), nullptr);
        // Asked of all cars and not just of tanks, because each one carries a Titan body it can
        // switch to. The templates must exist as files; they are not instantiated here.
        for (const std::string& shell : {car->projectilePrefab, car->projectileGrayPrefab}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(AssetsDir() / "templates" / (shell + ".json")))
                << shell;
        }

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
        // For a car with a maxSpeed of 14 the window runs from 13.3 to 21. The upper side is wide
        // because of the overshoot; the lower side proves that the drive force is strong enough to
        // get there.
        EXPECT_GT(speed, car->maxSpeed * 0.95f);
        EXPECT_LT(speed, car->maxSpeed * 1.5f);
        // The spawn height must survive the whole drive to within 1e-4, so sinking to the ground
        // at y = 0 or bouncing off it fails.
        EXPECT_NEAR(car->transform->position().y, 0.1f, 1e-4) << "it floats at its height";
        EXPECT_TRUE(car->ParticlesEnabled());
        EXPECT_LT(car->CurrentFuel(), car->fuelCapacity);
        quillory::GameStateManager::ResetStatesToDefault();
        // Removed at once and not at the end of a frame, because the next car is created at the
        // very same point and would otherwise overlap this one.
        engine::Object::DestroyImmediate(object);
    }
    EXPECT_GE(tanks, 1);
}

// No frame is stepped here, so the references checked below must already be set when Instantiate
// returns.
TEST_F(CarTemplatesTest, ThePowerUpTemplatesAreCarsAndTheTitanIsATank) {
    for (const char* name : {"Car_09_Celerator", "Carb_Titan_01"}) {
        SCOPED_TRACE(name);
        engine::GameObject* object = engine::Object::Instantiate(name);
        ASSERT_NE(object, nullptr);
        quillory::Car* car = object->GetComponent<quillory::Car>();
        ASSERT_NE(car, nullptr);
        // The expectation comes from the name: Car_09_Celerator has no Titan in it and must not be
        // a tank, Carb_Titan_01 must be one.
        EXPECT_EQ(car->isTank, std::string(name).find("Titan") != std::string::npos);
        // A SuperSwitch gives the switching car these colliders' sizes and centres.
        EXPECT_NE(car->myCollider.Get(), nullptr);
        EXPECT_NE(car->myCollectableCollider.Get(), nullptr);
        EXPECT_NE(car->myObjectCollider.Get(), nullptr);
        EXPECT_NE(car->myFrontCollider.Get(), nullptr);
        EXPECT_NE(car->fireParticles.Get(), nullptr);
    }
}

// Returns a copy, so a size recorded before a power-up keeps its value when the collider is
// resized later.
engine::Vector3 Size(const engine::Ref<engine::BoxCollider>& c) {
    return c->size;
}

// Compares axis by axis, so a failure shows which one is off, and leaves a small tolerance for
// float rounding and for scales that have eased to their target.
void ExpectVec(engine::Vector3 a, engine::Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// An effect the player sees: under the car's particles, drawn by the main camera (not the paint
// camera's layer 8), and idle until its power-up starts.
void ExpectIdleEffect(quillory::Car* car, engine::ParticleSystem* ps, const char* what) {
    // Guards the dereferences below. It returns from this helper alone; the calling test records
    // the failure and goes on.
    ASSERT_NE(ps, nullptr) << what;
    EXPECT_TRUE(ps->transform->IsChildOf(car->particlesParent.Get())) << what;
    EXPECT_NE(ps->gameObject->layer, 8) << what;
    EXPECT_NE(ps->gameObject->GetComponent<engine::ParticleSystemRenderer>(), nullptr) << what;
    // Idle means an active object with no live particles, not an object that is switched off.
    EXPECT_TRUE(ps->gameObject->activeInHierarchy()) << what;
    EXPECT_EQ(ps->particleCount(), 0) << what;
}

// The round is not started and the car is not activated, so it stands still while the power-up
// methods are called directly. The steps share one car and build on each other: each power-up must
// be ended before the next is measured.
TEST_F(CarTemplatesTest, EveryCarOfTheTableShowsEachPowerUpAndEasesItsSizeChanges) {
    const std::vector<std::string> cars = TableCars();
    ASSERT_FALSE(cars.empty());
    for (const std::string& name : cars) {
        SCOPED_TRACE(name);
        engine::GameObject* object =
            engine::Object::Instantiate(name, engine::Vector3(0, 0.1f, 0), engine::Quaternion::identity);
        ASSERT_NE(object, nullptr);
        quillory::Car* car = object->GetComponent<quillory::Car>();
        ASSERT_NE(car, nullptr);
        StepFrames(1);

        // Every body and the particles ease their scale.
        ASSERT_NE(car->particlesParent.Get(), nullptr);
        // The bodies and the particles hang under separate parents, so each needs a ScaleObject of
        // its own to follow a size change.
        std::vector<engine::Transform*> scaled{car->myGraphicsParent.Get(), car->copGraphicsParent.Get(),
                                               car->particlesParent.Get()};
        for (const quillory::Car::SuperSwitchData& body : car->carsGraphicsParent) {
            scaled.push_back(body.carGraphics.Get());
        }
        for (engine::Transform* body : scaled) {
            ASSERT_NE(body, nullptr);
            EXPECT_NE(body->gameObject->GetComponent<quillory::ScaleObject>(), nullptr)
                << body->gameObject->name;
        }

        ExpectIdleEffect(car, car->magnetParticles.Get(), "magnet");
        ExpectIdleEffect(car, car->brushUpParticles.Get(), "brushUp");
        ExpectIdleEffect(car, car->invisibilityParticles.Get(), "invisibility");
        ASSERT_GE(car->turboParticles.size(), 2u) << "a flame on each side";
        for (const auto& ps : car->turboParticles) {
            ExpectIdleEffect(car, ps.Get(), "turbo");
        }
        ASSERT_NE(car->turboShield.Get(), nullptr);
        EXPECT_FALSE(car->turboShield->activeSelf());
        EXPECT_TRUE(car->turboShield->transform->IsChildOf(car->particlesParent.Get()));
        // Kept for the turbo step further down, where sharedMesh is checked once the shield is
        // showing. Here the component merely has to exist.
        auto* shieldMesh = car->turboShield->GetComponent<engine::MeshFilter>();
        ASSERT_NE(shieldMesh, nullptr);
        EXPECT_NE(car->turboShield->GetComponent<engine::MeshRenderer>(), nullptr);

        // Each effect emits while its power-up runs and stops when it ends.
        struct Shown {
            const char* what;
            void (quillory::Car::*start)();
            void (quillory::Car::*end)();
            std::vector<engine::ParticleSystem*> systems;
        };
        std::vector<engine::ParticleSystem*> turbo;
        for (const auto& ps : car->turboParticles) {
            turbo.push_back(ps.Get());
        }
        const std::vector<Shown> shown{
            {"magnet",
             &quillory::Car::EnableCashOMagnet,
             &quillory::Car::DisableCashOMagnet,
             {car->magnetParticles.Get()}},
            {"brushUp",
             &quillory::Car::ActivateBrushUp,
             &quillory::Car::DeactivateBrushUp,
             {car->brushUpParticles.Get()}},
            {"turbo", &quillory::Car::ActivateTurbo, &quillory::Car::DeactivateTurbo, turbo},
            {"invisibility",
             &quillory::Car::ActivateInvisibility,
             &quillory::Car::DeactivateInvisibility,
             {car->invisibilityParticles.Get()}},
        };
        for (const Shown& effect : shown) {
            (car->*effect.start)();
            StepFrames(12);
            for (engine::ParticleSystem* ps : effect.systems) {
                EXPECT_GT(ps->particleCount(), 0) << effect.what;
            }
            if (effect.start == &quillory::Car::ActivateInvisibility) {
                // Every part of the body fades over the city drawn before it, and still casts a
                // shadow.
                StepFrames(20);
                ASSERT_FALSE(car->myCachedRenderers.empty());
                for (engine::MeshRenderer* renderer : car->myCachedRenderers) {
                    const auto& material = renderer->material();
                    const std::string& part = renderer->gameObject->name;
                    EXPECT_NEAR(material->GetFloat("_Alpha"), 0.3f, 0.05f) << part;
                    EXPECT_EQ(material->blend, engine::BlendMode::Alpha) << part;
                    EXPECT_GT(material->renderQueue, 2000) << part;
                    EXPECT_LT(material->renderQueue, 2500) << part;
                }
            }
            if (effect.start == &quillory::Car::ActivateTurbo) {
                EXPECT_TRUE(car->turboShield->activeInHierarchy());
                EXPECT_NE(shieldMesh->sharedMesh, nullptr) << "its mesh loads";
            }
            (car->*effect.end)();
            // The count looks at live particles, not at emission, so those already in the air need
            // time to die out after the effect ends.
            StepFrames(90);
            for (engine::ParticleSystem* ps : effect.systems) {
                EXPECT_EQ(ps->particleCount(), 0) << effect.what << " ends";
            }
            // Checked after each effect, not just after turbo, so no other power-up may leave the
            // shield on either.
            EXPECT_FALSE(car->turboShield->activeSelf());
        }

        // BrushUP: the body eases to 1.5 and back, the body box and the pick-up box grow 1.5 times
        // in x and z.
        const engine::Vector3 body = Size(car->myCollider);
        const engine::Vector3 pickUp = Size(car->myCollectableCollider);
        car->ActivateBrushUp();
        StepFrames(1);
        // Read after a single frame: the visible body must still be on its way between 1 and 1.5,
        // while the boxes checked next must already have their full new size. A box of 2 x 1 x 4
        // becomes 3 x 1 x 6.
        const float early = car->myGraphicsParent->localScale().x;
        EXPECT_GT(early, 1.0f) << "it eases";
        EXPECT_LT(early, 1.5f) << "it eases";
        ExpectVec(Size(car->myCollider), {body.x * 1.5f, body.y, body.z * 1.5f}, "BrushUP body box");
        ExpectVec(Size(car->myCollectableCollider), {pickUp.x * 1.5f, pickUp.y, pickUp.z * 1.5f},
                  "BrushUP pick-up box");
        StepFrames(60);
        ExpectVec(car->myGraphicsParent->localScale(), {1.5f, 1.5f, 1.5f}, "BrushUP body");
        ExpectVec(car->particlesParent->localScale(), {1.5f, 1.5f, 1.5f}, "BrushUP particles");
        car->DeactivateBrushUp();
        StepFrames(60);
        ExpectVec(car->myGraphicsParent->localScale(), {1, 1, 1}, "after BrushUP");
        ExpectVec(Size(car->myCollider), body, "after BrushUP");
        ExpectVec(Size(car->myCollectableCollider), pickUp, "after BrushUP");

        // Micromachine: both boxes to half their size.
        car->ActivateMicromachine();
        // No frame is stepped before this check, so the call itself must resize the boxes. Unlike
        // BrushUP it changes the height too: 2 x 1 x 4 becomes 1 x 0.5 x 2.
        ExpectVec(Size(car->myCollider), body * 0.5f, "Micromachine body box");
        ExpectVec(Size(car->myCollectableCollider), pickUp * 0.5f, "Micromachine pick-up box");
        StepFrames(60);
        ExpectVec(car->myGraphicsParent->localScale(), {0.5f, 0.5f, 0.5f}, "Micromachine body");
        car->DeactivateMicromachine();
        StepFrames(60);
        ExpectVec(Size(car->myCollectableCollider), pickUp, "after Micromachine");

        // SuperSwitch: the boxes of the body it drew, grown in from nothing.
        car->ActivateSuperSwitch();
        // The switch chooses the body itself, so the test finds out which one by matching
        // currentGraphicsParent against the list. The pointer aims into carsGraphicsParent and is
        // good only while that list stays unchanged.
        const quillory::Car::SuperSwitchData* drawn = nullptr;
        for (const quillory::Car::SuperSwitchData& data : car->carsGraphicsParent) {
            drawn = data.carGraphics.Get() == car->currentGraphicsParent ? &data : drawn;
        }
        ASSERT_NE(drawn, nullptr);
        StepFrames(1);
        EXPECT_LT(drawn->carGraphics->localScale().x, 0.5f) << "it grows in";
        {
            // The holder is switched off before the second car is created under it, so that car is
            // never active in the scene and serves purely as a source of collider sizes.
            // Destroying the holder removes it too.
            engine::GameObject* holder = engine::GameObject::Create("Holder");
            holder->SetActive(false);
            engine::GameObject* other =
                engine::Object::Instantiate(drawn->carResourceName, holder->transform);
            ASSERT_NE(other, nullptr);
            quillory::Car* source = other->GetComponent<quillory::Car>();
            ExpectVec(Size(car->myCollectableCollider), Size(source->myCollectableCollider),
                      "SuperSwitch pick-up box");
            ExpectVec(Size(car->myCollider), Size(source->myCollider), "SuperSwitch body box");
            engine::Object::DestroyImmediate(holder);
        }
        car->DeactivateSuperSwitch();
        // Again without a frame in between: ending the switch must restore the car's own box
        // within the call.
        ExpectVec(Size(car->myCollectableCollider), pickUp, "after SuperSwitch");
        engine::Object::DestroyImmediate(object);
    }
}

} // namespace
