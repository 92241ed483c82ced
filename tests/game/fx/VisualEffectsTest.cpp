/*
 * Checks small visual effects by stepping a headless engine and comparing transforms, material
 * values and particle counts with numbers worked out by hand. The first fixture sets a frame of a
 * quarter second, and the expected values in its tests rest on that. Effects are built in code or
 * loaded from scene JSON, then run through their own updates. The second fixture instead copies
 * templates shipped with the game into the test's assets and checks that they behave once
 * instantiated.
 */
#include "engine/audio/AudioListenerComponent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/fx/ParticleShaderPropertySine.h"
#include "game/fx/ScaleObject.h"
#include "game/fx/SmoothShake.h"
#include "game/ui/UiTweenWidgets.h"
#include "tests/support/EngineFixture.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using engine::AnimationCurve;
using engine::GameObject;
using engine::Vector3;

class VisualEffectsTest : public testing_support::EngineFixture {
protected:
    // Four frames make one second, and 0.25 has an exact binary form, so adding up frames brings
    // no rounding error into the expected values.
    VisualEffectsTest() { Engine().SetFrameTime(0.25); }
};

void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
    EXPECT_NEAR(actual.z, expected.z, 1e-5);
}

// Going forward, a curve value above 1 multiplies the end scale; in reverse it still lands exactly
// on the end, so 2 to 1 at 1.5 gives 1. A value below 0 gives the start scale and does not shrink
// past it.
TEST(ScaleObjectCurve, OvershootActsOnTheFarEndAndACurveBelowZeroHoldsAtTheStart) {
    const struct {
        const char* name;
        Vector3 from, to;
        float c;
        bool reverse;
        Vector3 expected;
    } cases[] = {
        {"forward overshoot", Vector3::zero, Vector3::one, 1.2f, false, Vector3(1.2f, 1.2f, 1.2f)},
        {"forward halfway", Vector3::zero, Vector3(2, 2, 2), 0.5f, false, Vector3::one},
        {"forward below zero", Vector3::one, Vector3(2, 2, 2), -0.5f, false, Vector3::one},
        {"reverse overshoot", Vector3(2, 2, 2), Vector3::zero, 1.2f, true, Vector3::zero},
        {"reverse start overshoot", Vector3(2, 2, 2), Vector3::one, 1.5f, true, Vector3::one},
        {"reverse halfway", Vector3(2, 2, 2), Vector3::zero, 0.5f, true, Vector3::one},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(quillory::ScaleObject::ScaleAt(c.from, c.to, c.c, c.reverse), c.expected);
    }
}

TEST_F(VisualEffectsTest, ScaleObjectRunsItsCurveRestartsCleanlyAndThenGrowsFromNothing) {
    GameObject* crate = GameObject::Create("Crate");
    crate->transform->SetLocalScale(Vector3(3, 3, 3));
    auto* scale = crate->AddComponent<quillory::ScaleObject>();
    AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 1.2f);
    scale->scaleCurve = curve;
    scale->duration = 1;
    StepFrames(1);
    // The immediate step counts 0.25 s of the 1 s duration. The curve gives 0.25 * 1.2 = 0.3
    // there, and 0.3 of the way from 0 to 1 is 0.3.
    scale->Scale(Vector3::zero, Vector3::one, false);
    // The first step runs at once, with the last frame's time.
    ExpectNear(crate->transform->localScale(), Vector3(0.3f, 0.3f, 0.3f));
    StepFrames(1);
    // A new run during one starts again from t = 0 with the new ends.
    scale->Scale(Vector3::one, Vector3(2, 2, 2), false);
    // The broken-off run leaves no trace: 1 + (2 - 1) * 0.3 = 1.3.
    ExpectNear(crate->transform->localScale(), Vector3(1.3f, 1.3f, 1.3f));
    StepFrames(6);
    // Six frames are more than the run still needs, so it rests on the curve's end of 1.2. The
    // overshoot multiplies the end scale, 2 * 1.2 = 2.4; going 1.2 of the way from 1 would give
    // 2.2.
    ExpectNear(crate->transform->localScale(), Vector3(2.4f, 2.4f, 2.4f));
    // Ends passed to Scale hold for that run alone. The component's own ends stay as they were:
    // from nothing to 3, the scale the crate had when the component was added.
    EXPECT_EQ(scale->toScale, Vector3(3, 3, 3));
    EXPECT_EQ(scale->fromScale, Vector3::zero);

    scale->scaleCurve = AnimationCurve::Linear(0, 0, 1, 1);
    // Without ends in the call the component's own are used: a quarter of the way from 0 to 3 is
    // 0.75.
    scale->Scale(false);
    ExpectNear(crate->transform->localScale(), Vector3(0.75f, 0.75f, 0.75f));
    StepFrames(6);
    ExpectNear(crate->transform->localScale(), Vector3(3, 3, 3));
}

