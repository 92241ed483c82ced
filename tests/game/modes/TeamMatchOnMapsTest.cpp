// Team matches on the shipped team maps, with the shipped cars and the real paint and pick-ups.
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/car/Car.h"
#include "game/car/CarCamera.h"
#include "game/core/GameStateManager.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/CollectableManager.h"
#include "game/traffic/WaypointCarFollow.h"
#include "tests/game/modes/TeamMatchFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::filesystem::path kShipped(QUILLORY_ASSETS_DIR);

class TeamMatchOnMap : public team_match::TeamMatchFixture {
protected:
    TeamMatchOnMap() {
        engine::Paths::SetAssetsDir(kShipped);
        engine::Shader::ResetAll();
        engine::Material::ResetCache();
        engine::Texture::ResetCache();
        engine::MeshFilter::ResetCache();
    }

    std::vector<quillory::Car*> SeatCars() const {
        std::vector<quillory::Car*> cars;
        for (const auto& seat : match->playersInfo) {
            if (quillory::Car* car = seat.carScript.Get()) {
                cars.push_back(car);
            }
        }
        return cars;
    }

    engine::NavigationSystem navigation{Engine()};
};

struct Spread {
    std::string map;
    int players;
    int width;
    int height;
};

class SharedCamera : public TeamMatchOnMap, public testing::WithParamInterface<Spread> {
protected:
    // The spread's cars seated and its map entered, the match camera drawing a picture of the
    // screen's shape.
    engine::Camera* EnterWithCamera(const Spread& spread) {
        const auto players =
            MakePlayers(spread.players == 2 ? std::vector<int>{0, 1} : std::vector<int>{0, 1, 0, 1});
        Seat(players);
        EnterMap(spread.map);
        engine::Camera* camera = engine::Camera::main();
        if (camera) {
            camera->targetTexture = std::make_shared<engine::RenderTexture>(spread.width, spread.height);
        }
        return camera;
    }
};

// One camera for all cars: with the cars held at the far corners of the map's paint area, the
// zoom settles with every car inside the picture and out from under the HUD.
TEST_P(SharedCamera, CarsAtTheCornersOfTheMapStayInView) {
    const Spread spread = GetParam();
    engine::Camera* camera = EnterWithCamera(spread);
    ASSERT_NE(camera, nullptr);
    PlayUntilRunning();
    const quillory::MaskCamera* mask = quillory::MaskCamera::Instance();
    ASSERT_TRUE(mask && mask->maskCamera);
    const float half = mask->maskCamera->orthographicSize;
    const engine::Vector3 middle = mask->maskCamera->transform->position();
    const auto cars = SeatCars();
    ASSERT_EQ(static_cast<int>(cars.size()), spread.players);
    // Colour team in the +x half, as the match starts; each car its own corner, opposite cars first.
    const std::array<engine::Vector2, 4> corners = {engine::Vector2(1, 1), engine::Vector2(1, -1),
                                                    engine::Vector2(-1, -1), engine::Vector2(-1, 1)};
    const std::array<size_t, 4> cornerOfSeat = {0, 1, 2, 3};
    for (quillory::Car* car : cars) {
        car->Deactivate();
    }
    const auto hold = [&] {
        for (size_t i = 0; i < cars.size(); ++i) {
            const engine::Vector2 c = corners[cornerOfSeat[spread.players == 2 ? i * 2 : i]];
            cars[i]->transform->SetPosition(
                engine::Vector3(middle.x + c.x * half * 0.9f, 0.1f, middle.z + c.y * half * 0.9f));
        }
    };
    for (int frame = 0; frame < 480; ++frame) {
        hold();
        StepFrames(1);
    }
    for (quillory::Car* car : cars) {
        const engine::Vector3 v = camera->WorldToViewportPoint(car->transform->position());
        // The whole car, not only its middle, and with its name tag clear of the team HUD's bars
        // along the top (paint bar and clock) and the bottom (health and fuel), about a fifth of
        // the height each.
        constexpr float kEdge = 0.02f;
        constexpr float kHudBand = 0.2f;
        EXPECT_TRUE(v.x >= kEdge && v.x <= 1 - kEdge && v.y >= kHudBand && v.y <= 1 - kHudBand)
            << car->nickname << " at viewport (" << v.x << ", " << v.y << "), camera size "
            << camera->orthographicSize;
    }
}

