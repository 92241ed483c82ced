/*
 * Checks how physics settings and scene-authored physics components get from JSON into live
 * objects. One group hands JSON text straight to the settings parser and inspects the parsed value
 * or the error string. The fixture-based tests go through the running engine instead: they write a
 * settings file and rebuild the physics system, or load a scene and then query its components and
 * cast rays. Rejected input is matched by a fragment of its message, so the surrounding wording
 * may vary.
 */
#include "engine/core/Log.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/LayerMask.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using engine::PhysicsSettings;

// A layer's number is its position in the array, empty names included, which makes Police 8 and
// Pickups 9. An ignored pair may use names or plain numbers, and 14 is accepted although the list
// stops at 9.
TEST(PhysicsSettingsTest, ReadsLayersGravityAndIgnoredPairs) {
    auto s =
        PhysicsSettings::Parse(R"({"gravity": [0, -20, 0], "layers": ["Default", "", "", "", "", "UI", "", "",
        "Police", "Pickups"], "ignoreCollisions": [["Police", "Pickups"], [14, 8]]})",
                               "config/physics.json");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s.value().gravity.y, -20.0f);
    EXPECT_EQ(s.value().layerNames[9], "Pickups");
    EXPECT_EQ(s.value().layerNames[2], "");
    // Row 8 holds one bit per other layer, and a cleared bit means the pair is ignored. The pair
    // is listed once but must be cleared in both rows, 8 and 9.
    EXPECT_EQ((s.value().collisionMatrix[8] >> 9) & 1u, 0u);
    EXPECT_EQ((s.value().collisionMatrix[9] >> 8) & 1u, 0u);
    EXPECT_EQ((s.value().collisionMatrix[14] >> 8) & 1u, 0u);
    // Police was named in two ignored pairs, yet its bit against itself stays set.
    EXPECT_EQ((s.value().collisionMatrix[8] >> 8) & 1u, 1u);
}

TEST(PhysicsSettingsTest, BrokenSettingsNameTheFileAndThePath) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[1]", "config/physics.json: expected an object"},
        {"{", "config/physics.json: malformed JSON"},
        {R"({"gravity": [0, "down", 0]})", "config/physics.json: gravity: expected three numbers"},
        {R"({"layers": ["Default", 3]})", "config/physics.json: layers[1]: expected a text, found a number"},
        {R"({"ignoreCollisions": [["Default", "Nowhere"]]})",
         "config/physics.json: ignoreCollisions[0][1]: no layer is named \"Nowhere\""},
        {R"({"ignoreCollisions": [[0, 40]]})",
         "config/physics.json: ignoreCollisions[0][1]: layer 40 is outside 0..31"},
        {R"({"ignoreCollisions": [[0]]})", "config/physics.json: ignoreCollisions[0]: expected a pair"},
        {R"({"gravty": [0, 0, 0]})", "config/physics.json: gravty: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = PhysicsSettings::Parse(c.text, "config/physics.json");
        // A failed ASSERT leaves the whole test, so the cases after it do not run.
        ASSERT_FALSE(s);
        EXPECT_NE(s.error().find(c.error), std::string::npos) << s.error();
    }
}

class PhysicsDataTest : public physics_testing::PhysicsFixture {};

// The system reads assets/config/physics.json when it starts; a broken file leaves the defaults.
TEST_F(PhysicsDataTest, SystemReadsTheProjectSettings) {
    std::filesystem::create_directories(AssetsDir() / "config");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // system below reads it.
    std::ofstream(AssetsDir() / "config" / "physics.json")
        << R"({"gravity": [0, -2, 0], "layers": ["Default", "", "", "", "", "", "", "", "Police"],
              "ignoreCollisions": [["Police", "Default"]]})";
    // Assigning alone would construct the new system while the old one still lives; resetting
    // first keeps the two from overlapping.
    physics.reset();
    physics = std::make_unique<engine::PhysicsSystem>(Engine());
    EXPECT_EQ(engine::Physics::gravity().y, -2.0f);
    // The file lists Police before Default; asking with the numbers swapped must give the same
    // answer.
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(0, 8));
    EXPECT_EQ(engine::LayerMask::NameToLayer("Police"), 8);

    // Opening the stream again truncates the file, so nothing of the earlier settings remains in
    // it.
    std::ofstream(AssetsDir() / "config" / "physics.json") << R"({"layers": 5})";
    physics.reset();
    // The capture has to exist before the constructor runs, because the settings error is logged
    // there.
    engine::LogCapture log;
    engine::Log::SetQuiet(true);
    physics = std::make_unique<engine::PhysicsSystem>(Engine());
    engine::Log::SetQuiet(false);
    EXPECT_TRUE(log.Contains("config/physics.json: layers: expected an array"));
    // The previous system had -2 here, so this also shows that its values do not carry over.
    EXPECT_EQ(engine::Physics::gravity().y, -9.81f);
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(0, 8));
}

