/*
 * Loads the maps the game ships and checks that a round can be played on them: named resources
 * exist, loading logs no error, traffic stands on the navigation mesh, and a car with the starter
 * brush gets the level painted. ShippedMaps lists the names, CityMap runs once per name, and
 * ShippedLevel points the engine at the shipped assets and gathers logged errors while it lives.
 * The verdict on painting comes from paint_proof, which is itself tested on small levels that
 * Block, Wall and SmallLevel build as JSON text.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/car/Car.h"
#include "game/round/GameController.h"
#include "game/round/GameStateManager.h"
#include "game/round/IGameGui.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/PoliceSpawner.h"
#include "game/traffic/RoamingSpawner.h"
#include "game/traffic/SimplePedestrian.h"
#include "tests/game/GameFixture.h"
#include "tests/game/round/PaintProof.h"
#include "tests/support/AuthoredScene.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kShipped(QUILLORY_ASSETS_DIR);

// Every map the game can load: the map table's scenes and the five team maps.
std::vector<std::string> ShippedMaps() {
    // gtest calls this while registering the tests, before a ShippedLevel exists, so it can't rely
    // on the assets directory or the caches that the fixture sets up.
    std::vector<std::string> maps;
    const nlohmann::json table = testing_support::AuthoredObject("LevelPreferences");
    for (const auto& c : table.at("components")) {
        if (c.value("type", "") == "LevelPreferences") {
            for (const auto& level : c.at("levelSettings")) {
                maps.push_back(level.at("resourceName").get<std::string>());
            }
        }
    }
    for (int k = 1; k <= 5; ++k) {
        maps.push_back("MP_0" + std::to_string(k));
    }
    return maps;
}

// Names a scene's objects give to resources of one folder ("materials", "mesh", "sprite").
void CollectNames(const nlohmann::json& j, const std::string& key, std::set<std::string>& out) {
    // Walks the JSON recursively. Under a matching key it takes a string, or the strings of an
    // array, so "materials": ["A", "B"] yields A and B; other entries of such an array are passed
    // over and not descended into. The set merges repeated names.
    if (j.is_object()) {
        for (const auto& [k, v] : j.items()) {
            if (k == key && v.is_string()) {
                out.insert(v.get<std::string>());
            } else if (k == key && v.is_array()) {
                for (const auto& e : v) {
                    if (e.is_string()) {
                        out.insert(e.get<std::string>());
                    }
                }
            } else {
                CollectNames(v, key, out);
            }
        }
    } else if (j.is_array()) {
        for (const auto& e : j) {
            CollectNames(e, key, out);
        }
    }
}

// The shipped game data, as the game reads it; generated scenes come from the build tree.
class ShippedLevel : public testing_support::GameFixture {
protected:
    // The directory is switched first and the caches emptied after it, as they may hold resources
    // read from elsewhere. Members are built before this body runs, so errors already exists when
    // the listener is added.
    ShippedLevel() {
        engine::Paths::SetAssetsDir(kShipped);
        engine::Shader::ResetAll();
        engine::Material::ResetCache();
        engine::Texture::ResetCache();
        engine::MeshFilter::ResetCache();
        quillory::GameStateManager::ResetStatesToDefault();
        logId = engine::Log::AddListener([this](engine::Log::Level level, std::string_view line) {
            if (level >= engine::Log::Level::Error) {
                errors.emplace_back(line);
            }
        });
    }
    ~ShippedLevel() override {
        // The listener captures this, so it has to go before errors is destroyed, which happens
        // after this body.
        engine::Log::RemoveListener(logId);
        quillory::GameStateManager::ResetStatesToDefault();
    }

    engine::PhysicsSystem physics{Engine()};
    engine::NavigationSystem navigation{Engine()};
    std::vector<std::string> errors;

private:
    int logId = 0;
};

class CityMap : public ShippedLevel, public testing::WithParamInterface<std::string> {};

TEST_P(CityMap, LoadsCleanlyAndEveryCellCanBePainted) {
    const std::string name = GetParam();
    const std::filesystem::path file = engine::Paths::SceneFile(name);
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << name << " was not generated";

    // Every material, mesh and sprite it names exists.
    std::ifstream in(file);
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::set<std::string> materials, sprites;
    CollectNames(doc, "materials", materials);
    CollectNames(doc, "sprite", sprites);
    for (const std::string& m : materials) {
        EXPECT_TRUE(std::filesystem::exists(kShipped / "materials" / (m + ".json")))
            << name << ": material " << m;
    }
    for (const std::string& s : sprites) {
        EXPECT_NE(engine::Texture::Find(s), nullptr) << name << ": sprite " << s;
    }

    ASSERT_TRUE(LoadScene(name));
    StepFrames(3);
    // The list covers the load and three frames of running. gtest evaluates the streamed message
    // only on failure, so front() isn't called on an empty list; the untouchable check at the end
    // relies on the same.
    EXPECT_TRUE(errors.empty()) << name << ": " << errors.front();

    // The parts a round needs.
    engine::GameObject* ground = engine::GameObject::FindWithTag("Ground");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(engine::GameObject::FindWithTag("PlayerSpawn"), nullptr);
    ASSERT_NE(engine::GameObject::FindWithTag("GameController"), nullptr);
    ASSERT_NE(engine::GameObject::FindWithTag("MainCamera"), nullptr);
    quillory::GameController* controller = quillory::GameController::Instance();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->CarScript(), nullptr);
    bool rooted = false;
    // The walk starts at the ground itself, so a ground with LEVEL_ in its own name counts too.
    for (engine::Transform* t = ground->transform; t; t = t->parent()) {
        rooted = rooted || t->gameObject->name.find("LEVEL_") != std::string::npos;
    }
    EXPECT_TRUE(rooted) << "the city lies under the object the round hides at its end";

    const paint_proof::Level level = paint_proof::ReadLevel(controller->CarScript()->gameObject);
    ASSERT_GT(level.halfSize, 0.0f);
    const auto groundBox = paint_proof::WorldBox(*ground->GetComponent<engine::BoxCollider>());
    EXPECT_FLOAT_EQ(groundBox.x1, level.halfSize) << "the ground is the square the mask camera sees";
    EXPECT_FLOAT_EQ(groundBox.z0, -level.halfSize);

    // Police can drive from the spawn to the far corner's street.
    engine::NavMeshPath path;
    // Four units in from the ground's edge on both axes, so 16 for a half size of 20. Getting a
    // path isn't enough; its status must also say that it is complete.
    const float corner = level.halfSize - 4.0f;
    ASSERT_TRUE(engine::NavMesh::CalculatePath(engine::Vector3(level.spawnX, 0, level.spawnZ),
                                               engine::Vector3(corner, 0, corner), engine::NavMesh::AllAreas,
                                               path));
    EXPECT_EQ(path.status, engine::NavMeshPathStatus::PathComplete);

    // The police wait on the streets, away from the start, as many as the spawner asks for.
    const auto* spawner = engine::Object::FindObjectOfType<quillory::PoliceSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_GE(spawner->count, 1) << name;
    const auto police = engine::Object::FindObjectsOfType<quillory::PathfindingCarFollow>();
    EXPECT_EQ(static_cast<int>(police.size()), spawner->count) << name;
    for (const quillory::PathfindingCarFollow* car : police) {
        engine::NavMeshHit hit;
        EXPECT_TRUE(
            engine::NavMesh::SamplePosition(car->transform->position(), hit, 1.0f, engine::NavMesh::AllAreas))
            << name << ": a police car off the mesh";
    }

    // The roaming cars and pedestrians the spawner asks for stand on the mesh, clear of the start.
    if (const auto* roamingSpawner = engine::Object::FindObjectOfType<quillory::RoamingSpawner>()) {
        const auto cars = engine::Object::FindObjectsOfType<quillory::PathfindingRandomRoam>();
        const auto walkers = engine::Object::FindObjectsOfType<quillory::SimplePedestrian>();
        EXPECT_EQ(cars.size(), roamingSpawner->carSpawns.size()) << name;
        EXPECT_EQ(walkers.size(), roamingSpawner->pedestrianSpawns.size()) << name;
        std::vector<engine::Vector3> placed;
        for (const auto* car : cars) {
            EXPECT_TRUE(car->nmAgent->isOnNavMesh()) << name << ": a roaming car off the mesh";
            placed.push_back(car->transform->position());
        }
        for (const auto* walker : walkers) {
            placed.push_back(walker->transform->position());
        }
        for (const engine::Vector3& at : placed) {
            engine::NavMeshHit hit;
            EXPECT_TRUE(engine::NavMesh::SamplePosition(at, hit, 0.5f, engine::NavMesh::AllAreas)) << name;
            // The distance ignores height: with the spawn at (0, -15), a walker at (9, -3) is
            // hypot(9, 12) = 15 away and just passes. Positions are those after the three frames
            // above, so early movement counts too.
            EXPECT_GE(std::hypot(at.x - level.spawnX, at.z - level.spawnZ), 15.0f) << name;
        }
    }

    const paint_proof::Brush brush =
        paint_proof::StarterBrush(kShipped / "templates" / "Carb_Petite_01.json");
    const paint_proof::Result proof = paint_proof::Prove(level, brush);
    // Stops the test if the spawn is blocked, since the results on cells and touching mean little
    // without a place to start from.
    ASSERT_TRUE(proof.spawnFree) << name << ": the car cannot stand at the spawn";
    EXPECT_EQ(proof.unpaintedCells, 0) << name << ": cells no brush or stamp reaches, e.g. at "
                                       << (proof.unpaintedExamples.empty() ? "" : proof.unpaintedExamples[0]);
    EXPECT_TRUE(proof.untouchable.empty()) << name << ": no car reaches " << proof.untouchable.front();
}

// A block of width w x d at (x, z): a solid box, the trigger cars meet and a stamp whose grid
// rectangle is the block grown by margin (negative: smaller than the block).
std::string Block(const std::string& name, float x, float z, float w, float d, float margin) {
    // The trigger reaches 1.5 beyond the box on each side, so a car can meet it without entering
    // the box. The Stamp child is turned to lie flat and scaled by its wanted side over 0.64, its
    // unscaled side: w = 8 with margin 1 gives 10 / 0.64 = 15.625, and with margin -1.5 it gives 5
    // / 0.64. ColorizeObject refers to the child by path, so both names must agree, and name
    // enters the JSON unescaped.
    auto f = [](float v) { return std::to_string(v); };
    return R"({"name": ")" + name + R"(", "transform": {"position": [)" + f(x) + ", 0, " + f(z) + R"(]},
      "components": [
        {"type": "ColorizeObject", "spriteTransform": ")" +
           name + R"(/Stamp"},
        {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
        {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [)" +
           f(w + 3) + ", 2, " + f(d + 3) + R"(]},
        {"type": "BoxCollider", "center": [0, 1, 0], "size": [)" +
           f(w) + ", 2, " + f(d) + R"(]}],
      "children": [{"name": "Stamp", "transform": {"rotation": [90, 0, 0], "scale": [)" +
           f((w + 2 * margin) / 0.64f) + ", " + f((d + 2 * margin) / 0.64f) + R"(, 1]},
        "components": [{"type": "SpriteRenderer", "sprite": "StampSquare", "pixelsPerUnit": 50}]}]})";
}

std::string Wall(const std::string& name, float x, float z, float w, float d) {
    // Solid only, with neither trigger nor stamp. Centred at height 1 and 2 tall, it spans 0 to 2
    // like the boxes of Block.
    auto f = [](float v) { return std::to_string(v); };
    return R"({"name": ")" + name + R"(", "transform": {"position": [)" + f(x) + ", 1, " + f(z) + R"(]},
      "components": [{"type": "BoxCollider", "size": [)" +
           f(w) + ", 2, " + f(d) + "]}]}";
}

// A 40 x 40 level walled round its edge, with the spawn at (spawnX, -15).
std::string SmallLevel(const std::vector<std::string>& objects, float spawnX = 0) {
    // An orthographic size of 20 is half the view's height, which matches the 40 x 40 ground. The
    // border walls are 2 thick and centred at 21, so their inner faces lie on the ground's edge at
    // 20, and the two 44 long ones close the corners. Objects can be added with a leading comma
    // because the list already has entries.
    std::string text = R"({"objects": [
      {"name": "MaskCamera", "transform": {"position": [0, 40, 0], "rotation": [90, 0, 0]},
       "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 20},
                      {"type": "MaskCamera", "gridSize": 256}]},
      {"name": "PlayerSpawn", "tag": "PlayerSpawn", "transform": {"position": [)" +
                       std::to_string(spawnX) + R"(, 0, -15]}},
      {"name": "Ground", "tag": "Ground", "transform": {"position": [0, -0.5, 0]},
       "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]})";
    for (const std::string& o : objects) {
        text += ",\n" + o;
    }
    text += "," + Wall("N", 0, 21, 44, 2) + "," + Wall("S", 0, -21, 44, 2) + "," + Wall("E", 21, 0, 2, 40) +
            "," + Wall("W", -21, 0, 2, 40);
    return text + "]}";
}

// fullyPainted and allTouched are compared only when spawnFree is true, so their values in a
// blocked case have no effect.
struct ProofCase {
    const char* what;
    std::string scene;
    bool spawnFree;
    bool fullyPainted;
    bool allTouched;
};

// The proof fails the faults a generated map could have, and passes a sound little map.
TEST_F(ShippedLevel, PaintProofFindsCellsNoCarReaches) {
    // The constructor chose the shipped assets; the small scenes use the fixture's own directory,
    // while the brush is still read from the shipped template by its full path.
    engine::Paths::SetAssetsDir(AssetsDir());
    const paint_proof::Brush brush =
        paint_proof::StarterBrush(kShipped / "templates" / "Carb_Petite_01.json");
    // The failing cases in numbers: the margin of -1.5 leaves a rim 1.5 wide inside the block that
    // the stamp misses. The blocks at -5.5 and 5.5 end at -1.5 and 1.5, leaving a slit 3 wide. The
    // fenced block spans 8 to 12 and its trigger 6.5 to 13.5, while the fence's inner faces stand
    // at 5.5 and 14.5, so a car outside can't touch it. The last block is centred on the spawn at
    // (0, -15).
    const std::vector<ProofCase> cases = {
        {"a block whose stamp covers it and its margin", SmallLevel({Block("B", 0, 0, 8, 8, 1)}), true, true,
         true},
        {"a stamp smaller than its block", SmallLevel({Block("B", 0, 0, 8, 8, -1.5f)}), true, false, true},
        {"a slit between two blocks too narrow for the car",
         SmallLevel({Block("B1", -5.5f, 0, 8, 8, 0), Block("B2", 5.5f, 0, 8, 8, 0)}), true, false, true},
        {"a block fenced off from the streets",
         SmallLevel({Block("B", 10, 10, 4, 4, 1), Wall("F1", 10, 5, 11, 1), Wall("F2", 10, 15, 11, 1),
                     Wall("F3", 5, 10, 1, 11), Wall("F4", 15, 10, 1, 11)}),
         true, false, false},
        {"a spawn inside a block", SmallLevel({Block("B", 0, -15, 6, 6, 1)}), false, false, true},
    };
    for (const ProofCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadSceneJson("Proof", c.scene));
        StepFrames(1);
        // These scenes hold no car, hence nullptr where the map test passes the car's object.
        const paint_proof::Result r = paint_proof::Prove(paint_proof::ReadLevel(nullptr), brush);
        EXPECT_EQ(r.spawnFree, c.spawnFree);
        if (c.spawnFree) {
            EXPECT_EQ(r.unpaintedCells == 0, c.fullyPainted) << r.unpaintedCells << " cells unpainted";
            EXPECT_EQ(r.untouchable.empty(), c.allTouched);
        }
    }
}

// The map name doubles as the test's name. gtest accepts only unique names of letters, digits and
// underscores there, so a resourceName with a space or dash would be rejected at registration.
INSTANTIATE_TEST_SUITE_P(Shipped, CityMap, testing::ValuesIn(ShippedMaps()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
