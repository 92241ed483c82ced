/*
 * Drives the painting of buildings end to end in a loaded scene: a building turns coloured or
 * grey, its stamp sprite grows, and the mask camera's grid counts the cells it covers. Most tests
 * build a small level from JSON, step a frame and then call trigger handlers or the grid directly,
 * so no physics runs; the last one loads a shipped scene with real contacts. The grid changes at
 * once when a building switches, while materials and sprite follow over the fade, so the checks
 * come in that order. Tests often flip a single cell by hand as a marker that shows whether a
 * later touch stamped again.
 */
#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioPlayLog.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Shader.h"
#include "game/audio/MusicManager.h"
#include "game/paint/ColorizeObject.h"
#include "game/paint/MaskCamera.h"
#include "tests/game/GameFixture.h"
#include "tests/game/paint/PaintFixture.h"
#include "tests/support/AuthoredScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::Vector2;
using engine::Vector3;
using paint_testing::BuildingObject;
using paint_testing::FakeGui;
using paint_testing::MaskCameraObject;
using paint_testing::Scene;
using quillory::ColorizeObject;
using quillory::MaskCamera;

// Reads a grid cell by world position.
struct CoverageGridProbe {
    // Held by reference, so a probe must not outlive the mask camera whose grid it reads.
    const quillory::CoverageGrid& grid;
    bool PaintedAt(float x, float z) const {
        // Indices fall as coordinates rise, and the middle of the level lies at index
        // GridHalfSize. With 50 cells either side and a cell size of 1, x = 10 gives i = 50 - 10 =
        // 40. A point outside the level gives an index out of range, which the last line turns
        // into "not painted" before Cell is asked.
        const int i =
            static_cast<int>(std::lround(static_cast<float>(grid.GridHalfSize()) - x / grid.CellSize()));
        const int j =
            static_cast<int>(std::lround(static_cast<float>(grid.GridHalfSize()) - z / grid.CellSize()));
        return i >= 0 && j >= 0 && i < grid.Size() && j < grid.Size() && grid.Cell(i, j);
    }
};

class PaintingTest : public testing_support::GameFixture {
protected:
    // The assets have to be in place before a test loads its scene. The play log is static and
    // outlives a test, so it is emptied here; otherwise ColorizeSounds would count the plays of
    // earlier tests.
    PaintingTest() {
        paint_testing::CopyPaintAssets(AssetsDir());
        engine::AudioPlayLog::Clear();
    }

    // Checks with EXPECT because a function that returns a value cannot use ASSERT. The result can
    // therefore be null after a failed load, and callers that go on to use it assert it first. The
    // one frame lets the new scene come up before it is inspected.
    MaskCamera* LoadLevel(const std::vector<std::string>& objects) {
        EXPECT_TRUE(LoadSceneJson("Level", Scene(objects)));
        StepFrames(1);
        return MaskCamera::Instance();
    }

    // Gives null both for an unknown name and for an object without the component, so a mistyped
    // name shows up in the caller's assertion instead of crashing here.
    ColorizeObject* Building(const std::string& name) {
        engine::GameObject* go = engine::GameObject::Find(name);
        return go ? go->GetComponent<ColorizeObject>() : nullptr;
    }

    // A car's trigger collider carrying the tag its kind of car gives it.
    engine::Collider* CarCollider(const std::string& tag) {
        // Each call makes a new object that stays in the scene. Tests hand the collider straight
        // to OnTriggerEnter, so its position and size play no part; only the tag matters to them.
        auto* go = engine::GameObject::Create(tag);
        go->tag = tag;
        auto* collider = go->AddComponent<engine::SphereCollider>();
        collider->isTrigger = true;
        return collider;
    }

    // Counts from the start of the test, not from the previous call, so expected numbers add up
    // within a test.
    int ColorizeSounds() const {
        const auto& plays = engine::AudioPlayLog::Entries();
        return static_cast<int>(std::count_if(
            plays.begin(), plays.end(), [](const engine::AudioPlay& p) { return p.clip == "Colorize"; }));
    }

