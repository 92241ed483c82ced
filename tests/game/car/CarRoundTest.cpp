/*
 * Drives the game's car frame by frame through small generated levels and checks its fuel, health,
 * particles, painting, skins, collisions and turret fire. A test writes the car as a JSON
 * template, enters a level that spawns it, sets fields directly to reach a state, starts the round
 * and steps frames. Results come back through the car's own fields, a recorder in place of the
 * HUD, and subclasses of the shell and the follow camera that note what they are given. Sixty
 * frames make one second, so frame counts in the tests stand for times. The shell counter is
 * shared by the whole process and has to be zeroed before a count is taken.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "game/car/CarCamera.h"
#include "game/paint/MaskCamera.h"
#include "game/traffic/TankProjectile.h"
#include "tests/game/modes/LevelFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace round_tests {

// A shell that stays where it is made, so the test can read what the tank gave it.
// Counts the shells made: a shell removes itself a while after it bursts.
class RecordingShell : public quillory::TankProjectile {
public:
    RecordingShell() { ++made; }
    // Static, so it outlives the shells and the levels; tests set it to 0 right before the span
    // they count.
    static inline size_t made = 0;
    static void Describe(engine::FieldList<RecordingShell>&) {}
};
// Registration lets a JSON template name "RecordingShell" as a component type, which is how the
// car's projectile prefab ends up creating this class.
ENGINE_COMPONENT(RecordingShell);

// The follow camera's side of the hits.
class RecordingCamera : public quillory::CarCamera {
public:
    std::vector<engine::Vector3> offsets;
    std::vector<float> shakes;
    // Both overrides store the value without calling the base class, so a test sees exactly what
    // the car sent, in order.
    void SetHitOffset(engine::Vector3 offset) override { offsets.push_back(offset); }
    void StartCameraShake(float strength) override { shakes.push_back(strength); }
};

namespace {

// A car of known tuning with brush, smoke and fire particles, a front collider, an object collider
// and, as a tank, a turret with its fire pivot.
std::string TestCar(const std::string& extraCarFields = "", bool tank = false) {
    // The turret text starts with a comma because it is spliced in right after Body in Pivot's
    // child list; for an ordinary car it is empty and the list stays valid JSON.
    const std::string turret = tank ? R"(, {"name": "TurretParent", "transform": {"position": [0, 1.2, 0]},
                    "children": [{"name": "TurretFirePivot", "transform": {"position": [0, 0, 1.5]}}]})"
                                    : "";
    // The tests' arithmetic rests on these values: a speed of 10, 100 units of fuel burnt at 1 a
    // second, and a 4 x 4 brush. Extra car fields are appended straight after the last field, so
    // they must begin with a comma. The particle, graphics and collider paths start at the root
    // object's name, so renaming TestCar means changing them too.
    return std::string(R"({"objects": [{"name": "TestCar", "tag": "Player", "components": [
        {"type": "Car", "maxSpeed": 10, "speedWhenSteering": 10, "power": 120, "steerStrength": 5,
         "fuelCapacity": 100, "fuelConsumption": 1, "brushSize": [4, 4],
         "brushPS": "TestCar/Brush", "smokeParticles": "TestCar/Smoke", "fireParticles": "TestCar/Fire",
         "myGraphicsParent": "TestCar/Graphics", "myObjectCollider": "TestCar/ObjectCollider",
         "myMaterial": "CarPetiteBody", "skins": ["PaintClear", "bw", "bwFlipped"],
         "projectilePrefab": "TestShell", "projectileGrayPrefab": "" )") +
           (tank ? R"(, "isTank": true)" : "") + extraCarFields + R"(},
        {"type": "Rigidbody", "useGravity": false, "constraints": 84},
        {"type": "BoxCollider", "center": [0, 0.6, 0], "size": [1.6, 1, 2.8]}],
      "children": [
        {"name": "FrontCollider", "components": [{"type": "BoxCollider", "center": [0, 0.5, 1.5], "size": [1.5, 0.8, 0.4]}]},
        {"name": "ObjectCollider", "tag": "ObjectCollider",
         "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 0.6, 0], "size": [2, 1, 3]}]},
        {"name": "Graphics", "children": [{"name": "Pivot", "children": [
            {"name": "Body", "components": [{"type": "MeshFilter", "mesh": "Box"},
                                            {"type": "MeshRenderer", "materials": ["CarPetiteBody"]}]})" +
           turret + R"(]}]},
        {"name": "Brush", "layer": 8, "components": [{"type": "ParticleSystem", "emission": {"enabled": false}}]},
        {"name": "Smoke", "components": [{"type": "ParticleSystem", "emission": {"enabled": false}}]},
        {"name": "Fire", "components": [{"type": "ParticleSystem", "emission": {"enabled": false}}]}]}]})";
}

// A solid box of the level at (x, z) with that tag; dynamic ones are loose props.
std::string Box(const std::string& name, const std::string& tag, float x, float z, bool dynamic = false,
                float depth = 6) {
    // The Rigidbody entry carries its own trailing comma since the collider follows it in the
    // component list.
    const std::string body =
        dynamic ? R"({"type": "Rigidbody", "useGravity": false, "constraints": 116},)" : "";
    // The returned object ends with a comma, so several boxes can be joined with + and passed on
    // as extra level objects. By default a box is 6 deep in z and 1 wide in x, a wall across a car
    // driving along x.
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "transform": {"position": [)" +
           std::to_string(x) + ", 0.6, " + std::to_string(z) + R"(]}, "components": [)" + body +
           R"({"type": "BoxCollider", "size": [1, 1, )" + std::to_string(depth) + "]}]},";
}

// The level's mask camera over -50..50 with a grid of one cell per world unit.
const std::string kMaskCamera =
    R"({"name": "MaskCamera", "transform": {"position": [0, 40, 0], "rotation": [90, 0, 0]},
    "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 50, "nearClipPlane": 0.1,
                    "farClipPlane": 100, "cullingMask": 256},
                   {"type": "MaskCamera", "brushRT": "brushRT", "clearTex": "PaintClear", "gridSize": 100}]},)";

class CarRoundTest : public LevelFixture {
protected:
    // The mask camera's description names brushRT, so the shipped render texture is copied into
    // the test's own assets before a level is entered.
    CarRoundTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        std::filesystem::create_directories(AssetsDir() / "rendertextures");
        std::filesystem::copy_file(shipped / "rendertextures/brushRT.json",
                                   AssetsDir() / "rendertextures/brushRT.json",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The test car in a level with these objects; the recorder is the HUD the car reports to.
    void Enter(const std::string& objects = "", const std::string& carFields = "", bool tank = false) {
        // The template has to be on disk before the level is entered, because the level creates
        // the car from it.
        WriteTemplate("Carb_Petite_01", TestCar(carFields, tank));
        EnterLevel({.extraObjects = objects});
        // A failed assertion here leaves this helper but not the calling test, which then goes on
        // with a null car.
        ASSERT_NE(car, nullptr);
        // Tests that enter a level once per case share one recorder; clearing it keeps an earlier
        // case's photos out of the next comparison.
        gui.snapshots.clear();
        UseRecorder();
        quillory::GuiManager::SetGui(&gui);
    }
    float Speed() const { return car->Body()->velocity.magnitude(); }
    engine::ParticleSystem* Particles(const char* name) const {
        // The name must be a direct child of the car that holds a particle system, such as Brush,
        // Smoke or Fire; the lookup has no null check.
        return car->transform->Find(name)->gameObject->GetComponent<engine::ParticleSystem>();
    }
};

TEST_F(CarRoundTest, FuelBurnsOnlyWhileTheRoundRuns) {
    Enter();
    const engine::Vector3 at = car->transform->position();
    EXPECT_EQ(car->CurrentFuel(), 100) << "filled when it starts";
    // Waiting for the first tap: a pause and resume, and a refuel, must not set the car going.
    controller->PauseGame();
    StepFrames(10);
    controller->ResumeGame();
    car->AddFuel(10);
    StepFrames(60);
    EXPECT_EQ(car->CurrentFuel(), 100);
    EXPECT_NEAR((car->transform->position() - at).magnitude(), 0, 1e-4);
    // Not even an unchanged fuel level is reported to the HUD before the round starts.
    EXPECT_EQ(gui.fuelReports, 0);

    StartRound();
    StepFrames(120);
    // 120 frames are 2 seconds, so 100 - 2 = 98; the tolerance of 0.05 allows for three frames of
    // burning.
    EXPECT_NEAR(car->CurrentFuel(), 98, 0.05) << "1 unit a second";
    // The HUD gets the fuel as a fraction of the capacity, here about 0.98.
    EXPECT_NEAR(gui.fuel, car->CurrentFuel() / 100, 1e-6);
    controller->PauseGame();
    const float paused = car->CurrentFuel();
    StepFrames(60);
    EXPECT_EQ(car->CurrentFuel(), paused);
}

TEST_F(CarRoundTest, PendingFuelFlowsInATenthPerFrameAndNeverOverfills) {
    Enter();
    StartRound();
    // With burning switched off, the change in fuel is the refill alone.
    car->fuelConsumption = 0;
    car->currentFuel = 80;
    car->AddFuel(50);
    // 50 is asked for, but 100 - 80 leaves room for 20, and that is what becomes pending.
    EXPECT_NEAR(car->targetFuel, 20, 1e-5) << "only the room left in the tank";
    StepFrames(1);
    // A tenth of the pending 20 moves over in the first frame: 80 + 2 = 82.
    EXPECT_NEAR(car->CurrentFuel(), 82, 1e-4);
    StepFrames(21);
    // Each frame moves a tenth of what is still pending, so 0.9 to the power n of it remains after
    // n frames. For 22 frames that is about 0.098, which puts the tank near 98.03; the sum
    // approaches 100 without passing it.
    EXPECT_NEAR(car->CurrentFuel() - 80, 20 * (1 - std::pow(0.9f, 22.0f)), 1e-3)
        << "about 90 % after 22 frames";
    // Emptied first, so that any change the negative refuel made would show.
    car->targetFuel = 0;
    car->AddFuel(-5);
    EXPECT_EQ(car->targetFuel, 0);
}

TEST_F(CarRoundTest, RunningDryHandsOverToTheSlowStopAndAFuelCanEndsIt) {
    Enter();
    StartRound();
    StepFrames(120);
    // Half a unit left and a burn of a unit in the next frame: dry in that same frame.
    car->currentFuel = 0.5f;
    // 60 units a second is one unit a frame; 0.5 - 1 would be negative, and the fuel must stop at
    // 0 instead.
    car->fuelConsumption = 60;
    StepFrames(1);
    EXPECT_EQ(car->CurrentFuel(), 0);
    EXPECT_TRUE(car->slowingDown) << "the first map makes no last-save offer";
    EXPECT_TRUE(gui.outOfGas);
    StepFrames(30);
    EXPECT_LT(car->maxSpeed, 5);
    EXPECT_LT(Speed(), 6);

    // The can goes through the controller rather than straight to the car, so the check covers the
    // whole way: the slow stop ends, the HUD message goes and the speed caps return to the
    // template's values.
    controller->CollectFuel(40, 0);
    EXPECT_FALSE(car->slowingDown);
    EXPECT_FALSE(gui.outOfGas);
    EXPECT_EQ(car->targetAccelerate, 1);
    EXPECT_EQ(car->maxSpeed, 10);
    EXPECT_EQ(car->speedWhenSteering, 10);
    // At the test's 60 units a second the 40 just collected would be gone in under a second, and
    // the car would run dry again before reaching full speed.
    car->fuelConsumption = 1;
    StepFrames(120);
    EXPECT_NEAR(Speed(), 10, 0.05);
    // The slow stop was broken off in time, so no end screen has been shown; the second time it
    // runs to its end.
    EXPECT_TRUE(gui.afterscreens.empty());

    car->currentFuel = 0;
    ASSERT_TRUE(StepUntil([&] { return !gui.afterscreens.empty(); }, 600)) << "the slow stop ends the round";
    EXPECT_LT(car->currentAccelerate, 0.1f);
}

TEST_F(CarRoundTest, DamageStepsHealthDownToZeroAndTheHudHearsEachOne) {
    struct Case {
        int hits;
        float left;
    };
    Enter();
    // One frame lets the car finish starting up before its damage step is read.
    StepFrames(1);
    EXPECT_NEAR(car->damageStep, 0.02f, 1e-9) << "50 hits to zero health";
    // Single precision: fifty steps of 0.02 leave about 4e-7, and the fifty-first reaches 0.
    for (const Case& c : {Case{1, 0.98f}, Case{25, 0.5f}, Case{50, 3.9e-7f}, Case{51, 0}, Case{60, 0}}) {
        SCOPED_TRACE(c.hits);
        // Every case begins again at full health, so its hits are counted from 1 and not from the
        // case before.
        car->health = 1;
        for (int i = 0; i < c.hits; ++i) {
            car->AddDamage();
        }
        EXPECT_NEAR(car->Health(), c.left, 1e-6);
        // The tolerance above is wider than the 4e-7 left after fifty hits, so it cannot tell that
        // from zero; this line separates hit 50 from hit 51.
        EXPECT_EQ(car->Health() > 0, c.left > 0) << "the fiftieth hit leaves a sliver of health";
        EXPECT_EQ(gui.health, car->Health());
    }
}

TEST_F(CarRoundTest, DamageSlowsTheCarAndRepairBringsItBack) {
    Enter();
    StartRound();
    for (int i = 0; i < 50; ++i) {
        car->AddDamage();
    }
    StepFrames(180);
    // The cap falls with health, from 10 at full health to 5 near zero. Fifty hits rather than
    // fifty-one keep health just above zero, so the car still drives.
    EXPECT_NEAR(Speed(), 5, 0.01) << "half the speed cap at (almost) no health";
    car->isInvincible = true;
    car->AddDamage();
    // A sliver of 4e-7 cannot survive another step of 0.02, so health above zero proves that the
    // hit was ignored.
    EXPECT_GT(car->Health(), 0) << "invincible";
    car->isInvincible = false;
    car->AddHealth(1);
    // Adding 1 to the sliver would give slightly more than 1; exact equality shows that health is
    // capped.
    EXPECT_EQ(car->Health(), 1);
    EXPECT_EQ(car->engineState, quillory::Car::EngineStateType::Idle);
    StepFrames(180);
    EXPECT_NEAR(Speed(), 10, 0.01);
}

TEST_F(CarRoundTest, SmokeFromHalfHealthFireAtZeroNoneWhileInvisible) {
    struct Case {
        float health;
        bool invisible;
        bool smoke;
        bool fire;
        float alpha;
    };
    Enter();
    engine::ParticleSystem* smoke = Particles("Smoke");
    engine::ParticleSystem* fire = Particles("Fire");
    // Below half health the smoke's alpha rises in a straight line, 1 - 1.4 x health: 0.3 at 0.5,
    // 0.65 at 0.25 and 1 at 0. The order of cases matters: the invisible one follows a car with
    // both effects on, so they have to be switched off, not merely left off.
    for (const Case& c : {Case{1, false, false, false, 0}, Case{0.5f, false, true, false, 0.3f},
                          Case{0.25f, false, true, false, 0.65f}, Case{0, false, true, true, 1},
                          Case{0, true, false, false, 0}, Case{0.6f, false, false, false, 0}}) {
        SCOPED_TRACE(c.health);
        car->health = c.health;
        car->isInvisible = c.invisible;
        // The fields are written directly; the emitters follow them in the car's next frame.
        StepFrames(1);
        EXPECT_EQ(smoke->emission.enabled, c.smoke);
        EXPECT_EQ(fire->emission.enabled, c.fire);
        if (c.smoke) {
            EXPECT_TRUE(smoke->isPlaying());
            EXPECT_NEAR(smoke->main.startColor.a, c.alpha, 1e-5);
            EXPECT_NEAR(smoke->main.startSize, 3, 1e-5) << "the full first value up to half health";
        }
    }
}

TEST_F(CarRoundTest, TheBrushMarksTheGridEveryThirdFrameOnlyAboveItsSpeed) {
    Enter(kMaskCamera);
    quillory::MaskCamera* mask = quillory::MaskCamera::Instance();
    ASSERT_NE(mask, nullptr);
    // A cap of 2 units a second, which the force overshoots by 2 within a step: v² = 16, under the
    // brush's 20.
    car->maxSpeed = car->speedWhenSteering = 2;
    StartRound();
    StepFrames(120);
    EXPECT_FALSE(car->ParticlesEnabled());
    EXPECT_EQ(mask->CellsActiveCount(), 0);

    car->maxSpeed = car->speedWhenSteering = 10;
    // The square of the speed must pass 20, about 4.5 units a second, well within reach under the
    // cap of 10.
    ASSERT_TRUE(StepUntil([&] { return car->ParticlesEnabled(); }, 60));
    EXPECT_TRUE(Particles("Brush")->emission.enabled);
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i) {
        // The count is read before the step, so entry 0 belongs to the frame in which the brush
        // came on and entry i to the one i frames later. The stamps therefore show at entries 2
        // and 5.
        counts.push_back(mask->CellsActiveCount());
        StepFrames(1);
    }
    // Stamps of 4 x 4 units on 1-unit cells: 5 x 5 cells, the first in the third brush-on frame.
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 25);
    EXPECT_EQ(counts[3], 25);
    EXPECT_EQ(counts[4], 25);
    // Three frames move the car well under a unit, so the second stamp largely overlaps the first
    // and adds fewer than 25 new cells; the test asks just for growth.
    EXPECT_GT(counts[5], 25);

    // Cop time holds the brush off at any speed; a grey brush takes paint away again.
    car->copTimeActive = true;
    StepFrames(1);
    EXPECT_FALSE(car->ParticlesEnabled());
    // Taken once the brush is off, so that it serves as the fixed count for the half second
    // without painting.
    const int painted = mask->CellsActiveCount();
    StepFrames(30);
    EXPECT_EQ(mask->CellsActiveCount(), painted);
    car->copTimeActive = false;
    controller->PauseGame();
    EXPECT_TRUE(Particles("Brush")->isPaused()) << "the brush stands with the car";
    controller->ResumeGame();
    EXPECT_TRUE(Particles("Brush")->isPlaying());
    car->SetGridUpdateState(false);
    EXPECT_EQ(Particles("Brush")->main.startColor, engine::Color(0, 0, 0, 1));
    // During cop time the car drove about 5 units without painting. Setting it back 8 puts it over
    // cells that are already marked; on fresh ground the grey brush would have nothing to remove.
    car->transform->SetPosition(car->transform->position() - car->transform->forward() * 8);
    StepFrames(30);
    EXPECT_LT(mask->CellsActiveCount(), painted);
}

TEST_F(CarRoundTest, TheSelectedSkinBecomesTheBodyTexture) {
    struct Case {
        int selectedSkin;
        const char* texture; // nullptr: left as it was
    };
    // The skin used is the entry at selectedSkin + 1: -1 takes the first of the three names and 1
    // the last, while 2 would need a fourth and leaves the texture alone.
    for (const Case& c : {Case{-1, "PaintClear"}, Case{0, "bw"}, Case{1, "bwFlipped"}, Case{2, nullptr}}) {
        SCOPED_TRACE(c.selectedSkin);
        auto material = engine::Material::Load("CarPetiteBody").value();
        // Cleared before every case, so a texture left by the previous one cannot pass for this
        // one's result.
        material->SetMainTexture(nullptr);
        // Where a hub already exists, the choice is made before the car spawns and the car has to
        // apply it by itself while starting.
        if (hub) {
            hub->carPreferences->carSettings[0].selectedSkin = c.selectedSkin;
        }
        Enter();
        // If the choice is not in place after entering, it is set now and the skin check is run by
        // hand.
        if (c.selectedSkin != -1 && hub->carPreferences->carSettings[0].selectedSkin != c.selectedSkin) {
            hub->carPreferences->carSettings[0].selectedSkin = c.selectedSkin;
            car->CheckCarSkin();
        }
        EXPECT_EQ(material->mainTexture(), c.texture ? engine::Texture::Find(c.texture) : nullptr);
        // Resets the game's state so that the next case can enter a level of its own.
        quillory::GameStateManager::ResetStatesToDefault();
    }
}

TEST_F(CarRoundTest, HardHitsDamageOncePerRecoveryAndShellsCostThreeSteps) {
    struct Case {
        const char* tag;
        float healthAfter;
        std::vector<int> snapshots;
        bool pushesTheCamera; // a hard hit on the nose
        int shakes;
    };
    // With a damage step of 0.02, one hit leaves 0.98 and a shell's three steps leave 0.94. Solid
    // obstacles push the camera, while cars shake it and ask for a photo of priority 1; an
    // untagged box does none of this.
    const std::vector<Case> cases = {
        {"Obstacle", 0.98f, {}, true, 0},       {"StreetObstacle", 0.98f, {}, true, 0},
        {"TankProjectile", 0.94f, {}, true, 0}, {"Enemy", 0.98f, {1}, false, 1},
        {"Civil", 0.98f, {1}, false, 1},        {"Untagged", 1, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Two of them close behind each other: the second lands inside the recovery time.
        Enter(Box("First", c.tag, 12, -3) + Box("Second", c.tag, 14, -3));
        RecordingCamera* camera = engine::GameObject::Create("Camera")->AddComponent<RecordingCamera>();
        car->carCamera = camera;
        StartRound();
        // The outcome is left unchecked, as an untagged box costs no health and the wait may
        // simply run out.
        StepUntil([&] { return car->hitDamage; }, 90);
        StepFrames(3);
        // With the first box gone the car can reach the second, a unit further on. The 3 + 15
        // frames since the hit are 0.3 seconds, inside the half second of recovery, so health must
        // show a single hit.
        engine::GameObject::Find("First")->SetActive(false);
        StepFrames(15);
        EXPECT_NEAR(car->Health(), c.healthAfter, 1e-5);
        EXPECT_EQ(gui.snapshots, c.snapshots);
        EXPECT_EQ(!camera->offsets.empty(), c.pushesTheCamera);
        // Along the car, by its speed as it hit (10 and the force's push in that step), at most 9.
        for (const engine::Vector3& offset : camera->offsets) {
            EXPECT_GT(engine::Vector3::Dot(offset.normalized(), car->transform->forward()), 0.99f);
            EXPECT_NEAR(offset.magnitude(), 9.0f, 1e-4);
        }
        // An assertion rather than an expectation, since the next step reads the first entry.
        ASSERT_EQ(static_cast<int>(camera->shakes.size()), c.shakes);
        if (c.shakes) {
            // A standing police car shakes by the speed gap (about 10 to 12) over the cap of 10, halved;
            // other cars by 1.
            EXPECT_NEAR(camera->shakes[0], std::string(c.tag) == "Enemy" ? 0.55f : 1.0f, 0.06f);
        }
        quillory::GameStateManager::ResetStatesToDefault();
    }
}

TEST_F(CarRoundTest, LooseObjectsOnlyCountInTheWindowAndAskForPhotos) {
    // Two props hit within 0.3 seconds with a round's best of 1: one priority-2 photo when the count
    // reaches 2; the window closes 0.3 seconds after the second hit.
    Enter(Box("Prop1", "ObstacleRigid", 12, -3.5f, true, 0.8f) +
          Box("Prop2", "ObstacleRigid", 12, -2.5f, true, 0.8f));
    // The best is set to 1 so that the second prop beats it and triggers the photo; touching props
    // costs no health.
    car->touchingMaxDynamicObjects = 1;
    StartRound();
    ASSERT_TRUE(StepUntil([&] { return car->touchingDynamicObjects == 2; }, 300));
    EXPECT_EQ(car->Health(), 1);
    StepFrames(1);
    EXPECT_EQ(gui.snapshots, std::vector<int>({2}));
    EXPECT_EQ(car->touchingMaxDynamicObjects, 2);
    // 18 frames are the 0.3 seconds of the window; the running count then returns to 0.
    StepFrames(18);
    EXPECT_EQ(car->touchingActualTime, 0);
    EXPECT_EQ(car->touchingDynamicObjects, 0);
}

TEST_F(CarRoundTest, AnInvincibleCarStillShakesAndAsksForWorthyPhotos) {
    Enter(Box("Police", "Enemy", 12, -3));
    car->turboActive = true;
    car->isInvincible = true;
    StartRound();
    ASSERT_TRUE(StepUntil([&] { return !gui.snapshots.empty(); }, 300));
    // Invincibility blocks the loss of health but not the rest of the hit: the recovery time
    // starts, the car is counted and a photo is asked for, here with priority 4 where an ordinary
    // hit gives 1.
    EXPECT_EQ(car->Health(), 1);
    EXPECT_TRUE(car->hitDamage);
    EXPECT_EQ(gui.snapshots.front(), 4);
    EXPECT_EQ(car->touchingCars, 1);
    // One frame more than the half second of recovery.
    StepFrames(31);
    EXPECT_FALSE(car->hitDamage) << "recovered after half a second";
}

TEST_F(CarRoundTest, ATankFiresEveryTwoSecondsWhileTheRoundRunsAndAimsAtPolice) {
    WriteTemplate(
        "TestShell",
        R"({"objects": [{"name": "TestShell", "tag": "TankProjectile", "components": [{"type": "RecordingShell"}]}]})");
    RecordingShell::made = 0;
    const auto shells = [] { return RecordingShell::made; };
    Enter(R"({"name": "Police", "tag": "Enemy", "transform": {"position": [5, 0.6, 10]}},)", "", true);
    // A tank takes twice the hits of an ordinary car, 100 against 50, so its step is 1 / 100.
    EXPECT_EQ(car->hitsToZeroHealth, 100);
    EXPECT_NEAR(car->damageStep, 0.01f, 1e-7);
    // 2.5 seconds, longer than the firing interval, so a timer already running would have fired.
    StepFrames(150);
    EXPECT_EQ(shells(), 0u) << "no shot before the start";
    // Without power the tank stays where it is, which keeps the direction and distance to the
    // police car fixed for the aim checks.
    car->power = 0;
    StartRound();
    // One frame past 2 seconds: the first shot has fallen and the second is still far off.
    StepFrames(121);
    ASSERT_EQ(shells(), 1u);
    RecordingShell* shot = engine::Object::FindObjectsOfType<RecordingShell>().front();
    EXPECT_EQ(shot->maskCamera.Get(), nullptr) << "this level has no mask camera";
    // The police car 13 units to the car's left (+z): the turret has turned towards it.
    engine::Transform* turret = car->transform->Find("Graphics/Pivot/TurretParent");
    const engine::Vector3 aim = turret->forward();
    EXPECT_GT(aim.z, 0.99f);
    // The target height is 0.2, not the police car's own 0.6.
    EXPECT_NEAR(shot->DestinationPos().y, 0.2f, 1e-6);
    EXPECT_NEAR(shot->DestinationPos().z, turret->position().z + 13, 0.2f);

    controller->PauseGame();
    // Four seconds would hold two more shots if the firing went on through the pause.
    StepFrames(240);
    EXPECT_EQ(shells(), 1u) << "paused";
    controller->ResumeGame();
    car->copTimeActive = true;
    StepFrames(240);
    EXPECT_EQ(shells(), 1u) << "a tank by itself holds fire in cop time";
    car->copTimeActive = false;

    // Without a target the turret comes back to straight ahead and shoots 30 units forward.
    engine::GameObject::Find("Police")->SetActive(false);
    StepFrames(240);
    EXPECT_NEAR(engine::Quaternion::Angle(turret->localRotation(), engine::Quaternion::identity), 0, 1e-3);
    std::vector<RecordingShell*> all = engine::Object::FindObjectsOfType<RecordingShell>();
    ASSERT_GE(all.size(), 2u);
    const engine::Vector3 last = all.back()->DestinationPos();
    // The car faces along +x, so 30 units forward shows as turret x + 30.
    EXPECT_NEAR(last.x, turret->position().x + 30, 0.3f);
}

// The shipped taxi and tank, the cars they switch into and the police car cop time takes after.
void CopyShippedCars(const std::filesystem::path& assets) {
    const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
    for (const char* name : {"Carb_Taxi_01", "Carb_Titan_01", "Carb_Muscle_01", "Carb_Buggy_01",
                             "Carb_Monster_01", "Carb_Van_01", "Carb_Pickup_01", "Car_09_Celerator"}) {
        std::filesystem::copy_file(shipped / "templates" / (std::string(name) + ".json"),
                                   assets / "templates" / (std::string(name) + ".json"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// The SuperSwitch body of that car whose template is a "Titan"; none when it has none.
const quillory::Car::SuperSwitchData* TitanBody(const quillory::Car& car) {
    for (const quillory::Car::SuperSwitchData& body : car.carsGraphicsParent) {
        if (body.carResourceName.find("Titan") != std::string::npos) {
            return &body;
        }
    }
    return nullptr;
}

TEST_F(CarRoundTest, AShippedTaxiSwitchedIntoItsTitanBodyFiresAsTheTankDoesUntilTheSwitchEnds) {
    WriteTemplate(
        "TestShell",
        R"({"objects": [{"name": "TestShell", "tag": "TankProjectile", "components": [{"type": "RecordingShell"}]}]})");
    CopyShippedCars(AssetsDir());
    Enter();
    StartRound();
    // Spawns a shipped car far from the driving test car and swaps its shell for the recording one
    // before its first frame. Returns null when the template gives no car, which the caller
    // asserts on.
    auto place = [](const char* name, float x) {
        engine::GameObject* go =
            engine::Object::Instantiate(name, {x, 0.1f, 40}, engine::Quaternion::identity);
        quillory::Car* made = go ? go->GetComponent<quillory::Car>() : nullptr;
        if (made) {
            made->projectilePrefab = "TestShell";
        }
        return made;
    };
    quillory::Car* tank = place("Carb_Titan_01", -40);
    quillory::Car* taxi = place("Carb_Taxi_01", 40);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(taxi, nullptr);
    StepFrames(1);
    ASSERT_TRUE(tank->isTank);
    ASSERT_FALSE(taxi->isTank);
    const quillory::Car::SuperSwitchData* titan = TitanBody(*taxi);
    ASSERT_NE(titan, nullptr) << "the taxi has a Titan among its SuperSwitch bodies";
    // Only the Titan to draw from, so the switch is certain.
    const quillory::Car::SuperSwitchData only = *titan;
    // The entry was copied first because this assignment destroys the element that titan points
    // to.
    taxi->carsGraphicsParent = {only};

    // Five seconds of the real tank beside five of the switched taxi.
    RecordingShell::made = 0;
    StepFrames(5 * 60);
    // Shots fall every 2 seconds, so five seconds hold those at 2 and 4. The taxi is not a tank
    // yet and adds none.
    EXPECT_EQ(RecordingShell::made, 2u) << "the real tank";
    RecordingShell::made = 0;
    taxi->ActivateSuperSwitch();
    ASSERT_NE(taxi->turretTransform, nullptr);
    EXPECT_TRUE(taxi->turretTransform->IsChildOf(only.carGraphics.Get()))
        << "the turret of the body it wears";
    ASSERT_NE(taxi->turretFirePivot, nullptr);
    EXPECT_EQ(taxi->hitsToZeroHealth, 100);
    // Both cars share one counter, so the real tank is switched off to leave the taxi's shells
    // alone in it.
    tank->gameObject->SetActive(false);
    StepFrames(5 * 60);
    EXPECT_EQ(RecordingShell::made, 2u) << "the taxi as a Titan";

    taxi->DeactivateSuperSwitch();
    EXPECT_FALSE(taxi->tankUpdate);
    EXPECT_EQ(taxi->turretTransform, nullptr);
    EXPECT_EQ(taxi->turretFirePivot, nullptr);
    RecordingShell::made = 0;
    StepFrames(5 * 60);
    EXPECT_EQ(RecordingShell::made, 0u) << "the switch has ended";

    // A second switch fires again, at the same rate.
    taxi->ActivateSuperSwitch();
    // On, off and on again with no frame in between: a firing routine surviving from the first
    // switch would double the count of 2.
    taxi->DeactivateSuperSwitch();
    taxi->ActivateSuperSwitch();
    StepFrames(5 * 60);
    EXPECT_EQ(RecordingShell::made, 2u);
}

TEST_F(CarRoundTest, AShippedTankInItsTitanBodyHoldsFireAndAfterwardsFiresFromItsOwnTurretAtTheOneRate) {
    WriteTemplate(
        "TestShell",
        R"({"objects": [{"name": "TestShell", "tag": "TankProjectile", "components": [{"type": "RecordingShell"}]}]})");
    CopyShippedCars(AssetsDir());
    Enter();
    StartRound();
    auto* go = engine::Object::Instantiate("Carb_Monster_01", {40, 0.1f, 40}, engine::Quaternion::identity);
    ASSERT_NE(go, nullptr);
    quillory::Car* tank = go->GetComponent<quillory::Car>();
    tank->projectilePrefab = "TestShell";
    StepFrames(1);
    ASSERT_TRUE(tank->isTank);
    const quillory::Car::SuperSwitchData* titan = TitanBody(*tank);
    ASSERT_NE(titan, nullptr);
    const quillory::Car::SuperSwitchData only = *titan;
    // As with the taxi, the list is replaced by a copy of its Titan entry so that the switch can
    // draw nothing else.
    tank->carsGraphicsParent = {only};

    RecordingShell::made = 0;
    tank->ActivateSuperSwitch();
    StepFrames(5 * 60);
    EXPECT_EQ(RecordingShell::made, 0u) << "a tank by itself holds fire while it wears another body";
    tank->DeactivateSuperSwitch();
    ASSERT_NE(tank->turretTransform, nullptr);
    EXPECT_TRUE(tank->turretTransform->IsChildOf(tank->myGraphicsParent.Get())) << "its own turret again";
    EXPECT_TRUE(tank->tankUpdate);
    // The switch started the one firing routine anew: its shots fall 6, 8 and 10 seconds after.
    StepFrames(330);
    // 330 frames lead from 5 to 10.5 seconds after the switch, which takes in those three shots; a
    // second routine running beside it would show up as extra shells.
    EXPECT_EQ(RecordingShell::made, 3u) << "one shell every 2 seconds, not two";
}

TEST_F(CarRoundTest, ADamagedShippedCarBurnsWhereTheBodyItWearsHasItsEngine) {
    CopyShippedCars(AssetsDir());
    Enter();
    auto* go = engine::Object::Instantiate("Carb_Taxi_01", {40, 0.1f, 40}, engine::Quaternion::identity);
    ASSERT_NE(go, nullptr);
    quillory::Car* taxi = go->GetComponent<quillory::Car>();
    StepFrames(1);
    ASSERT_NE(taxi->fireParticles.Get(), nullptr);
    const quillory::Car::SuperSwitchData only = *TitanBody(*taxi);
    taxi->carsGraphicsParent = {only};
    // Where each shipped template has its fire, read from the template itself.
    auto fireOf = [this](const std::string& name) {
        // Looks for Fire under the root object's Particles child. When there is none it returns a
        // far-off point, so a missing fire fails a comparison below instead of matching by
        // accident.
        std::ifstream in(AssetsDir() / "templates" / (name + ".json"));
        const nlohmann::json doc = nlohmann::json::parse(in);
        for (const nlohmann::json& child : doc["objects"][0]["children"]) {
            if (child["name"] == "Particles") {
                for (const nlohmann::json& fx : child["children"]) {
                    if (fx["name"] == "Fire") {
                        const auto& p = fx["transform"]["position"];
                        return engine::Vector3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
                    }
                }
            }
        }
        return engine::Vector3(-99, -99, -99);
    };
    // Read anew at every call, because starting or ending an effect moves the fire.
    auto fireAt = [taxi] { return taxi->fireParticles->transform->localPosition(); };
    const engine::Vector3 own = fireOf("Carb_Taxi_01");
    struct Case {
        const char* effect;
        void (quillory::Car::*start)();
        void (quillory::Car::*end)();
        const char* wears;
    };
    // Each case pairs an effect's start and end methods with the template whose body the taxi then
    // wears, so one loop body checks both effects.
    for (const Case& c : {Case{"CopTime", &quillory::Car::ActivateCopTime, &quillory::Car::DeactivateCopTime,
                               quillory::Car::COP_TIME_CAR},
                          Case{"SuperSwitch", &quillory::Car::ActivateSuperSwitch,
                               &quillory::Car::DeactivateSuperSwitch, "Carb_Titan_01"}}) {
        const engine::Vector3 theirs = fireOf(c.wears);
        // If both bodies had their fire in the same place, the checks below would pass without it
        // ever moving.
        ASSERT_GT(std::fabs(theirs.z - own.z), 0.05f) << c.wears << " has its fire elsewhere than the taxi";
        (taxi->*c.start)();
        // No frame is stepped in between: the fire has to move within the call that starts the
        // effect, and back within the one that ends it.
        EXPECT_NEAR((fireAt() - theirs).magnitude(), 0, 1e-4f) << c.effect;
        (taxi->*c.end)();
        EXPECT_NEAR((fireAt() - own).magnitude(), 0, 1e-4f) << c.effect << " ended";
    }
}

TEST_F(CarRoundTest, DrivingAndPaintingAllocateNothingPerFrame) {
    Enter(kMaskCamera);
    StartRound();
    // Two seconds of driving let one-time allocations happen before the count, and the check that
    // follows makes sure painting is part of what is measured.
    StepFrames(120);
    ASSERT_TRUE(car->ParticlesEnabled());
    // Steering too: the slide, lean and wheels.
    car->SetHoldingLeftSteer(true);
    car->Steer(-1);
    StepFrames(30);
    const uint64_t before = testing_support::HeapAllocations();
    // Update is called directly so that just the car's own work is counted, not the rest of the
    // engine's frame. The brush marks the grid every third frame, so three calls include one
    // stamp.
    car->Update();
    car->Update();
    car->Update();
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
}

} // namespace
} // namespace round_tests
