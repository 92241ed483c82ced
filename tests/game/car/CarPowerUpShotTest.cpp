// The power-ups' effects on the shipped car as the GPU draws them in a round, on SDL's offscreen
// driver: each must put its own colour around the car where a player looks. Skipped on a machine
// without OpenGL 3.3.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Image.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UISystem.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/modes/GameController.h"
#include "game/settings/AESKrypto.h"
#include "game/ui/game/GUIGame.h"
#include "tests/game/WindowedGameFixture.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;

using Pixel = engine::Image::Rgba;

class CarPowerUpShotTest : public testing_support::WindowedGameFixture {
protected:
    void SetUp() override { OpenWindow(kWidth, kHeight); }

    // A first run's first round, its car riding.
    void StartFirstRound() {
        ASSERT_TRUE(LoadScene("Startup"));
        ASSERT_TRUE(StepUntil(
            [] {
                auto* gui = dynamic_cast<quillory::GUIGame*>(quillory::GuiManager::Gui());
                return gui && quillory::GameController::Instance() && !gui->isScreenInTransition;
            },
            1200));
        const engine::Vector2 middle(kWidth / 2.0f, kHeight / 2.0f);
        devices->Play(engine::InputScript().TouchDown(0, 0, middle).TouchUp(1, 0, middle));
        ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::gameStarted; }, 30));
        StepFrames(60);
    }

    // The frame, kept for a look after the run.
    engine::Image Frame(const std::string& pngName) {
        StepFrames(1);
        engine::Image image = render->ReadLastFrame();
        EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / pngName));
        return image;
    }

    // The square of 2 × half pixels about the car on the frame, rows from the top.
    static std::vector<Pixel> AroundCar(const engine::Image& image, quillory::Car* car, int half = 45) {
        std::vector<Pixel> pixels;
        const engine::Camera* camera = engine::Camera::main();
        if (!camera) {
            ADD_FAILURE() << "no main camera";
            return pixels;
        }
        const engine::Vector3 at = camera->WorldToScreenPoint(car->transform->position());
        const int cx = static_cast<int>(at.x), cy = image.Height() - static_cast<int>(at.y);
        for (int y = cy - half; y < cy + half; ++y) {
            for (int x = cx - half; x < cx + half; ++x) {
                if (x >= 0 && y >= 0 && x < image.Width() && y < image.Height()) {
                    pixels.push_back(image.GetPixel(x, y));
                }
            }
        }
        return pixels;
    }

    void StepSeconds(float seconds) {
        const float until = engine::Time::time + seconds;
        StepUntil([until] { return engine::Time::time >= until; }, 100000);
    }

    static float ShareOf(const std::vector<Pixel>& pixels, const std::function<bool(Pixel)>& test) {
        int hits = 0;
        for (const Pixel& p : pixels) {
            hits += test(p) ? 1 : 0;
        }
        return pixels.empty() ? 0.0f : static_cast<float>(hits) / static_cast<float>(pixels.size());
    }
};

TEST_F(CarPowerUpShotTest, EachPowerUpPutsItsColourAroundTheCar) {
    StartFirstRound();
    quillory::GameController* round = quillory::GameController::Instance();
    ASSERT_NE(round, nullptr);
    quillory::Car* car = round->CarScript();
    ASSERT_NE(car, nullptr);
    // The car stands and the magnet pulls no coins (they would leave the picture), so what changes
    // about the car is the effect.
    car->Deactivate();
    car->allCollectables.clear();
    StepFrames(30);

    struct Effect {
        const char* name;
        void (quillory::Car::*start)();
        void (quillory::Car::*end)();
        std::function<bool(Pixel)> colour;
        // How long it runs before the picture: the loops reach their full show, the one puff is
        // still in the air.
        float seconds;
    };
    // Gold sparks, light pink glitter that reads over the player's pink paint, white-hot flames,
    // a green puff.
    const std::vector<Effect> effects{
        {"magnet", &quillory::Car::EnableCashOMagnet, &quillory::Car::DisableCashOMagnet,
         [](Pixel p) { return p.r > 200 && p.g > 170 && p.b < 150 && p.r > p.b + 70; }, 0.8f},
        {"brushup", &quillory::Car::ActivateBrushUp, &quillory::Car::DeactivateBrushUp,
         [](Pixel p) { return p.r > 230 && p.g > 140 && p.b > 180 && p.r > p.g + 25; }, 0.8f},
        {"turbo", &quillory::Car::ActivateTurbo, &quillory::Car::DeactivateTurbo,
         [](Pixel p) { return p.r > 240 && p.g > 170 && p.r > p.b + 50; }, 0.8f},
        {"invisibility", &quillory::Car::ActivateInvisibility, &quillory::Car::DeactivateInvisibility,
         [](Pixel p) { return p.g > 150 && p.g > p.r + 30 && p.g + 10 > p.b; }, 0.25f},
    };
    for (const Effect& effect : effects) {
        SCOPED_TRACE(effect.name);
        const std::vector<Pixel> before =
            AroundCar(Frame(std::string("quillory-car-before-") + effect.name + ".png"), car);
        (car->*effect.start)();
        // Windowed, the clock is real: wait for game time, however slow the frames come.
        StepSeconds(effect.seconds);
        const std::vector<Pixel> during =
            AroundCar(Frame(std::string("quillory-car-") + effect.name + ".png"), car);
        ASSERT_EQ(before.size(), during.size());
        int changed = 0;
        for (size_t i = 0; i < during.size(); ++i) {
            changed += std::abs(during[i].r - before[i].r) + std::abs(during[i].g - before[i].g) +
                                   std::abs(during[i].b - before[i].b) >
                               90
                           ? 1
                           : 0;
        }
        EXPECT_GT(changed, static_cast<int>(during.size()) / 20) << "the effect hardly changes the picture";
        const float was = ShareOf(before, effect.colour), is = ShareOf(during, effect.colour);
        EXPECT_GT(is, was + 0.015f) << "its colour covers " << was << " before and " << is
                                    << " while it runs";
        (car->*effect.end)();
        StepSeconds(1.0f);
    }
}

} // namespace