    // Frames of 1/60 s until a fade of the given length has surely ended.
    void FinishFade(float seconds = 0.5f) { StepFrames(static_cast<int>(seconds * 60.0f) + 3); }
};

TEST_F(PaintingTest, TheMaskCameraIsSetUpForPaintThatStays) {
    MaskCamera* mask = LoadLevel({MaskCameraObject(50.0f, 100)});
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->gameObject->tag, "Untagged") << "the camera is not the main one any more";
    engine::Camera* cam = mask->maskCamera;
    ASSERT_NE(cam, nullptr);
    // Clearing depth alone leaves the colour of earlier frames in the target. That is what lets a
    // stamp stay painted after its sprite is hidden; a colour clear would wipe the texture at the
    // next draw.
    EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::Depth);
    EXPECT_FALSE(cam->useOcclusionCulling);
    EXPECT_EQ(cam->cullingMask, 1 << MaskCamera::BrushLayer());
    ASSERT_NE(mask->brushRT, nullptr);
    EXPECT_EQ(cam->targetTexture, mask->brushRT);
    EXPECT_EQ(mask->brushRT, engine::Texture::Find("brushRT")) << "the ground samples the same texture";
    EXPECT_NE(mask->bwTex, nullptr);
    EXPECT_NE(mask->bwTexFlipped, nullptr);
    // The camera sees 2 x 50 = 100 units, split over 100 cells, which gives one unit per cell and
    // 50 cells either side of the middle.
    EXPECT_FLOAT_EQ(mask->Grid().CellSize(), 1.0f);
    EXPECT_EQ(mask->Grid().GridHalfSize(), 50);
    EXPECT_EQ(mask->CellsActiveCount(), 0);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_PaintMaskOn"), 1.0f);
    // The ground reads the level's corners at the texture's corners.
    const engine::Vector4 u = engine::Shader::GetGlobalVector("_MaskWorldToU");
    const engine::Vector4 v = engine::Shader::GetGlobalVector("_MaskWorldToV");
    // Each global vector holds one row of a mapping from world x and z to a texture coordinate,
    // with the offset in w. A level of half-size 50 that maps x alone to u would use x = 1/100 and
    // w = 0.5, so -50 gives 0 and 50 gives 1.
    auto uv = [&](float x, float z) { return Vector2(u.x * x + u.z * z + u.w, v.x * x + v.z * z + v.w); };
    EXPECT_NEAR(uv(-50.0f, -50.0f).x, 0.0f, 1e-5f);
    EXPECT_NEAR(uv(-50.0f, -50.0f).y, 0.0f, 1e-5f);
    EXPECT_NEAR(uv(50.0f, 50.0f).x, 1.0f, 1e-5f);
    EXPECT_NEAR(uv(50.0f, 50.0f).y, 1.0f, 1e-5f);
}

TEST_F(PaintingTest, TheGroundShowsPaintOnlyWhileALevelHasIt) {
    ASSERT_NE(LoadLevel({MaskCameraObject(50.0f, 100)}), nullptr);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_PaintMaskOn"), 1.0f);
    // The next level's manager publishes before the old one is gone, in either load order.
    ASSERT_NE(LoadLevel({MaskCameraObject(20.0f, 100)}), nullptr);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_PaintMaskOn"), 1.0f);
    // The values must now be those of the second level: 40 units wide, so a scale of 1/40, with
    // the world's origin still at the middle of the texture. Values left from the first level
    // would give 1/100.
    EXPECT_NEAR(engine::Shader::GetGlobalVector("_MaskWorldToU").w, 0.5f, 1e-5f);
    EXPECT_NEAR(engine::Shader::GetGlobalVector("_MaskWorldToU").x, 1.0f / 40.0f, 1e-6f);
    ASSERT_TRUE(LoadSceneJson("Menu", Scene({R"({"name": "Nothing"})"})));
    StepFrames(1);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_PaintMaskOn"), 0.0f)
        << "a scene without a level shows no paint";
}

