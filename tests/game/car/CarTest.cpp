/*
 * Drives a car through a level round and measures speed, steering, slide, sound and wheel motion
 * after a set number of frames. The usual order is EnterLevel, then changes to the car's tuning,
 * then StartRound, then StepFrames to let the result build up. Steering comes either from scripted
 * keys and touches or straight from the car's own steer calls. Tests that enter the level once per
 * case reset the static round state between passes, so that each case starts afresh.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "tests/game/modes/LevelFixture.h"

#include <cmath>

namespace round_tests {
namespace {

using engine::KeyCode;

class CarTest : public LevelFixture {
protected:
    // Gives a steering test a car that is already moving, with no steer applied, so any later
    // change of yaw comes from the input under test.
    void DriveStraight(int frames) {
        EnterLevel();
        StartRound();
        StepFrames(frames);
    }
    // The length of the whole velocity vector, so sideways slide counts as speed too and the sign
    // of the direction is lost.
    float Speed() const { return car->Body()->velocity.magnitude(); }
    // Yaw change in degrees, -180..180.
    static float Turned(float from, float to) {
        // Angles wrap at a full turn, so a plain difference can be far too large. From 350 to 10
        // gives -340, and adding 360 makes it the real turn of 20; from 10 to 350 comes out as
        // -20.
        float d = to - from;
        while (d > 180) {
            d -= 360;
        }
        while (d < -180) {
            d += 360;
        }
        return d;
    }
};

TEST_F(CarTest, FullThrottleReachesTheSpeedLimitScaledByHealth) {
    struct Case {
        float health;
        float limit; // the template's 14 units a second, times (health + 1) / 2
    };
    // At health 0.5 the limit is 14 x 1.5 / 2 = 10.5. At health 0 it is 14 x 1 / 2 = 7, so a
    // wrecked car still drives at half speed.
    for (const Case& c : {Case{1, 14}, Case{0, 7}, Case{0.5f, 10.5f}}) {
        SCOPED_TRACE(c.health);
        EnterLevel();
        // Set once the level has supplied the car but before the round starts, so the whole run-up
        // happens at this health.
        car->health = c.health;
        StartRound();
        StepFrames(2);
        EXPECT_LT(Speed(), 0.8f * c.limit) << "the force accelerates it over a few frames";
        StepFrames(180);
        EXPECT_NEAR(Speed(), c.limit, 1e-3);
        EXPECT_NEAR(car->currentAccelerate, 1, 1e-3);
        quillory::GameStateManager::ResetStatesToDefault();
    }
}

// With no power there is no drive force, so speed could come only from the step that assigns the
// velocity. The count of metres must stay at zero as well.
TEST_F(CarTest, WithoutPowerTheVelocityAssignmentAloneNeverSpeedsTheCarUp) {
    EnterLevel();
    car->power = 0;
    StartRound();
    StepFrames(60);
    EXPECT_NEAR(Speed(), 0, 1e-4);
    EXPECT_EQ(car->ActualMeterIncrement(), 0);
}

TEST_F(CarTest, WholeMetresAreCountedOnlyPastOneAndTheFractionIsKept) {
    struct Case {
        float pending;
        float counted;
        float kept;
    };
    EnterLevel();
    car->power = 0; // standing, so a frame adds no distance of its own
    StartRound();
    StepFrames(2);
    // More than one pending metre moves its whole part to the counter and keeps the rest: 3.75
    // counts 3 and keeps 0.75. Exactly 1.0 counts nothing, because the comparison is strict.
    for (const Case& c :
         {Case{1.0f, 0, 1.0f}, Case{1.3f, 1, 0.3f}, Case{3.75f, 3, 0.75f}, Case{0.5f, 0, 0.5f}}) {
        SCOPED_TRACE(c.pending);
        car->meterIncrement = c.pending;
        StepFrames(1);
        EXPECT_EQ(car->ActualMeterIncrement(), c.counted);
        EXPECT_NEAR(car->meterIncrement, c.kept, 1e-5);
    }
}

TEST_F(CarTest, KeysAndTouchZonesTurnTheCarWhileHeldAndOnlyThen) {
    struct Case {
        const char* name;
        std::function<void(engine::InputScript&)> hold;
        float direction; // -1 left, +1 right
    };
    // Each case holds its input from script frame 0 to frame 30, so keys and touch zones must all
    // give the same amount of turn and differ only in direction.
    const std::vector<Case> cases = {
        {"left arrow",
         [](engine::InputScript& s) { s.KeyDown(0, KeyCode::LeftArrow).KeyUp(30, KeyCode::LeftArrow); }, -1},
        {"A", [](engine::InputScript& s) { s.KeyDown(0, KeyCode::A).KeyUp(30, KeyCode::A); }, -1},
        {"right arrow",
         [](engine::InputScript& s) { s.KeyDown(0, KeyCode::RightArrow).KeyUp(30, KeyCode::RightArrow); }, 1},
        {"D", [](engine::InputScript& s) { s.KeyDown(0, KeyCode::D).KeyUp(30, KeyCode::D); }, 1},
        {"left zone",
         [](engine::InputScript& s) {
             s.TouchDown(0, 5, {100, 100}).TouchUp(30, 5, {100, 100});
         },
         -1},
        {"right zone",
         [](engine::InputScript& s) {
             s.TouchDown(0, 5, {1200, 100}).TouchUp(30, 5, {1200, 100});
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveStraight(60);
        const float yaw0 = car->transform->eulerAngles().y;
        const engine::Vector3 at0 = car->transform->position();
        c.hold(script);
        Play();
        StepFrames(30);
        // 30 x steerStrength (5) degrees a second for the half second the input was held, give or
        // take the frame the input arrives in.
        const float turned = Turned(yaw0, car->transform->eulerAngles().y);
        // 150 degrees a second over 30 frames is 75, or 2.5 a frame, so the tolerance of 5 allows
        // for two frames.
        EXPECT_NEAR(turned, c.direction * 75, 5);
        // Facing +x, a left turn heads towards +z.
        EXPECT_GT(-c.direction * (car->transform->position().z - at0.z), 1);
        // The front wheels point into the turn: steerStrength x extraSteer = 22.5 degrees.
        engine::Transform* pivot = car->transform->Find("Graphics/WheelFLPivot");
        ASSERT_NE(pivot, nullptr);
        // Turned from 0 folds the local angle into a signed one, so a wheel at 337.5 reads as
        // -22.5 for a left turn.
        EXPECT_NEAR(Turned(0, pivot->localEulerAngles().y), c.direction * 22.5f, 0.01);

        // A few frames let the release take effect before the yaw is sampled; from then on it must
        // hold still.
        StepFrames(5);
        const float yaw1 = car->transform->eulerAngles().y;
        StepFrames(30);
        EXPECT_NEAR(Turned(yaw1, car->transform->eulerAngles().y), 0, 0.01) << "released";
        EXPECT_NEAR(Turned(0, pivot->localEulerAngles().y), 0, 0.01);
        EXPECT_EQ(car->targetSteer, 0);
        EXPECT_EQ(car->currentSlide, 0);
        // The latched touch zones and the round state are both static and would carry over into
        // the next case.
        quillory::InputManager::Reset();
        quillory::GameStateManager::ResetStatesToDefault();
    }
}

TEST_F(CarTest, AHeldSteerCapsTheSpeedAndBuildsABoundedSlideAndLean) {
    EnterLevel();
    // The two limits are set well apart, so a drop from 30 to 20 can only be the steering cap at
    // work.
    car->maxSpeed = 30;
    car->speedWhenSteering = 20;
    StartRound();
    StepFrames(240);
    ASSERT_NEAR(Speed(), 30, 1e-3);
    // The holding flag goes with the steer so that it lasts over the coming frames, with no input
    // being played.
    car->SetHoldingLeftSteer(true);
    car->Steer(-1);
    StepFrames(1);
    // The cap of a movement step uses the steer that stood before it.
    EXPECT_NEAR(Speed(), 30, 1e-3);
    float largestSlide = 0;
    // The bounds are checked on each frame and not just at the end, so a brief overshoot of slide,
    // lean or speed fails too.
    for (int i = 0; i < 60; ++i) {
        StepFrames(1);
        EXPECT_LE(Speed(), 20 + 1e-3);
        EXPECT_LE(std::fabs(car->currentSlide), car->maxSlide);
        EXPECT_LE(std::fabs(car->currentLean), car->maxLeanAngle);
        largestSlide = std::fmax(largestSlide, std::fabs(car->currentSlide));
    }
    EXPECT_GT(largestSlide, 0);
    EXPECT_GT(car->currentSlide, 0) << "a left steer slides the drive the other way";
    EXPECT_LT(car->currentLean, 0);
}

TEST_F(CarTest, TheEngineIsHeardOnlyWhileTheRoundRunsAndTurnsDamagedAtZeroHealth) {
    using State = quillory::Car::EngineStateType;
    EnterLevel();
    StepFrames(3);
    EXPECT_EQ(car->engineState, State::Idle) << "the start sound is over";
    ASSERT_NE(car->EngineAudioSource(), nullptr);
    EXPECT_TRUE(car->EngineAudioSource()->mute) << "waiting for the start";
    StartRound();
    StepFrames(30);
    EXPECT_FALSE(car->EngineAudioSource()->mute);
    EXPECT_NEAR(car->EngineAudioSource()->pitch, car->currentSpeed + 1, 1e-4);
    // A pitch above 1.5 means currentSpeed has passed 0.5, so the equality before it is tested on
    // a moving car and not at rest.
    EXPECT_GT(car->EngineAudioSource()->pitch, 1.5f);
    car->health = 0;
    StepFrames(2);
    EXPECT_EQ(car->engineState, State::Damaged);
    // Paused and resumed while the engine is damaged, which shows that the mute follows the round
    // and not the state of the engine.
    controller->PauseGame();
    StepFrames(1);
    EXPECT_TRUE(car->EngineAudioSource()->mute);
    controller->ResumeGame();
    StepFrames(1);
    EXPECT_FALSE(car->EngineAudioSource()->mute);
}

TEST_F(CarTest, SlideSoundsRiseWithAHeldSteerAndFadeWithoutIt) {
    // Created ahead of the level, so an audio system already exists when the car and its sound
    // sources appear.
    engine::AudioSystem audio(Engine());
    EnterLevel();
    StartRound();
    // A second of silence, looping, in place of the sound table's clips.
    const std::vector<int16_t> silence(44100, 0);
    for (int channel : {1, 2}) {
        ASSERT_NE(car->TurnSlideChannel(channel), nullptr);
        car->TurnSlideChannel(channel)->clip = engine::AudioClip::FromPcm("Slide", 44100, 1, silence).clip;
    }
    StepFrames(10);
    engine::AudioSourceComponent* slide = car->TurnSlideChannel(2);
    EXPECT_EQ(slide->volume, 0) << "single-player steering resets every frame";
    car->SetHoldingRightSteer(true);
    car->Steer(1);
    StepFrames(60);
    const float raised = slide->volume;
    // 60 frames are one second, so a rise of 0.2 a second ends at 0.2. The other channel must stay
    // almost silent, since a right steer belongs to channel 2.
    EXPECT_NEAR(raised, 0.2f, 0.02) << "0.2 a second, up to the sound's volume";
    EXPECT_LE(car->TurnSlideChannel(1)->volume, 0.05f);
    car->SetHoldingRightSteer(false);
    StepFrames(30);
    // Half a second after the release the volume need only be lower; the fade may still be going
    // on.
    EXPECT_LT(slide->volume, raised);
}

TEST_F(CarTest, RearWheelsRollWithTheSpeed) {
    EnterLevel();
    engine::Transform* rear = car->transform->Find("Graphics/WheelsRear");
    ASSERT_NE(rear, nullptr);
    // Rotations are compared as quaternions, because the angle between two of them does not jump
    // when a wheel passes a full turn.
    const engine::Quaternion still = rear->localRotation();
    StepFrames(10);
    EXPECT_NEAR(engine::Quaternion::Angle(still, rear->localRotation()), 0, 1e-3) << "a standing car";
    StartRound();
    StepFrames(20);
    EXPECT_GT(engine::Quaternion::Angle(still, rear->localRotation()), 1);
}

TEST_F(CarTest, ATemplateWithoutBodyOrWheelsStillDrives) {
    // Written before EnterLevel so that the level picks up this template. Both speed limits are 8,
    // so the left arrow held throughout does not change the expected speed, yet steering still
    // runs on a car with no wheels to turn.
    WriteTemplate("Carb_Petite_01", R"({"objects": [{"name": "Bare", "components": [
        {"type": "Car", "maxSpeed": 8, "speedWhenSteering": 8},
        {"type": "Rigidbody", "useGravity": false, "constraints": 84},
        {"type": "BoxCollider", "center": [0, 0.6, 0]}]}]})");
    EnterLevel();
    ASSERT_NE(car, nullptr);
    script.KeyDown(0, KeyCode::LeftArrow);
    StartRound();
    StepFrames(180);
    EXPECT_NEAR(Speed(), 8, 1e-3);
}

} // namespace
} // namespace round_tests