TEST_F(VisualEffectsTest, ScenesAuthorTheEffectsCurvesAndNumbers) {
    ASSERT_TRUE(LoadSceneJson("Effects", R"({"objects": [
        {"name": "Pump", "components": [{"type": "ScaleObject", "duration": 0.5, "toScale": [2, 2, 2],
          "scaleCurve": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1.2}]}}]},
        {"name": "Sign", "components": [{"type": "SmoothShake", "startDelay": 0.5, "idleShake": [0, 1, 0],
          "idleShakeY": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}, "useRotation": true}]},
        {"name": "Glow", "components": [{"type": "MeshRenderer"},
          {"type": "ParticleShaderPropertySine", "ps": "Glow", "properties": ["_Pulse"], "sineOffsets": [2.5]}]},
        {"name": "Fan", "components": [{"type": "Rotate", "speed": 45}]}]})"));
    auto* pump = GameObject::Find("Pump")->GetComponent<quillory::ScaleObject>();
    EXPECT_FLOAT_EQ(pump->duration, 0.5f);
    EXPECT_EQ(pump->toScale, Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(pump->scaleCurve.Evaluate(1), 1.2f);
    auto* shake = GameObject::Find("Sign")->GetComponent<quillory::SmoothShake>();
    EXPECT_FLOAT_EQ(shake->startDelay, 0.5f);
    EXPECT_TRUE(shake->useRotation);
    EXPECT_FLOAT_EQ(shake->idleShakeY.Evaluate(0.5f), 0.5f);
    auto* sine = GameObject::Find("Glow")->GetComponent<quillory::ParticleShaderPropertySine>();
    // The scene gives just an object's name for ps, and the reference resolves to the renderer on
    // that object.
    EXPECT_EQ(sine->ps.Get(), GameObject::Find("Glow")->GetComponent<engine::MeshRenderer>());
    ASSERT_EQ(sine->sineOffsets.size(), 1u);
    EXPECT_FLOAT_EQ(GameObject::Find("Fan")->GetComponent<quillory::Rotate>()->speed, 45);
}

TEST_F(VisualEffectsTest, ScaleObjectOnEnableStartsItselfWhenAsked) {
    GameObject* coin = GameObject::Create("Coin");
    // Inactive while it is set up, so that enabling it happens after scaleOnEnable and the curve
    // are in place.
    coin->SetActive(false);
    auto* scale = coin->AddComponent<quillory::ScaleObject>();
    scale->scaleOnEnable = true;
    scale->scaleCurve = AnimationCurve::Linear(0, 0, 1, 1);
    coin->SetActive(true);
    StepFrames(1);
    // Started in the frame's Update, the run takes its first step at once and its second at the
    // end of the same frame.
    ExpectNear(coin->transform->localScale(), Vector3(0.5f, 0.5f, 0.5f));
    // Two steps brought it to 0.5; three more would make 1.25, past the end, and the curve's last
    // value of 1 keeps the scale at exactly 1.
    StepFrames(3);
    ExpectNear(coin->transform->localScale(), Vector3::one);
}

TEST_F(VisualEffectsTest, SmoothShakeWaitsItsDelayDriftsOnItsAxesAndRestoresThePoseWhenDisabled) {
    GameObject* sign = GameObject::Create("Sign");
    sign->transform->SetLocalPosition(Vector3(1, 2, 3));
    auto* pulse = sign->AddComponent<quillory::ScalePulseUIObject>();
    auto* shake = sign->AddComponent<quillory::SmoothShake>();
    shake->startDelay = 1;
    shake->idleShake = Vector3(2, 0, 0);
    shake->idleShakeX = AnimationCurve::Constant(0, 1, 1);
    // The y curve is as strong as the x curve, but idleShake has 0 on y, so the y offset must stay
    // at the 0.5 set in the next line.
    shake->idleShakeY = AnimationCurve::Constant(0, 1, 1);
    shake->idleShakeCurrent = Vector3(0, 0.5f, 0);
    shake->scalePulse = pulse;
    shake->minScaleFactor = 0.8f;
    shake->maxScaleFactor = 1.3f;
    // A frame to start, one to take the pose, four of delay.
    StepFrames(6);
    EXPECT_EQ(sign->transform->localPosition(), Vector3(1, 2, 3));
    // The shake passes its own scale limits on to the pulse widget, and has done so by the end of
    // the delay.
    EXPECT_FLOAT_EQ(pulse->maxScaleFactor, 1.3f);
    StepFrames(20);
    const Vector3 at = sign->transform->localPosition();
    // The x offset is amplitude 2 times curve 1, so x moves from 1 towards 3 and is still short of
    // it after five seconds. On y the kept offset of 0.5 draws the sign from 2 towards 2.5.
    EXPECT_GT(at.x, 1.5f);
    EXPECT_LT(at.x, 3);
    // The axis with no amplitude keeps the value it had.
    EXPECT_FLOAT_EQ(shake->idleShakeCurrent.y, 0.5f);
    EXPECT_GT(at.y, 2.1f);

    // Disabling puts the pose back at once, with no frame in between. Otherwise the next run would
    // take a shifted position as its resting pose.
    shake->enabled = false;
    EXPECT_EQ(sign->transform->localPosition(), Vector3(1, 2, 3));
    // Enabled again it waits the delay once more, unless made instant first.
    shake->enabled = true;
    StepFrames(3);
    EXPECT_EQ(sign->transform->localPosition(), Vector3(1, 2, 3));
    shake->enabled = false;
    // Called while the shake is disabled, so the next enable already skips the delay and a single
    // frame is enough to move the sign.
    shake->InstantActive();
    shake->enabled = true;
    StepFrames(1);
    EXPECT_GT(sign->transform->localPosition().x, 1);
}