TEST_F(PaintingTest, BadLevelSetUpsFallBackAndSaySo) {
    struct Case {
        std::string name;
        std::string object;
        int gridSize;
        float cellSize;
    };
    // The expected cell size is the level's width over the grid size that ends up in use. Grid
    // sizes of 0, -7 and 1000000 are all replaced by 2048. Without a usable camera size the width
    // becomes 100: 100 / 100 = 1 for the zero-sized camera, and 100 / 10 = 10 for the missing one.
    // The last case keeps its own camera: 2 x 5 / 10 = 1.
    const std::vector<Case> cases = {
        {"grid of no cells", MaskCameraObject(50.0f, 0), 2048, 100.0f / 2048.0f},
        {"negative grid", MaskCameraObject(10.0f, -7), 2048, 20.0f / 2048.0f},
        {"huge grid", MaskCameraObject(10.0f, 1000000), 2048, 20.0f / 2048.0f},
        {"camera of no size", MaskCameraObject(0.0f, 100), 100, 1.0f},
        {"no camera at all", R"({"name": "Mask", "components": [{"type": "MaskCamera", "gridSize": 10}]})",
         10, 10.0f},
        {"no paint texture", R"({"name": "Mask", "components": [{"type": "Camera", "orthographic": true,
           "orthographicSize": 5}, {"type": "MaskCamera", "brushRT": "Missing", "gridSize": 10}]})",
         10, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errors;
        // Added before the load, since that is when the errors are written. It captures the local
        // list by reference, so it has to be removed before the assertions below: a failing ASSERT
        // leaves the test at once and would leave a listener pointing at a dead list.
        int listener = engine::Log::AddListener([&](engine::Log::Level level, std::string_view line) {
            if (level == engine::Log::Level::Error) {
                errors.emplace_back(line);
            }
        });
        MaskCamera* mask = LoadLevel({c.object});
        engine::Log::RemoveListener(listener);
        ASSERT_NE(mask, nullptr);
        EXPECT_FALSE(errors.empty());
        EXPECT_EQ(mask->gridSize, c.gridSize);
        EXPECT_EQ(mask->Grid().Size(), c.gridSize);
        EXPECT_FLOAT_EQ(mask->Grid().CellSize(), c.cellSize);
        ASSERT_NE(mask->brushRT, nullptr);
        // A stamp of no size still marks the cell under its centre, so a count of 1 shows that the
        // fallback grid can really be painted.
        mask->UpdateGrid(Vector3(), Vector2(), true);
        EXPECT_EQ(mask->CellsActiveCount(), 1);
    }
}

TEST_F(PaintingTest, EveryStampReportsTheShareToTheHud) {
    MaskCamera* mask = LoadLevel({MaskCameraObject(50.0f, 100)});
    ASSERT_NE(mask, nullptr);
    // Without a HUD the grid still counts.
    mask->UpdateGrid(Vector3(0.0f, 3.0f, 0.0f), Vector2(2.0f, 2.0f), true);
    // A 2 x 2 stamp reaches one cell either side of its centre's cell, which makes 3 x 3 = 9.
    EXPECT_EQ(mask->CellsActiveCount(), 9);

    // The HUD stands in from here on, so the stamp above is counted by the grid but is not in the
    // reported list.
    FakeGui gui;
    mask->UpdateGrid(Vector3(30.0f, 0.0f, 30.0f), Vector2(4.0f, 0.0f), true);
    mask->UpdateGrid(Vector3(500.0f, 0.0f, 0.0f), Vector2(4.0f, 4.0f), true);
    mask->UpdateGrid(Vector3(0.0f, 0.0f, 0.0f), Vector2(2.0f, 2.0f), true);
    mask->UpdateGrid(Vector3(0.0f, 0.0f, 0.0f), Vector2(0.0f, 0.0f), false);
    // Shares are in percent of 100 x 100 cells. The 4 x 0 stamp adds a row of 5 to the 9 cells, so
    // 14 / 10000 is 0.14 %. The stamp at x = 500 lies outside, and the next one repeats painted
    // cells, so both leave 0.14. Unpainting the single middle cell leaves 13 cells, or 0.13.
    const std::vector<float> want = {0.14f, 0.14f, 0.14f, 0.13f};
    ASSERT_EQ(gui.paints.size(), want.size()) << "stamps that change nothing report too";
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(gui.paints[i], want[i]) << "stamp " << i;
    }
    EXPECT_FLOAT_EQ(mask->PercentCompleted(), 0.13f);
}

