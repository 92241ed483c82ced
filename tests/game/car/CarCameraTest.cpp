/*
 * Steps a level frame by frame and checks what the round camera shows: its orthographic size, its
 * position and where the car falls on the screen. A fixture test enters a level first, which fills
 * the follow and camera pointers, and may then tap to start the round before it kicks, shakes or
 * zooms the view. Requests go to the camera script, while the results are read from the engine
 * camera it controls, often after a stepped frame. The round state is static, so it outlives a
 * single pass through a level.
 */
#include "game/car/CarCamera.h"

#include "engine/audio/AudioListenerComponent.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "tests/game/modes/LevelFixture.h"

#include <cmath>

namespace round_tests {
namespace {

using quillory::CarCamera;
using quillory::GameStateManager;

class CarCameraTest : public LevelFixture {
protected:
    // Has to return void, because gtest's ASSERT macros leave the function with a bare return. The
    // options are filled in before EnterLevel, and the two pointers are valid only after it.
    void EnterCameraLevel(float halfSize = 100, bool withMask = true) {
        LevelOptions options;
        options.withCamera = true;
        options.withMaskCamera = withMask;
        options.levelHalfSize = halfSize;
        EnterLevel(options);
        ASSERT_NE(controller, nullptr);
        follow = controller->carCamera.Get();
        ASSERT_NE(follow, nullptr);
        camera = follow->MainCamera();
        ASSERT_NE(camera, nullptr);
    }
    // From the first tap until the round has started, with the camera at rest.
    void ZoomInAndStart() {
        Tap();
        Play();
        ASSERT_TRUE(StepUntil([] { return GameStateManager::gameStarted; }, 400));
    }
    float Size() const { return camera->orthographicSize; }
    // Viewport coordinates run from 0 to 1, so 0.5 on both axes is the middle of the picture.
    engine::Vector3 CarOnScreen() const { return camera->WorldToViewportPoint(car->transform->position()); }