// Scenes author the bodies and colliders; a field of the wrong type is an error naming the file
// and the path.
TEST_F(PhysicsDataTest, ScenesAuthorBodiesAndColliders) {
    auto loaded = LoadSceneJson("Yard", R"({"objects": [
        {"name": "Crate", "layer": 9, "components": [
            {"type": "Rigidbody", "mass": 4, "drag": 0.5, "isKinematic": true, "useGravity": false,
             "constraints": "FreezeRotation", "centerOfMass": [0, -0.5, 0]},
            {"type": "BoxCollider", "center": [0, 1, 0], "size": [2, 2, 2], "isTrigger": true},
            {"type": "SphereCollider", "radius": 0.75, "enabled": false},
            {"type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": 2}]}]})");
    ASSERT_TRUE(loaded) << loaded.error();
    engine::GameObject* crate = engine::GameObject::Find("Crate");
    ASSERT_NE(crate, nullptr);
    auto* rb = crate->GetComponent<engine::Rigidbody>();
    EXPECT_EQ(rb->mass, 4.0f);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_EQ(rb->constraints, engine::RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(rb->centerOfMass.y, -0.5f);
    auto* box = crate->GetComponent<engine::BoxCollider>();
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->size.x, 2.0f);
    EXPECT_FALSE(crate->GetComponent<engine::SphereCollider>()->enabled);
    EXPECT_EQ(crate->GetComponent<engine::CapsuleCollider>()->direction, 2);
    // The capsule lies along z: a ray across x at z = 1.4 still meets it, the sphere is off.
    EXPECT_TRUE(engine::Physics::Raycast({-5, 0, 1.4f}, engine::Vector3::right, 10.0f,
                                         engine::Physics::AllLayers,
                                         engine::QueryTriggerInteraction::Ignore));
    // Half of height 3 is 1.5, rounded ends included: the ray at 1.4 passes 0.1 inside one tip,
    // while this one at -1.6 passes 0.1 beyond the other.
    EXPECT_FALSE(engine::Physics::Raycast({-5, 0, -1.6f}, engine::Vector3::right, 10.0f,
                                          engine::Physics::AllLayers,
                                          engine::QueryTriggerInteraction::Ignore));

    struct Case {
        const char* component;
        const char* error;
    };
    const Case cases[] = {
        {R"({"type": "BoxCollider", "size": "big"})", "scenes/Bad.json: objects[0].components[0].size"},
        {R"({"type": "Rigidbody", "mass": "heavy"})", "scenes/Bad.json: objects[0].components[0].mass"},
        {R"({"type": "Rigidbody", "constraints": "FreezeEverything"})", "unknown value \"FreezeEverything\""},
        {R"({"type": "SphereCollider", "isTrigger": 1})", "objects[0].components[0].isTrigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        engine::LogCapture log;
        engine::Log::SetQuiet(true);
        // Each component is wrapped as the only one of the only object, which is why the expected
        // paths start with objects[0].components[0].
        auto bad = LoadSceneJson("Bad", std::string(R"({"objects": [{"name": "X", "components": [)") +
                                            c.component + "]}]}");
        // Logging is restored before the ASSERT, since a failure there returns at once and would
        // leave it quiet for later tests.
        engine::Log::SetQuiet(false);
        ASSERT_FALSE(bad);
        EXPECT_NE(bad.error().find(c.error), std::string::npos) << bad.error();
    }
}

} // namespace