TEST_F(PaintingTest, ATeamMatchStartsHalfPainted) {
    for (int team : {1, 2}) {
        SCOPED_TRACE(team);
        // Loading again for each team gives it a fresh grid, so the second pass does not build on
        // the half painted by the first.
        MaskCamera* mask = LoadLevel({MaskCameraObject(50.0f, 2048)});
        ASSERT_NE(mask, nullptr);
        FakeGui gui;
        mask->InitMPGrid(team);
        EXPECT_FLOAT_EQ(mask->PercentCompleted(), 50.0f);
        ASSERT_EQ(gui.paints.size(), 1u);
        EXPECT_FLOAT_EQ(gui.paints[0], 50.0f);
        // Of 2048 columns, 1023 and 1024 are the two that meet at the middle, so an edge that is
        // off by one column fails here. Lower indices are the side of positive x, which team 1
        // owns.
        EXPECT_EQ(mask->Grid().Cell(1023, 7), team == 1);
        EXPECT_EQ(mask->Grid().Cell(1024, 7), team != 1);
    }
}

TEST_F(PaintingTest, PaintingCarsColourBuildingsAndPoliceGreyThem) {
    MaskCamera* mask =
        LoadLevel({MaskCameraObject(50.0f, 100), BuildingObject("House", 10.0f, 0.0f, 5.0f, "None")});
    ColorizeObject* house = Building("House");
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(house, nullptr);
    engine::Transform* stamp = house->spriteTransform;
    ASSERT_NE(stamp, nullptr);
    engine::MeshRenderer* renderer = house->myRenderers.at(0);
    EXPECT_FALSE(stamp->gameObject->activeSelf()) << "the stamp shows only while it grows";
    EXPECT_EQ(stamp->gameObject->layer, MaskCamera::BrushLayer());
    EXPECT_EQ(renderer->sharedMaterial(), ColorizeObject::GrayBatchMaterial());
    ASSERT_NE(ColorizeObject::GrayBatchMaterial(), nullptr);

    // Tags other than a car's brush or an enemy's change nothing.
    house->OnTriggerEnter(CarCollider("Civil"));
    house->OnTriggerEnter(CarCollider("Player"));
    EXPECT_FALSE(house->isColorized);

    house->OnTriggerEnter(CarCollider("ObjectCollider"));
    EXPECT_TRUE(house->isColorized);
    // A 5 x 5 sprite stamps 3.2 x 3.2 units: 2 cells either side of its centre's cell.
    EXPECT_EQ(mask->CellsActiveCount(), 25);
    // The house at x = 10 has its centre at cell (50 - 10, 50) = (40, 50). Two cells further on
    // each axis is the stamp's corner (38, 48), and 37 is the first column beyond it.
    EXPECT_TRUE(mask->Grid().Cell(40, 50));
    EXPECT_TRUE(mask->Grid().Cell(38, 48));
    EXPECT_FALSE(mask->Grid().Cell(37, 50));
    EXPECT_TRUE(stamp->gameObject->activeSelf());
    EXPECT_EQ(house->sprite->color, engine::Color::white);
    // During the fade the renderer needs a material of its own, because _Lerp changes on it; the
    // batch materials are shared, and changing one would fade other buildings too. The shared one
    // comes back when the fade has ended.
    EXPECT_EQ(renderer->sharedMaterial(), house->myColorizeMaterials.at(0)) << "fading on its own copy";

    // Ten frames are about 0.17 s, well inside the fade, so both the blend and the sprite's scale
    // must lie strictly between their ends.
    StepFrames(10);
    const float midLerp = house->myColorizeMaterials[0]->GetFloat("_Lerp");
    EXPECT_GT(midLerp, 0.0f);
    EXPECT_LT(midLerp, 1.0f);
    EXPECT_GT(stamp->localScale().x, 0.0f);
    EXPECT_LT(stamp->localScale().x, 5.0f);

    FinishFade();
    EXPECT_FALSE(stamp->gameObject->activeSelf());
    EXPECT_EQ(renderer->sharedMaterial(), ColorizeObject::ColoredBatchMaterial());
    EXPECT_EQ(stamp->localScale(), Vector3(5.0f, 5.0f, 1.0f));

    // Touching it again with paint neither restamps nor restarts the fade.
    mask->UpdateGrid(Vector3(10.0f, 0.0f, 0.0f), Vector2(0.0f, 0.0f), false);
    house->OnTriggerEnter(CarCollider("ObjectCollider"));
    // The cell cleared by hand is the marker: a second stamp would have filled it again and
    // brought the count back to 25.
    EXPECT_EQ(mask->CellsActiveCount(), 24);
    EXPECT_FALSE(stamp->gameObject->activeSelf());

    for (const char* enemy : {"EnemyObjectCollider", "EnemyTeamObjectCollider"}) {
        SCOPED_TRACE(enemy);
        // Does nothing on the first pass, where the house is still coloured and 24 cells are
        // painted. On the second pass the house is grey, so this paints it again for the other
        // enemy tag.
        house->OnTriggerEnter(CarCollider("ObjectCollider"));
        FinishFade();
        house->OnTriggerEnter(CarCollider(enemy));
        EXPECT_FALSE(house->isColorized);
        EXPECT_EQ(mask->CellsActiveCount(), 0);
        EXPECT_EQ(house->sprite->color, engine::Color::black);
        EXPECT_TRUE(stamp->gameObject->activeSelf());
        FinishFade();
        EXPECT_EQ(renderer->sharedMaterial(), ColorizeObject::GrayBatchMaterial());
        EXPECT_FALSE(stamp->gameObject->activeSelf());
        // Once grey, the police have nothing more to undo.
        mask->UpdateGrid(Vector3(10.0f, 0.0f, 0.0f), Vector2(0.0f, 0.0f), true);
        house->OnTriggerEnter(CarCollider(enemy));
        // The single cell painted by hand lies under the house's stamp. Had the police unpainted a
        // house that was already grey, it would be gone. The next line clears it so that the
        // following pass starts from an empty grid.
        EXPECT_EQ(mask->CellsActiveCount(), 1);
        mask->UpdateGrid(Vector3(10.0f, 0.0f, 0.0f), Vector2(0.0f, 0.0f), false);
    }
}