    CarCamera* follow = nullptr;
    engine::Camera* camera = nullptr;
};

// The factor goes by bands, not by a formula: 1.45 to 1.55 gives 0.92 and 1.3 to 1.4 gives 1.035.
// The fallback 0.785 also covers the gap between them, as 1.42 shows.
TEST(CarCameraAspect, TheLevelViewIsScaledByTheScreensShape) {
    const struct {
        float aspect;
        float correction;
    } cases[] = {{1.5f, 0.92f},  {1.45f, 0.92f},  {1.55f, 0.92f},  {1.333f, 1.035f}, {1.3f, 1.035f},
                 {1.4f, 1.035f}, {1.42f, 0.785f}, {1.78f, 0.785f}, {1.0f, 0.785f}};
    for (const auto& c : cases) {
        EXPECT_EQ(CarCamera::AspectCorrection(c.aspect), c.correction) << c.aspect;
    }
}

TEST_F(CarCameraTest, TheViewWidensToTheLevelThenTheFirstTapZoomsInAndTheRoundStartsOnArrival) {
    for (bool zoomOption : {false, true}) {
        SCOPED_TRACE(zoomOption ? "zoom option on" : "zoom option off");
        // The hub is needed before its option can be set, and the option before the level is
        // entered, since originalCamSize is checked straight after entry. The second pass reuses
        // the hub if it is still there.
        if (!hub) {
            StartHub();
        }
        hub->data.options.zoomSize = zoomOption;
        EnterCameraLevel(100);
        const float rest = zoomOption ? CarCamera::ZOOMED_SIZE : CarCamera::ORIGINAL_SIZE;
        EXPECT_EQ(follow->originalCamSize, rest);
        EXPECT_EQ(camera->farClipPlane, 400);
        // The view opens on the car.
        EXPECT_NEAR(CarOnScreen().x, 0.5f, 0.01f);
        EXPECT_NEAR(CarOnScreen().y, 0.5f, 0.01f);

        // Slowly at first, then to the whole level (100 x 0.785 on a 16:9 screen) in some seconds.
        StepFrames(60);
        const float early = Size();
        EXPECT_GT(early, CarCamera::ORIGINAL_SIZE);
        EXPECT_LT(early, 30);
        StepFrames(600);
        EXPECT_NEAR(Size(), 78.5f, 0.5f);
        EXPECT_FALSE(GameStateManager::gameStarted);
        // Shaders get the inverse of the size, about 0.0127 at 78.5.
        EXPECT_NEAR(engine::Shader::GetGlobalFloat("_SCALEFACTOR"), 1 / Size(), 1e-6);

        Tap();
        Play();
        ASSERT_TRUE(StepUntil([this] { return follow->zoomBackIn; }, 5));
        StepFrames(10);
        // On its way in; the round waits for the view.
        EXPECT_LT(Size(), 78);
        EXPECT_GT(Size(), rest + 1);
        EXPECT_FALSE(GameStateManager::gameStarted);
        EXPECT_FALSE(car->isActive);
        ASSERT_TRUE(StepUntil([] { return GameStateManager::gameStarted; }, 200));
        EXPECT_TRUE(follow->zoomInComplete);
        // Exact equality: the zoom has to land on the rest size, not merely come close to it,
        // before the round counts as started.
        EXPECT_EQ(Size(), rest);
        EXPECT_TRUE(car->isActive);

        // Driving, the car stays well inside the view.
        for (int second = 0; second < 4; ++second) {
            StepFrames(60);
            const engine::Vector3 seen = CarOnScreen();
            EXPECT_GT(seen.x, 0.35f);
            EXPECT_LT(seen.x, 0.65f);
            EXPECT_GT(seen.y, 0.35f);
            EXPECT_LT(seen.y, 0.65f);
        }
        EXPECT_EQ(Size(), rest);
        // gameStarted is static, and the second pass expects it to be false before its own tap.
        GameStateManager::ResetStatesToDefault();
    }
}

TEST_F(CarCameraTest, WithoutAMaskCameraTheViewStaysAtTheDrivingSizeAndTheRoundStillStarts) {
    EnterCameraLevel(100, false);
    StepFrames(300);
    EXPECT_NEAR(Size(), 20, 1e-4);
    EXPECT_TRUE(Logged("has no MaskCamera"));
    ZoomInAndStart();
    EXPECT_EQ(Size(), 20);
}

TEST_F(CarCameraTest, AHitClosesTheViewUntilItDecaysAndAShakeRunsOnceAtATime) {
    EnterCameraLevel();
    ZoomInAndStart();
    StepFrames(2);
    ASSERT_EQ(Size(), 20);

    follow->SetHitOffset(engine::Vector3(0, 0, 9));
    StepFrames(1);
    // The size shrinks by 0.4 per unit of offset: 20 - 3.6 = 16.4.
    EXPECT_NEAR(Size(), 20 - 0.4f * 9, 1e-4);
    // No second kick until the first has decayed below 1.
    follow->SetHitOffset(engine::Vector3(0, 0, 9));
    EXPECT_LT(follow->hitOffset.magnitude(), 9);
    ASSERT_TRUE(StepUntil([this] { return follow->hitOffset.magnitude() < 1; }, 400));
    StepFrames(1);
    // With the offset below 1 the view is closed by less than 0.4, hence the bound of 19.6.
    EXPECT_GT(Size(), 19.6f);
    follow->SetHitOffset(engine::Vector3(0, 0, 5));
    // More than 5 means the new kick is added to the remainder of the first one.
    EXPECT_GT(follow->hitOffset.magnitude(), 5);

    follow->StartCameraShake(1);
    EXPECT_TRUE(follow->shakeRunning);
    EXPECT_GT(follow->shakeOffset.magnitude(), 0);
    EXPECT_LE(follow->shakeOffset.magnitude(), 10.0001f);
    StepFrames(5);
    // Ignored: the shake still ends 0.15 s after the first request.
    follow->StartCameraShake(1);
    // Eleven frames are about 0.18 s, past the 0.15 s of the first request. Had the second request
    // restarted the shake at frame 5, it would run until about 0.23 s and still be on here.
    StepFrames(6);
    EXPECT_FALSE(follow->shakeRunning);
    EXPECT_EQ(follow->shakeOffset, engine::Vector3::zero);
}

TEST_F(CarCameraTest, TheLastSaveCloseUpEasesInAndTheRestSizeReturnsAtOnce) {
    EnterCameraLevel();
    ZoomInAndStart();
    follow->SetZoom(0);
    float previous = Size();
    for (int frame = 0; frame < 120; ++frame) {
        StepFrames(1);
        // The size may stand still between frames but must not grow, so an overshoot that swings
        // back would fail.
        EXPECT_LE(Size(), previous);
        previous = Size();
    }
    EXPECT_LT(Size(), 18);
    EXPECT_GT(Size(), follow->zoomMax);
    follow->SetZoom(1);
    StepFrames(1);
    EXPECT_EQ(Size(), 20);

    // The pause screen's zoom option moves the rest size.
    follow->SetOptionsZoom(true);
    StepFrames(1);
    EXPECT_EQ(Size(), 13);
    follow->SetOptionsZoom(false);
    StepFrames(1);
    EXPECT_EQ(Size(), 20);
}

TEST_F(CarCameraTest, PausedTheViewHoldsExceptUnderTheLastSaveOffer) {
    EnterCameraLevel();
    quillory::GuiManager::SetGui(&gui);
    UseRecorder();
    ZoomInAndStart();
    StepFrames(30);
    controller->PauseGame();
    const engine::Vector3 held = follow->transform->position();
    // The car is moved by hand while paused, so a camera that still followed would have somewhere
    // to go.
    car->transform->SetPosition(car->transform->position() + engine::Vector3(12, 0, 0));
    StepFrames(30);
    EXPECT_EQ(follow->transform->position(), held);

    gui.lastSaveShowing = true;
    StepFrames(30);
    // The round is still paused here; the flag alone lets the camera catch up with the moved car.
    EXPECT_GT(follow->transform->position().x, held.x + 1);
}

TEST_F(CarCameraTest, ThePhotoFramingIsTheRestViewWithoutShakeAndGivesTheViewBackExactly) {
    EnterCameraLevel();
    ZoomInAndStart();
    StepFrames(20);
    follow->SetHitOffset(engine::Vector3(4, 0, 0));
    follow->StartCameraShake(1);
    StepFrames(1);
    const engine::Vector3 before = follow->transform->position();
    const float sizeBefore = Size();
    // The kick of 4 should leave the view near 18.4. If it were already at rest, the framing below
    // would have nothing to undo.
    ASSERT_LT(sizeBefore, 20);

    follow->SetAbsolutePos();
    EXPECT_EQ(Size(), 20);
    const engine::Vector3 at = car->transform->position();
    EXPECT_FLOAT_EQ(follow->transform->position().x, at.x - 80);
    EXPECT_FLOAT_EQ(follow->transform->position().z, at.z + 80);
    EXPECT_NEAR(CarOnScreen().x, 0.5f, 0.01f);
    follow->ResetAbsolutePos();
    EXPECT_EQ(Size(), sizeBefore);
    const engine::Vector3 after = follow->transform->position();
    // Compared exactly, so the old position has to come back without even a rounding error.
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
}

TEST_F(CarCameraTest, TheEndOfTheRoundSwitchesTheViewOffAndItsListenerOn) {
    EnterCameraLevel();
    ZoomInAndStart();
    auto* listener = camera->GetComponent<engine::AudioListenerComponent>();
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->enabled);
    controller->SetGameOver(false);
    controller->EndCleanup();
    EXPECT_FALSE(camera->enabled);
    EXPECT_TRUE(listener->enabled);
}

TEST_F(CarCameraTest, ACopyingCameraKeepsTheRoundCamerasZoomAtItsOwnDepth) {
    EnterCameraLevel();
    auto* ui = engine::GameObject::Create("UI Camera")->AddComponent<engine::Camera>();
    auto* copy = ui->gameObject->AddComponent<quillory::CameraCopySize>();
    copy->referenceCamera = camera;
    // Ninety frames bring the opening zoom-out under way, so that the size differs from one frame
    // to the next and a lag of one frame can be seen.
    StepFrames(90);
    // The round camera's zoom-out moves after the frame's updates, so the copy is a frame behind.
    const float lastFrames = Size();
    StepFrames(1);
    EXPECT_EQ(ui->depth, 2);
    EXPECT_EQ(ui->orthographicSize, lastFrames);
    EXPECT_GT(ui->orthographicSize, 20);
}

} // namespace
} // namespace round_tests