// The largest team map at the three screen shapes, and a small one.
std::vector<Spread> Spreads() {
    std::vector<Spread> all;
    for (const int n : {2, 4}) {
        for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1024, 768}, std::pair{2560, 1080}}) {
            all.push_back({"MP_05", n, w, h});
        }
    }
    all.push_back({"MP_01", 4, 1024, 768});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Shipped, SharedCamera, testing::ValuesIn(Spreads()),
                         [](const testing::TestParamInfo<Spread>& info) {
                             return info.param.map + "_" + std::to_string(info.param.players) + "cars_" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The 3-2-1 is seen from the height the running camera settles at over the cars on their starts:
// every car in the picture, clear of the HUD, and not a small map far below.
TEST_P(SharedCamera, TheCountdownFramesTheCarsOnTheirStarts) {
    const Spread spread = GetParam();
    engine::Camera* camera = EnterWithCamera(spread);
    ASSERT_NE(camera, nullptr);
    HudStarts();
    ASSERT_TRUE(StepUntil([this] { return hud.CountdownShown(); }, 600));
    // Most of the 3-2-1, for the camera to ease to its size.
    StepFrames(150);
    ASSERT_FALSE(quillory::GameStateManager::IsRunning());
    float widest = 0;
    for (quillory::Car* car : SeatCars()) {
        const engine::Vector3 v = camera->WorldToViewportPoint(car->transform->position());
        EXPECT_TRUE(v.x >= 0.02f && v.x <= 0.98f && v.y >= 0.2f && v.y <= 0.8f)
            << car->nickname << " at viewport (" << v.x << ", " << v.y << "), camera size "
            << camera->orthographicSize;
        widest = std::max({widest, std::fabs(v.x - 0.5f), std::fabs(v.y - 0.5f)});
    }
    EXPECT_GT(widest, 0.2f) << "the cars huddle in the middle: camera size " << camera->orthographicSize;
}

// The match's running frame allocates nothing, early end included; only a pick-up falling due
// makes new objects, and none is due here.
TEST_F(TeamMatchOnMap, ARunningFrameOfTheMatchAllocatesNothing) {
    const auto players = MakePlayers({0, 1, 0, 1});
    Seat(players);
    EnterMap("MP_05");
    PlayUntilRunning();
    StepFrames(120);
    quillory::CollectableManager* pickups = quillory::CollectableManager::Instance();
    ASSERT_NE(pickups, nullptr);
    pickups->generatedCoinCount = match->Level().coinsCount;
    pickups->generatedFuelCount = match->Level().fuelCanistersCount;
    pickups->generatedBlueprintCount = 2;
    hud.timerTexts.reserve(hud.timerTexts.size() + 1000);
    for (const bool earlyEnd : {false, true}) {
        SCOPED_TRACE(earlyEnd ? "during the early end" : "plain");
        if (earlyEnd) {
            match->RequestEndGameEarly(true);
            match->Update();
        }
        const uint64_t before = testing_support::HeapAllocations();
        for (int frame = 0; frame < 100; ++frame) {
            match->Update();
        }
        EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    }
}

// The route traffic of a team map keeps twice its cars in circulation, more than it has models:
// each was built before the match, so a running match builds none from its template.
TEST_F(TeamMatchOnMap, TheRouteTrafficBuildsNoCarWhileTheMatchRuns) {
    const auto players = MakePlayers({0, 1, 0, 1});
    Seat(players);
    EnterMap("MP_05");
    PlayUntilRunning();
    const size_t built = engine::Object::FindObjectsOfType<quillory::WaypointCarFollow>().size();
    ASSERT_GT(built, 0u);
    StepFrames(60 * 120);
    EXPECT_EQ(engine::Object::FindObjectsOfType<quillory::WaypointCarFollow>().size(), built);
}

// A coin batch of two arrives as one code 9 event and lays two coins on the streets.
TEST_F(TeamMatchOnMap, ACoinEventWithTwoPositionsLaysTwoCoins) {
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_05");
    PlayUntilRunning();
    quillory::CollectableManager* pickups = quillory::CollectableManager::Instance();
    ASSERT_NE(pickups, nullptr);
    const size_t before = pickups->AllCollectables().size();
    const std::vector<engine::Vector2> at = pickups->GenerateCollectablePositions(2);
    ASSERT_EQ(at.size(), 2u);
    quillory::EventTable table;
    table.Set("positions", at);
    match->EventHandler(quillory::EventByte(quillory::EventCode::RequestGenerateCoins), table, 0);
    EXPECT_EQ(pickups->AllCollectables().size(), before + 2);
}

// A whole keyboard match on the largest team map: the tutorial's ride starts it, each share steers
// its own car and holding a key keeps steering, pick-ups come on their schedule, paint becomes
// shares that add up to 100, and the clock ends it on the results screen.
TEST_F(TeamMatchOnMap, AKeyboardMatchOnTheLargestMapRunsToTheResults) {
    carrier->SetControllerMode(quillory::ControllerMode::Keyboard);
    carrier->gameTime = 20;
    carrier->levelSettings.coinsCount = 9;
    carrier->levelSettings.fuelCanistersCount = 3;
    const auto players = MakePlayers({0, 1, 0, 1});
    for (quillory::LocalPlayer* p : players) {
        ASSERT_TRUE(p->UseKeyboardShare());
    }
    Seat(players);
    EnterMap("MP_05");
    HudStarts();
    ASSERT_TRUE(StepUntil([this] { return hud.tutorialsShown > 0; }, 60));
    StepFrames(30);
    EXPECT_FALSE(quillory::GameStateManager::gameStarted) << "the tutorial waits for its ride";
    match->SetLocalPlayerReady();
    ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::IsRunning(); }, 300));

    // P2 (input index 1, seat 2) holds Q: only that car steers, for as long as the key is held.
    quillory::Car* p2 = match->playersInfo[2].carScript.Get();
    ASSERT_NE(p2, nullptr);
    ASSERT_EQ(match->playersInfo[2].playerID, 1);
    engine::InputScript keys;
    keys.KeyDown(1, engine::KeyCode::Q).KeyUp(30, engine::KeyCode::Q);
    input.Play(keys);
    StepFrames(10);
    EXPECT_EQ(p2->targetSteer, -1);
    for (size_t s : {0u, 1u, 3u}) {
        EXPECT_EQ(match->playersInfo[s].carScript->targetSteer, 0) << s;
    }
    StepFrames(15);
    EXPECT_EQ(p2->targetSteer, -1) << "still held";
    StepFrames(10);
    EXPECT_EQ(p2->targetSteer, 0) << "let go";

    quillory::CollectableManager* pickups = quillory::CollectableManager::Instance();
    ASSERT_NE(pickups, nullptr);
    ASSERT_TRUE(StepUntil([this] { return !loader->menus.empty(); }, 25 * 60));
    EXPECT_EQ(loader->menus, std::vector<quillory::Screens>{quillory::Screens::MpAfter});
    EXPECT_EQ(hud.timeIsUp, std::vector<bool>{true});
    EXPECT_GE(pickups->generatedCoinCount, 8) << "nine coins due over the 20 s, one per 2 s";
    EXPECT_GE(pickups->generatedFuelCount, 2);
    EXPECT_EQ(data->Team1Percent() + data->Team2Percent(), 100);
    EXPECT_GT(data->Team1Percent(), 0);
    EXPECT_EQ(match->Team1Percent(), data->Team1Percent());
    EXPECT_EQ(data->coinsCollected, match->CoinsCollected());
}

} // namespace