TEST_F(PaintingTest, InterruptedFadesKeepTheFullStamp) {
    MaskCamera* mask =
        LoadLevel({MaskCameraObject(50.0f, 100), BuildingObject("House", -20.0f, 15.0f, 5.0f, "None")});
    ColorizeObject* house = Building("House");
    ASSERT_NE(house, nullptr);
    engine::Transform* stamp = house->spriteTransform;
    // Each switch cuts the fade before it at about a third of its growth.
    house->Colorize();
    // Every round starts and ends with the house coloured and its stamp still growing, so each
    // switch in the loop interrupts a fade.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        StepFrames(8);
        ASSERT_LT(stamp->localScale().x, 5.0f) << "still growing";
        house->Decolorize();
        // The full size must not be read again from the sprite while it grows. If it were, each
        // interruption would store a smaller stamp, and the next switch would miss cells at the
        // edge: fewer than 25 painted, or some left behind when unpainting.
        EXPECT_EQ(house->originalScale, Vector3(5.0f, 5.0f, 1.0f));
        EXPECT_EQ(mask->CellsActiveCount(), 0) << "the whole stamp is unpainted";
        StepFrames(8);
        ASSERT_LT(stamp->localScale().x, 5.0f) << "still growing";
        house->Colorize();
        EXPECT_EQ(house->originalScale, Vector3(5.0f, 5.0f, 1.0f));
        EXPECT_EQ(mask->CellsActiveCount(), 25) << "the whole stamp is painted";
    }
    FinishFade();
    EXPECT_EQ(stamp->localScale(), Vector3(5.0f, 5.0f, 1.0f));
    house->Decolorize();
    FinishFade();
    EXPECT_EQ(stamp->localScale(), Vector3(5.0f, 5.0f, 1.0f));
    EXPECT_EQ(mask->CellsActiveCount(), 0);
}