TEST_F(VisualEffectsTest, ShaderSineDrivesEachPropertyFromZeroToOneWithItsOwnPhase) {
    GameObject* glow = GameObject::Create("Glow");
    auto* renderer = glow->AddComponent<engine::MeshRenderer>();
    renderer->SetMaterial(std::make_shared<engine::Material>(nullptr));
    auto* sine = glow->AddComponent<quillory::ParticleShaderPropertySine>();
    sine->ps = renderer;
    sine->properties = {"_Pulse", "_Counter"};
    sine->sineOffsets = {0, 5};
    // Both start at the wrong end, so the last two checks pass only if the sampled values really
    // reach the bottom and the top.
    float lowest = 1, highest = 0;
    // 48 frames are 12 seconds, more than one full period of ten, so the wave passes both its
    // highest and its lowest point.
    for (int frame = 0; frame < 48; ++frame) {
        StepFrames(1);
        const float a = renderer->material()->GetFloat("_Pulse");
        const float b = renderer->material()->GetFloat("_Counter");
        // Five seconds is half of the ten-second period: the two move in opposite phase.
        EXPECT_NEAR(a + b, 1, 1e-4);
        EXPECT_NEAR(a, quillory::ParticleShaderPropertySine::ValueAt(engine::Time::time, 0, 0.1f), 1e-6);
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
    }
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
}

TEST_F(VisualEffectsTest, RotateSpinsAboutItsUpAxis) {
    auto* rotate = GameObject::Create("Fan")->AddComponent<quillory::Rotate>();
    rotate->speed = 90;
    // 90 degrees a second for five frames of 0.25 s is 5 * 22.5 = 112.5.
    StepFrames(5);
    // The first frame's Update already turns it.
    EXPECT_NEAR(rotate->transform->eulerAngles().y, 112.5f, 1e-3);
}

} // namespace

namespace {

class EffectTemplatesTest : public testing_support::EngineFixture {
protected:
    // Instantiate finds templates by name in the test's own assets directory, so the shipped file
    // has to be copied there first. An existing copy is overwritten, so the test runs on the
    // shipped content.
    void CopyShipped(const char* name) {
        const std::filesystem::path file = std::filesystem::path("templates") / (std::string(name) + ".json");
        std::filesystem::create_directories(AssetsDir() / "templates");
        std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / file, AssetsDir() / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(EffectTemplatesTest, TheFreezeEffectRunsWithItsEmissionOffUntilTheCarSwitchesItOn) {
    CopyShipped("LightningParticle");
    GameObject* effect = engine::Object::Instantiate("LightningParticle");
    ASSERT_NE(effect, nullptr);
    const auto systems = effect->GetComponentsInChildren<engine::ParticleSystem>();
    ASSERT_EQ(systems.size(), 2u);
    StepFrames(30);
    for (engine::ParticleSystem* system : systems) {
        EXPECT_TRUE(system->isPlaying());
        EXPECT_EQ(system->particleCount(), 0);
        // The systems have been playing all along without giving off a particle. Turning the
        // emission on is enough, and no new Play call is needed.
        system->emission.enabled = true;
    }
    StepFrames(30);
    for (engine::ParticleSystem* system : systems) {
        EXPECT_GT(system->particleCount(), 0) << system->gameObject->name;
    }
}

TEST_F(EffectTemplatesTest, TheCarsListenerTurnsWithTheView) {
    CopyShipped("AudioListener");
    GameObject* view = GameObject::Create("Main Camera");
    view->tag = "MainCamera";
    view->AddComponent<engine::Camera>();
    view->transform->SetRotation(engine::Quaternion::Euler(35, 135, 0));
    // The listener is not a child of the camera, so it can match the view's rotation only by
    // following it on its own. The comparison is the angle between the two, whatever their
    // positions.
    GameObject* listener = engine::Object::Instantiate("AudioListener");
    ASSERT_NE(listener, nullptr);
    EXPECT_NE(listener->GetComponent<engine::AudioListenerComponent>(), nullptr);
    StepFrames(2);
    EXPECT_NEAR(engine::Quaternion::Angle(listener->transform->rotation(), view->transform->rotation()), 0,
                0.01);
}

} // namespace
