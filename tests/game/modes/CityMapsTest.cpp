/*
 * Checks the shipped city maps both as data and as a running game, and uses tiny made-up levels to
 * show that the paint proof can fail. Where a test reads a scene's JSON it does so before loading
 * it, then reads the loaded map into one paint_proof::Level and measures spawns, roads and props
 * against its solids and size. The fixtures build on each other: ShippedLevel points the engine at
 * the shipped data and gathers logged errors, CityMap adds the distance and traffic checks, and
 * TeamMap reuses the distance check for team starts. Asset folder, resource caches and state flags
 * are global, so the fixture sets them anew for each test.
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
#include "game/city/Waypoint.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/modes/GameController.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/PoliceSpawner.h"
#include "game/traffic/RoamingSpawner.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/SimplePedestrian.h"
#include "game/traffic/WaypointCarFollow.h"
#include "tests/game/GameFixture.h"
#include "tests/game/paint/PaintProof.h"
#include "tests/support/AuthoredScene.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kShipped(QUILLORY_ASSETS_DIR);

// Every map the game can load: the map table's scenes and the five team maps.
std::vector<std::string> ShippedMaps() {
    // Runs while gtest registers the parameterized tests, before any fixture exists, so it must
    // not rely on what ShippedLevel sets up. Components of another type in the preferences object
    // are passed over; a missing "components", "levelSettings" or "resourceName" throws.
    std::vector<std::string> maps;
    const nlohmann::json table = testing_support::AuthoredObject("LevelPreferences");
    for (const auto& c : table.at("components")) {
        if (c.value("type", "") == "LevelPreferences") {
            for (const auto& level : c.at("levelSettings")) {
                maps.push_back(level.at("resourceName").get<std::string>());
            }
        }
    }
    // Gives MP_01 to MP_05. These names are added without a look at the table, so the table must
    // not list them too: each entry becomes a test name, and gtest refuses duplicates.
    for (int k = 1; k <= 5; ++k) {
        maps.push_back("MP_0" + std::to_string(k));
    }
    return maps;
}

// Names a scene's objects give to resources of one folder ("materials", "mesh", "sprite").
void CollectNames(const nlohmann::json& j, const std::string& key, std::set<std::string>& out) {
    // Walks the whole JSON tree, since objects nest through children and components. The set keeps
    // a name once however many objects use it: {"materials": ["A", "B"], "children":
    // [{"materials": "A"}]} gives A and B.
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
                // Also reached when the key matches but holds neither a string nor an array, so an
                // object stored under that key is searched as well. Entries of a matching array
                // that are not strings are skipped, not searched.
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
    // The folder is switched before the caches are emptied, so whatever is loaded from here on is
    // looked up among the shipped assets and not answered from what an earlier test left behind.
    ShippedLevel() {
        engine::Paths::SetAssetsDir(kShipped);
        engine::Shader::ResetAll();
        engine::Material::ResetCache();
        engine::Texture::ResetCache();
        engine::MeshFilter::ResetCache();
        quillory::GameStateManager::ResetStatesToDefault();
        // The listener holds this, so it must be removed before the object dies. Only lines of
        // level Error and above are kept; an error logged while the physics and navigation members
        // were being built is not among them, because members are constructed before this body
        // runs.
        logId = engine::Log::AddListener([this](engine::Log::Level level, std::string_view line) {
            if (level >= engine::Log::Level::Error) {
                errors.emplace_back(line);
            }
        });
    }
    ~ShippedLevel() override {
        // The destructor body runs before the members are destroyed, so nothing that navigation or
        // physics logs on its way out reaches the errors list.
        engine::Log::RemoveListener(logId);
        quillory::GameStateManager::ResetStatesToDefault();
    }

    // Members are destroyed in reverse order: the error list first, then navigation, then physics.
    engine::PhysicsSystem physics{Engine()};
    engine::NavigationSystem navigation{Engine()};
    std::vector<std::string> errors;

private:
    int logId = 0;
};

// The parameter is a scene name. The helpers live in the fixture so that tests of derived suites
// can call them as well.
class CityMap : public ShippedLevel, public testing::WithParamInterface<std::string> {
protected:
    // How far a point on the ground lies from a solid box.
    static float Clearance(const paint_proof::Box& b, float x, float z) {
        // On each axis at most one of the two differences is positive, and inside the box's span
        // the zero wins. For a box from 0 to 8 on both axes the point (11, 12) gives dx 3 and dz
        // 4, so 5; a point over the box gives 0. Height plays no part.
        const float dx = std::max({b.x0 - x, 0.0f, x - b.x1});
        const float dz = std::max({b.z0 - z, 0.0f, z - b.z1});
        return std::hypot(dx, dz);
    }

    // A route car's body reaches this far either side of its way.
    static constexpr float kCarHalfWidth = 0.8f;

    // The map's route traffic as the loaded scene holds it: one spawner (the team variant on team maps)
    // whose route enters the graph away from the start; a graph of waypoints each of which leads on and
    // can be reached from every other, so a car always has a way on; every road clear of walls,
    // buildings and street props for a car's body; street props tagged as loose props and clear of the
    // start. Then the round runs with the player's car out of the way: cars enter, drive the roads and
    // none crashes into anything.
    void CheckTraffic(const std::string& name, const paint_proof::Level& level) {
        // Needs the scene loaded and the level already read. An ASSERT in this helper returns from
        // the helper only, so the calling test goes on after it; that is one reason the call
        // stands last there.
        const auto spawners = engine::Object::FindObjectsOfType<quillory::RouteController>();
        ASSERT_EQ(spawners.size(), 1u) << name;
        quillory::RouteController* spawner = spawners.front();
        // rfind with start position 0 can only match at the very beginning, which makes this a
        // "starts with" test: MP_03 is a team map, a name with MP_ further along is not.
        const bool team = name.rfind("MP_", 0) == 0;
        EXPECT_EQ(dynamic_cast<quillory::MultiplayerRouteController*>(spawner) != nullptr, team) << name;
        ASSERT_TRUE(spawner->CanSpawn()) << name;
        EXPECT_GE(spawner->trafficPrefabs.size(), 3u) << name;
        EXPECT_GE(spawner->maximumCars, 3) << name;

        const auto waypoints = engine::Object::FindObjectsOfType<quillory::Waypoint>();
        ASSERT_GE(waypoints.size(), 4u) << name;
        // Gives each waypoint a dense number, so the link lists and the visited flags below can be
        // plain vectors.
        std::map<const quillory::Waypoint*, size_t> index;
        for (size_t i = 0; i < waypoints.size(); ++i) {
            index[waypoints[i]] = i;
        }
        // Each road is stored twice, once from its start and once from its end, so the search
        // further down can follow roads with and against their direction.
        std::vector<std::vector<size_t>> forward(waypoints.size()), backward(waypoints.size());
        int roads = 0;
        for (size_t i = 0; i < waypoints.size(); ++i) {
            const quillory::Waypoint* w = waypoints[i];
            ASSERT_FALSE(w->nextWaypoints.empty()) << name << ": " << w->gameObject->name << " leads nowhere";
            // handles[k] belongs to nextWaypoints[k]. The sizes are asserted equal here because
            // the loop indexes both with the same k.
            ASSERT_EQ(w->handles.size(), w->nextWaypoints.size()) << name << ": " << w->gameObject->name;
            for (size_t k = 0; k < w->nextWaypoints.size(); ++k) {
                const quillory::Waypoint* next = w->nextWaypoints[k].Get();
                ASSERT_TRUE(next && index.count(next)) << name << ": " << w->gameObject->name;
                forward[i].push_back(index[next]);
                backward[index[next]].push_back(i);
                // Links must agree in both directions: when A lists B as next, B has to list A as
                // previous.
                EXPECT_NE(std::find_if(next->previousWaypoints.begin(), next->previousWaypoints.end(),
                                       [&](const auto& p) { return p.Get() == w; }),
                          next->previousWaypoints.end())
                    << name << ": " << next->gameObject->name << " does not list " << w->gameObject->name;
                const engine::Vector3 handle = w->handles[k]->position();
                float nearest = 1e9f;
                // Takes 13 points along the curve, at 0, 1/12, 2/12 up to 1, and keeps the
                // smallest distance to any solid. The handle is what bends the road, so a corner
                // is measured along its curve and not along the straight line between the
                // waypoints. With no solids at all nearest stays at 1e9 and passes.
                for (int s = 0; s <= 12; ++s) {
                    engine::Vector3 dir;
                    const engine::Vector3 p =
                        w->GetNextPosition(static_cast<float>(s) / 12.0f, handle, next->GetPosition(), dir);
                    for (const paint_proof::Box& b : level.solids) {
                        nearest = std::min(nearest, Clearance(b, p.x, p.z));
                    }
                }
                EXPECT_GT(nearest, kCarHalfWidth)
                    << name << ": the road from " << w->gameObject->name << " to " << next->gameObject->name
                    << " runs into something";
                ++roads;
            }
        }
        // Two searches from waypoint 0 are enough for the whole graph. Forward finds all that 0
        // can reach, backward all that can reach 0. If both find every waypoint, a car gets from
        // any A to any B by way of 0.
        for (const auto* links : {&forward, &backward}) {
            std::vector<bool> seen(waypoints.size(), false);
            std::vector<size_t> stack{0};
            seen[0] = true;
            size_t count = 1;
            while (!stack.empty()) {
                const size_t v = stack.back();
                stack.pop_back();
                for (size_t w : (*links)[v]) {
                    // A waypoint is marked when it is pushed, not when it is popped, so one with
                    // several roads leading to it is still counted once.
                    if (!seen[w]) {
                        seen[w] = true;
                        ++count;
                        stack.push_back(w);
                    }
                }
            }
            EXPECT_EQ(count, waypoints.size()) << name << ": the waypoints do not all reach each other";
        }
        // Every waypoint has at least one way out, so there are never fewer roads than waypoints.
        // Ten waypoints with ten roads would be a single ring; an eleventh road means some
        // waypoint has two exits.
        EXPECT_GT(roads, static_cast<int>(waypoints.size())) << name << ": no crossing offers a choice";
        for (const auto& start : spawner->MyRoute()->startWaypoints) {
            const engine::Vector3 at = start->GetPosition();
            EXPECT_GE(std::hypot(at.x - level.spawnX, at.z - level.spawnZ), 15.0f)
                << name << ": cars enter at the player's start";
        }

        int props = 0;
        // Objects are found by tag, so a prop with a wrong or missing tag does not show up here
        // and lowers the count checked against 6 below.
        for (engine::GameObject* prop : engine::GameObject::FindGameObjectsWithTag("ObstacleRigid")) {
            ++props;
            const engine::Vector3 at = prop->transform->position();
            EXPECT_FLOAT_EQ(at.y, 0.0f) << name << ": " << prop->name << " floats or sinks";
            EXPECT_GE(std::hypot(at.x - level.spawnX, at.z - level.spawnZ), 10.0f)
                << name << ": " << prop->name << " stands at the start";
        }
        EXPECT_GE(props, 6) << name;

        // The round runs, with nothing for the cars to meet but the city.
        quillory::GameController::Instance()->CarScript()->gameObject->SetActive(false);
        // The flag is set by hand because no input is played in this test. The 1200 frames that
        // follow are twenty seconds at 60 frames a second.
        quillory::GameStateManager::gameStarted = true;
        StepFrames(60 * 20);
        int driving = 0;
        for (const auto& ref : spawner->spawnedCars) {
            const quillory::WaypointCarFollow* car = ref.Get();
            // Asserted before the reference is used: a car destroyed during the run leaves an
            // empty reference in the list.
            ASSERT_NE(car, nullptr) << name << ": a route car was destroyed";
            EXPECT_FALSE(car->Crashed()) << name << ": " << car->gameObject->name << " crashed";
            const engine::Vector3 at = car->transform->position();
            // The larger of |x| and |z| is the distance from the centre of a square map, so this
            // holds each car inside the ground on all four sides with one comparison.
            EXPECT_LT(std::max(std::abs(at.x), std::abs(at.z)), level.halfSize) << name;
            EXPECT_FLOAT_EQ(at.y, 0.0f) << name;
            // Counts the cars whose update is running at the end. Not all need to have entered
            // after twenty seconds, but at least two must.
            driving += car->runUpdate ? 1 : 0;
        }
        EXPECT_GE(driving, 2) << name << ": the cars did not enter";
        // Puts the global flags back at once. If an ASSERT above returns early, the fixture's
        // destructor still does it.
        quillory::GameStateManager::ResetStatesToDefault();
    }
};

// Goes from the file to the loaded scene to the running round, so the first failure points at the
// earliest cause. ASSERT is used where later lines depend on the result, such as a pointer they
// follow; EXPECT elsewhere, so that one run reports as many faults of a map as it can.
TEST_P(CityMap, LoadsCleanlyAndEveryCellCanBePainted) {
    const std::string name = GetParam();
    const std::filesystem::path file = engine::Paths::SceneFile(name);
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << name << " was not generated";

    // Every material, mesh and sprite it names exists.
    std::ifstream in(file);
    const nlohmann::json doc = nlohmann::json::parse(in);
    // The names are taken from the raw file before loading, so a missing resource is reported by
    // its own name and not only as an error line from the loader.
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
    // gtest evaluates the streamed message only when the check fails, so front() is read only when
    // the list has an entry. The same holds for untouchable.front() further down.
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
    // Climbs from the ground itself up to the root. The LEVEL_ object may be any ancestor, or the
    // ground object itself.
    for (engine::Transform* t = ground->transform; t; t = t->parent()) {
        rooted = rooted || t->gameObject->name.find("LEVEL_") != std::string::npos;
    }
    EXPECT_TRUE(rooted) << "the city lies under the object the round hides at its end";

    const paint_proof::Level level = paint_proof::ReadLevel(controller->CarScript()->gameObject);
    ASSERT_GT(level.halfSize, 0.0f);
    // One face on +x and the opposite kind on -z are compared with the half size, so a ground of
    // the wrong width or depth, or one shifted off the centre, shows up on at least one axis.
    const auto groundBox = paint_proof::WorldBox(*ground->GetComponent<engine::BoxCollider>());
    EXPECT_FLOAT_EQ(groundBox.x1, level.halfSize) << "the ground is the square the mask camera sees";
    EXPECT_FLOAT_EQ(groundBox.z0, -level.halfSize);

    // Police can drive from the spawn to the far corner's street.
    engine::NavMeshPath path;
    // Four metres in from the edges at the corner where x and z are both largest; with a half size
    // of 20 that is (16, 16). The status is checked as well as the return value, since the path
    // must also be complete.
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
    // Must match exactly: fewer means a spawner could not place all its police, more means the
    // scene holds cars the spawner does not account for.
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
            EXPECT_GE(std::hypot(at.x - level.spawnX, at.z - level.spawnZ), 15.0f) << name;
        }
    }

    // The proof is made with the brush of the starter car Carb_Petite_01, so a map has to be fully
    // paintable with that car.
    const paint_proof::Brush brush =
        paint_proof::StarterBrush(kShipped / "templates" / "Carb_Petite_01.json");
    const paint_proof::Result proof = paint_proof::Prove(level, brush);
    // Asserted first, because what the car can reach and paint means nothing if it cannot stand
    // where it starts.
    ASSERT_TRUE(proof.spawnFree) << name << ": the car cannot stand at the spawn";
    EXPECT_EQ(proof.unpaintedCells, 0) << name << ": cells no brush or stamp reaches, e.g. at "
                                       << (proof.unpaintedExamples.empty() ? "" : proof.unpaintedExamples[0]);
    EXPECT_TRUE(proof.untouchable.empty()) << name << ": no car reaches " << proof.untouchable.front();

    // Comes last because it switches the player's car off and runs the round for 1200 frames. The
    // level passed on was read before that.
    CheckTraffic(name, level);
}

// A block of width w x d at (x, z): a solid box, the trigger cars meet and a stamp whose grid
// rectangle is the block grown by margin (negative: smaller than the block).
std::string Block(const std::string& name, float x, float z, float w, float d, float margin) {
    // The trigger reaches 1.5 beyond the solid box on each side (w + 3), so a car meets it before
    // it touches the wall. Dividing by 0.64 turns a wanted size into a sprite scale: w 8 with
    // margin 1 gives 10 / 0.64 = 15.625, with margin -1.5 it gives 5 / 0.64 = 7.8125. The stamp is
    // turned 90 degrees about x to lie flat, which is why d goes into its y scale. Its path begins
    // with the block's name, so blocks in one level get different names.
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

// Only a solid collider, with no stamp and no trigger. The centre at height 1 with a height of 2
// makes it stand on the ground, from 0 to 2. As in Block, w runs along x and d along z.
std::string Wall(const std::string& name, float x, float z, float w, float d) {
    auto f = [](float v) { return std::to_string(v); };
    return R"({"name": ")" + name + R"(", "transform": {"position": [)" + f(x) + ", 1, " + f(z) + R"(]},
      "components": [{"type": "BoxCollider", "size": [)" +
           f(w) + ", 2, " + f(d) + "]}]}";
}

// A 40 x 40 level walled round its edge, with the spawn at (spawnX, -15).
std::string SmallLevel(const std::vector<std::string>& objects, float spawnX = 0) {
    // The camera's orthographic size is half its view, so 20 matches the 40 x 40 ground. Walls 2
    // thick centred at 21 have their inner faces at exactly 20, and the north and south ones are
    // 44 long so that they close the corners. Each object is added behind a comma, so an entry
    // must be one complete JSON object.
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

// One small level and the verdict the proof must give. When spawnFree is false the other two
// expectations are not looked at.
struct ProofCase {
    const char* what;
    std::string scene;
    bool spawnFree;
    bool fullyPainted;
    bool allTouched;
};

// The proof fails the faults a generated map could have, and passes a sound little map.
TEST_F(ShippedLevel, PaintProofFindsCellsNoCarReaches) {
    // Leaves the shipped folder for the fixture's own one, as these levels are built in memory.
    // The brush is still read from the shipped folder, through its full path.
    engine::Paths::SetAssetsDir(AssetsDir());
    const paint_proof::Brush brush =
        paint_proof::StarterBrush(kShipped / "templates" / "Carb_Petite_01.json");
    // Each level is off in one respect. The slit: B1 covers x -9.5 to -1.5 and B2 1.5 to 9.5,
    // leaving 3 between them, and with margin 0 no stamp reaches into it. The fence: F1 to F4 are
    // centred 5 from the block's middle and are 11 long, so they overlap at the corners and leave
    // no gap. The last: a block 6 wide centred on (0, -15) covers z -18 to -12 and with it the
    // spawn.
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
        const paint_proof::Result r = paint_proof::Prove(paint_proof::ReadLevel(nullptr), brush);
        EXPECT_EQ(r.spawnFree, c.spawnFree);
        if (c.spawnFree) {
            // Both sides are booleans, so a case that expects unpainted cells fails if the proof
            // finds none. The proof is tested for what it rejects as much as for what it accepts.
            EXPECT_EQ(r.unpaintedCells == 0, c.fullyPainted) << r.unpaintedCells << " cells unpainted";
            EXPECT_EQ(r.untouchable.empty(), c.allTouched);
        }
    }
}

// The map's name becomes the last part of the test's name. gtest accepts only letters, digits and
// underscores there, so a scene name must keep to those.
INSTANTIATE_TEST_SUITE_P(Shipped, CityMap, testing::ValuesIn(ShippedMaps()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A type of its own, so that gtest treats it as a separate suite with its own list of maps. The
// tests written for CityMap are not repeated for it; it inherits only the helpers and the setup.
class TeamMap : public CityMap {};

// What a team match needs of its map: the team controller with the templates it makes its police
// and roaming cars from, the camera's layers the match swaps, and four starts on free crossings of
// the streets, the colour team's two in the half that starts painted for it (x > 0), the grey
// team's in the other, apart from each other. Played alone, the map is still a round.
TEST_P(TeamMap, HasItsControllerLayersAndFourStartsInTheTeamsHalves) {
    const std::string name = GetParam();
    std::ifstream in(engine::Paths::SceneFile(name));
    const nlohmann::json doc = nlohmann::json::parse(in);
    // Starting values that fail: without a main camera the mask stays 0 and the UI check below
    // finds no bit. A camera without a cullingMask counts as -1, every bit set, and then the
    // Nicknames check fails.
    int teamControllers = 0;
    int cameraMask = 0;
    for (const auto& object : doc.at("objects")) {
        for (const auto& c : object.value("components", nlohmann::json::array())) {
            const std::string type = c.value("type", "");
            if (type == "Camera" && object.value("tag", "") == "MainCamera") {
                cameraMask = c.value("cullingMask", -1);
            }
            EXPECT_NE(type, "GameController") << name << ": the round's controller on a team map";
            if (type == "LocalMultiplayerController") {
                ++teamControllers;
                EXPECT_EQ(object.value("tag", ""), "GameController");
                // contains() must come first: the entry is const, and reading a missing key of a
                // const JSON object with [] is undefined. Asserting that the list is not empty
                // keeps the template loop from passing with no police to look at.
                ASSERT_TRUE(c.contains("policePrefabs") && !c["policePrefabs"].empty()) << name;
                std::vector<std::string> templates = c["policePrefabs"].get<std::vector<std::string>>();
                templates.push_back(c.value("kazisukPrefab", ""));
                for (const std::string& t : templates) {
                    EXPECT_TRUE(std::filesystem::exists(kShipped / "templates" / (t + ".json")))
                        << name << ": template \"" << t << "\"";
                }
            }
        }
    }
    EXPECT_EQ(teamControllers, 1) << name;

    // The street graph lies beside the scene file: for MP_01 it is MP_01.streets.json in the same
    // folder.
    const std::filesystem::path streetsFile =
        engine::Paths::SceneFile(name).replace_filename(name + ".streets.json");
    std::ifstream streetsStream(streetsFile);
    ASSERT_TRUE(streetsStream) << streetsFile;
    const nlohmann::json streets = nlohmann::json::parse(streetsStream);

    ASSERT_TRUE(LoadScene(name));
    StepFrames(2);
    quillory::GameController* round = quillory::GameController::Instance();
    ASSERT_NE(round, nullptr) << "played alone, a team map is a round";
    ASSERT_NE(round->CarScript(), nullptr);
    const paint_proof::Level level = paint_proof::ReadLevel(round->CarScript()->gameObject);

    // The layers as the game names them.
    std::ifstream physicsIn(kShipped / "config" / "physics.json");
    const auto layers = nlohmann::json::parse(physicsIn).at("layers").get<std::vector<std::string>>();
    // A layer's number is its position in the list. A name that is not listed gives -1, which the
    // asserts below must stop before it is used as a shift count.
    const auto layer = [&](const std::string& n) {
        const auto at = std::find(layers.begin(), layers.end(), n);
        return at == layers.end() ? -1 : static_cast<int>(at - layers.begin());
    };
    const int ui = layer("UI");
    const int nicknames = layer("Nicknames");
    ASSERT_GE(ui, 0);
    ASSERT_GE(nicknames, 0);
    // As authored: the round takes the interface layer away at its start, as the match will.
    EXPECT_NE(cameraMask & (1 << ui), 0) << "the match takes the interface layer away";
    EXPECT_EQ(cameraMask & (1 << nicknames), 0) << "and brings the name tags in";

    std::vector<engine::Vector3> starts;
    // Walks the tags MPSpawn1 to MPSpawn4. An ASSERT ends the whole test at the first missing one,
    // since the measurements need its position.
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("MPSpawn" + std::to_string(n));
        engine::GameObject* spawn = engine::GameObject::FindWithTag("MPSpawn" + std::to_string(n));
        ASSERT_NE(spawn, nullptr) << name;
        EXPECT_EQ(spawn->name, "MPSpawn" + std::to_string(n));
        const engine::Vector3 at = spawn->transform->position();
        // Compares two booleans: starts 1 and 2 must have x above 0, starts 3 and 4 must not. A
        // start at exactly x = 0 counts as being in the second half.
        EXPECT_EQ(at.x > 0, n <= 2) << name << ": in its team's half";
        EXPECT_LT(std::max(std::abs(at.x), std::abs(at.z)), level.halfSize - 2) << name;
        bool crossing = false;
        for (const auto& node : streets.at("nodes")) {
            // A node begins with its x and z. The distance is held against 0.01 and not against
            // zero, because numbers read from two files need not agree to the last digit.
            crossing =
                crossing || std::hypot(node[0].get<float>() - at.x, node[1].get<float>() - at.z) < 0.01f;
        }
        EXPECT_TRUE(crossing) << name << ": not on a street crossing";
        float nearest = 1e9f;
        for (const paint_proof::Box& b : level.solids) {
            nearest = std::min(nearest, Clearance(b, at.x, at.z));
        }
        EXPECT_GT(nearest, 3.0f) << name << ": a car cannot stand there";
        // Compares with the starts already accepted only, so each pair is measured once and no
        // start is compared with itself.
        for (const engine::Vector3& other : starts) {
            EXPECT_GE(std::hypot(at.x - other.x, at.z - other.z), 10.0f)
                << name << ": two cars start together";
        }
        starts.push_back(at);
    }
}

// A match starts every car at full throttle at once. Each start faces along open street, and
// driven straight ahead at the fastest car's top speed (stopping at its first wall) no two cars
// come close in the first seconds: teammates facing each other on one street crash at once.
TEST_P(TeamMap, EveryStartDrivesOffAlongOpenStreetWithoutMeetingAnother) {
    constexpr float kTopSpeed = 21.0f; // metres a second
    constexpr float kLookAhead = 3.0f; // seconds
    constexpr float kMinRun = 15.0f;   // open street ahead at the least
    constexpr float kHalfWidth = 1.0f; // a car's body either side of its way
    constexpr float kMinGap = 5.0f;    // between two cars' centres
    const std::string name = GetParam();
    ASSERT_TRUE(LoadScene(name));
    StepFrames(2);
    quillory::GameController* round = quillory::GameController::Instance();
    ASSERT_NE(round, nullptr);
    ASSERT_NE(round->CarScript(), nullptr);
    const paint_proof::Level level = paint_proof::ReadLevel(round->CarScript()->gameObject);

    // Position, unit direction along the ground, and how many metres can be driven straight ahead
    // before something is in the way.
    struct Start {
        float x, z, dx, dz, run;
    };
    std::vector<Start> starts;
    for (int n = 1; n <= 4; ++n) {
        engine::GameObject* spawn = engine::GameObject::FindWithTag("MPSpawn" + std::to_string(n));
        ASSERT_NE(spawn, nullptr) << name << ": MPSpawn" << n;
        const engine::Vector3 at = spawn->transform->position();
        const engine::Vector3 ahead = spawn->transform->forward();
        const float length = std::hypot(ahead.x, ahead.z);
        // The forward vector loses ground length as it tilts: 0.9 allows about 26 degrees up or
        // down. It also keeps the division below away from zero.
        ASSERT_GT(length, 0.9f) << name << ": MPSpawn" << n << " does not face along the ground";
        Start s{at.x, at.z, ahead.x / length, ahead.z / length, 0.0f};
        // Tells whether a car's centre may be d metres along the start's heading. It holds s by
        // reference but uses only position and direction, so it stays right while run grows in the
        // loop below.
        const auto open = [&](float d) {
            const float x = s.x + s.dx * d;
            const float z = s.z + s.dz * d;
            if (std::max(std::abs(x), std::abs(z)) > level.halfSize - kHalfWidth) {
                return false;
            }
            for (const paint_proof::Box& b : level.solids) {
                if (Clearance(b, x, z) < kHalfWidth) {
                    return false;
                }
            }
            return true;
        };
        // Feels its way in quarter metres and keeps the last step that was free: if 17.25 is open
        // and 17.5 is not, run is 17.25. It ends at 63 metres (21 x 3), the furthest a car gets in
        // the time looked at.
        while (s.run < kTopSpeed * kLookAhead && open(s.run + 0.25f)) {
            s.run += 0.25f;
        }
        EXPECT_GE(s.run, kMinRun) << name << ": MPSpawn" << n << " faces a wall " << s.run << " m ahead";
        starts.push_back(s);
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        for (size_t j = i + 1; j < starts.size(); ++j) {
            float closest = 1e9f;
            float when = 0.0f;
            // In one step of 0.02 s a car covers 0.42 m, so two driving head-on close 0.84 m
            // between samples. Started 40 m apart, with open street between them, they come under
            // the 5 m limit after about 0.83 s (35 / 42).
            for (float t = 0.0f; t <= kLookAhead; t += 0.02f) {
                const Start& a = starts[i];
                const Start& b = starts[j];
                // At its wall a car stops and stays there, so the others can still come too close
                // to it later.
                const float da = std::min(kTopSpeed * t, a.run);
                const float db = std::min(kTopSpeed * t, b.run);
                const float gap =
                    std::hypot(a.x + a.dx * da - b.x - b.dx * db, a.z + a.dz * da - b.z - b.dz * db);
                if (gap < closest) {
                    closest = gap;
                    when = t;
                }
            }
            EXPECT_GE(closest, kMinGap) << name << ": the cars from MPSpawn" << i + 1 << " and MPSpawn"
                                        << j + 1 << " meet " << when << " s after the start";
        }
    }
    // Nor does a car start on the street ahead of another facing its way: cars pick up speed
    // differently and the one ahead turns, so the one behind drives into it.
    for (size_t i = 0; i < starts.size(); ++i) {
        // Runs over both orders of a pair, unlike the loop above, because "behind" is not
        // symmetric: A may start behind B while B has nobody ahead.
        for (size_t j = 0; j < starts.size(); ++j) {
            const Start& a = starts[i];
            const Start& b = starts[j];
            // The dot product of two unit directions is the cosine of the angle between them; 0.99
            // lets through headings within about 8 degrees of each other.
            if (i == j || a.dx * b.dx + a.dz * b.dz < 0.99f) {
                continue;
            }
            // Splits the way from a to b into a part along a's heading and a part across it. With
            // a at (0, 0) heading +x and b at (20, 3), along is 20 and aside is 3; if a has 30 m
            // of open street that fails, since 20 < 35 and 3 < 5. A negative along means b is
            // behind a, which the swapped pair deals with.
            const float along = (b.x - a.x) * a.dx + (b.z - a.z) * a.dz;
            const float aside = std::abs((b.x - a.x) * a.dz - (b.z - a.z) * a.dx);
            EXPECT_FALSE(along > 0 && along < a.run + kMinGap && aside < kMinGap)
                << name << ": the car from MPSpawn" << i + 1 << " starts " << along
                << " m behind the one from MPSpawn" << j + 1 << ", facing the same way";
        }
    }
}

// Must name the same maps as the loop in ShippedMaps, or a team map would get only one of the two
// sets of checks.
std::vector<std::string> TeamMaps() {
    std::vector<std::string> maps;
    for (int k = 1; k <= 5; ++k) {
        maps.push_back("MP_0" + std::to_string(k));
    }
    return maps;
}

INSTANTIATE_TEST_SUITE_P(Shipped, TeamMap, testing::ValuesIn(TeamMaps()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