TEST_F(PaintingTest, AnObjectWithoutAStampOnlyChangesItsLook) {
    MaskCamera* mask =
        LoadLevel({MaskCameraObject(50.0f, 100), BuildingObject("Kiosk", 0.0f, 0.0f, 5.0f, "None", false)});
    ColorizeObject* kiosk = Building("Kiosk");
    ASSERT_NE(kiosk, nullptr);
    kiosk->Colorize();
    FinishFade();
    EXPECT_TRUE(kiosk->isColorized);
    // The level does have a grid, so zero means that the kiosk stamped nothing, while its material
    // still went through the whole fade.
    EXPECT_EQ(mask->CellsActiveCount(), 0);
    EXPECT_EQ(kiosk->myRenderers.at(0)->sharedMaterial(), ColorizeObject::ColoredBatchMaterial());
}

TEST_F(PaintingTest, NamedMessagesSwitchBuildings) {
    MaskCamera* mask = LoadLevel({MaskCameraObject(50.0f, 100), BuildingObject("House", 0.0f, 0.0f)});
    engine::GameObject* go = engine::GameObject::Find("House");
    ASSERT_NE(go, nullptr);
    // SendMessage finds the method by its name in text, so renaming Colorize or Decolorize breaks
    // such callers without a compile error. The true result shows that a component took the
    // message.
    EXPECT_TRUE(go->SendMessage("Colorize"));
    EXPECT_EQ(mask->CellsActiveCount(), 25);
    EXPECT_TRUE(go->SendMessage("Decolorize"));
    EXPECT_EQ(mask->CellsActiveCount(), 0);
}

TEST_F(PaintingTest, BuildingsAreDrawnFromFurtherAway) {
    LoadLevel({MaskCameraObject(50.0f, 100), BuildingObject("House", 0.0f, 0.0f)});
    ColorizeObject* house = Building("House");
    ASSERT_NE(house, nullptr);
    // Taken through the building's own filter. The bounds are 0.5 + 2.8 x 0.5 = 1.9 here but still
    // 0.5 on the built-in box, so the building must enlarge a copy; enlarging the built-in mesh
    // would affect everything that uses it.
    const engine::Mesh& mesh = *house->myRenderers.at(0)->filter()->sharedMesh;
    // A unit box reaches 0.5 up: its extents grow by 2.8 x 0.5 on every axis.
    EXPECT_FLOAT_EQ(mesh.bounds.extents.x, 1.9f);
    EXPECT_FLOAT_EQ(mesh.bounds.extents.y, 1.9f);
    EXPECT_FLOAT_EQ(mesh.bounds.extents.z, 1.9f);
    EXPECT_EQ(mesh.bounds.center, Vector3());
    EXPECT_FLOAT_EQ(engine::Mesh::Builtin("Box")->bounds.extents.x, 0.5f) << "the shared shape is untouched";
}

// The colour sound of houses, through the game's music manager on the loopback device.
class ColorizeSoundTest : public PaintingTest {
protected:
    // The audio system is built on the engine that the base fixture owns, so it comes after the
    // base constructor and is released before the base destructor runs.
    ColorizeSoundTest() { audio = std::make_unique<engine::AudioSystem>(Engine()); }
    ~ColorizeSoundTest() override { audio.reset(); }
    std::unique_ptr<engine::AudioSystem> audio;
};

TEST_F(ColorizeSoundTest, HousesSoundOnlyAfterTheirFirstSeconds) {
    const std::string music = testing_support::AuthoredObject("MusicManager").dump();
    LoadLevel({music, MaskCameraObject(50.0f, 100), BuildingObject("House", 0.0f, 0.0f, 5.0f, "House"),
               BuildingObject("Shed", 20.0f, 0.0f, 5.0f, "None")});
    ColorizeObject* house = Building("House");
    ColorizeObject* shed = Building("Shed");
    ASSERT_NE(house, nullptr);
    ASSERT_NE(shed, nullptr);
    house->Colorize();
    shed->Colorize();
    EXPECT_EQ(ColorizeSounds(), 0) << "coloured at the start of the round";
    house->Decolorize();
    shed->Decolorize();
    // At 1/60 s a frame this is about 3.3 s, past the silent start of the round. Both buildings
    // were turned grey first, so that colouring the house again is a real change.
    StepFrames(200);
    house->Colorize();
    EXPECT_EQ(ColorizeSounds(), 1);
    house->Colorize();
    shed->Colorize();
    house->Decolorize();
    EXPECT_EQ(ColorizeSounds(), 1) << "only a house, only when it turns coloured";
}

// The shipped testbed: its scripted brush drives down a street and colours the blocks it passes
// through real trigger contacts, and their stamps reach the grid.
TEST_F(PaintingTest, TheShippedTestbedPaintsWhatTheBrushPasses) {
    const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
    // Overwrites the test assets that the fixture's constructor copied, so the scene runs on the
    // shipped materials, shaders, textures and animations. This happens before the systems are
    // created and the scene is loaded.
    for (const char* folder : {"materials", "shaders", "rendertextures", "animations"}) {
        std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::copy_file(shipped / "config" / "physics.json", AssetsDir() / "config" / "physics.json",
                               std::filesystem::copy_options::overwrite_existing);
    // The other tests call the trigger handlers themselves; here the brush has to move and touch
    // the blocks, so physics and animation both run. They are locals and must live through all the
    // stepping below.
    engine::PhysicsSystem physics(Engine());
    engine::AnimationSystem animation(Engine());
    std::ifstream in(shipped / "scenes" / "PaintTestbed.json");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(LoadSceneJson("PaintTestbed", text.str()));
    // These 90 frames are 1.5 s. They have to cover the drive past the last block and also the end
    // of its fade, because the loop expects the shared coloured material and not a fading copy.
    StepFrames(90);

    MaskCamera* mask = MaskCamera::Instance();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(MaskCamera::BrushLayer(), 8) << "named in the physics settings";
    int coloured = 0;
    int stampCells = 0;
    for (ColorizeObject* building : engine::Object::FindObjectsOfType<ColorizeObject>()) {
        SCOPED_TRACE(building->gameObject->name);
        ASSERT_EQ(building->length, 1);
        if (!building->isColorized) {
            EXPECT_EQ(building->myRenderers[0]->sharedMaterial(), ColorizeObject::GrayBatchMaterial());
            continue;
        }
        ++coloured;
        EXPECT_EQ(building->myRenderers[0]->sharedMaterial(), ColorizeObject::ColoredBatchMaterial());
        const Vector3 at = building->spriteTransform->position();
        const CoverageGridProbe probe{mask->Grid()};
        EXPECT_TRUE(probe.PaintedAt(at.x, at.z));
        // Counts one cell for each coloured building, as a lower bound only. A stamp covers more
        // than its centre cell, so the grid's total must be greater than this.
        stampCells += 1;
    }
    EXPECT_EQ(coloured, 6) << "the blocks along the brush's streets";
    for (const char* away : {"Building 3", "Building 7"}) {
        EXPECT_FALSE(engine::GameObject::Find(away)->GetComponent<ColorizeObject>()->isColorized) << away;
    }
    EXPECT_GT(mask->CellsActiveCount(), stampCells);
    // Ties the percentage to the cell count for the scene's 1024 x 1024 grid, without fixing how
    // many cells the drive paints.
    EXPECT_FLOAT_EQ(mask->PercentCompleted(),
                    static_cast<float>(mask->CellsActiveCount()) / (1024.0f * 1024.0f) * 100.0f);
}

} // namespace
