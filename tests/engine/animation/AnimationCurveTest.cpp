/*
 * Pins down the values curves give between, on and beyond their keys, how keys are added and
 * removed, and the shape of the easing functions. The last tests put a curve into a component's
 * authored field and load it from scene JSON, which ties the same evaluation rules to the text
 * format, to cloning and to error messages.
 */
#include "engine/animation/AnimationCurve.h"

#include "engine/animation/Ease.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using engine::AnimationCurve;
using engine::Keyframe;
using engine::WrapMode;

// As a tangent it turns a segment into a step; as a time it tests looping where no remainder
// exists.
constexpr float Inf = std::numeric_limits<float>::infinity();

// Takes the curve by value, so the line shared by many cases keeps its own wrap modes.
AnimationCurve Wrapped(AnimationCurve curve, WrapMode pre, WrapMode post) {
    curve.preWrapMode = pre;
    curve.postWrapMode = post;
    return curve;
}

// A curve, the time to read it at and the value it must give there.
struct CurveCase {
    const char* what;
    AnimationCurve curve;
    float time;
    float expected;
};

TEST(AnimationCurveTest, EvaluatesKeysTangentsStepsAndWrapModes) {
    // Its value is twice the time from 0 to 2, so wrapped times are easy to check: looping puts
    // -0.5 at 1.5 and gives 3, while ping-pong puts 4.5 at 0.5 and gives 1.
    const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    const CurveCase cases[] = {
        {"no keys", AnimationCurve(), 1.0f, 0.0f},
        {"one key holds everywhere", AnimationCurve({Keyframe(1, 7)}), -5.0f, 7.0f},
        {"linear inside", AnimationCurve::Linear(0, 0, 1, 10), 0.5f, 5.0f},
        {"linear on its last key", AnimationCurve::Linear(0, 0, 1, 10), 1.0f, 10.0f},
        {"ease in-out is slow at the start", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"ease in-out is symmetric", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        {"constant", AnimationCurve::Constant(0, 1, 3), 0.5f, 3.0f},
        {"outgoing tangent", AnimationCurve({Keyframe(0, 0, 0, 2), Keyframe(1, 0, -2, 0)}), 0.5f, 0.5f},
        {"tangents scale with the segment's length",
         AnimationCurve({Keyframe(0, 0, 0, 1), Keyframe(2, 0, 0, 0)}), 1.0f, 0.25f},
        {"an infinite out tangent holds the earlier key",
         AnimationCurve({Keyframe(0, 1, 0, Inf), Keyframe(1, 5)}), 0.99f, 1.0f},
        {"an infinite in tangent steps too", AnimationCurve({Keyframe(0, 1), Keyframe(1, 5, -Inf, 0)}), 0.5f,
         1.0f},
        {"a step reaches the next key on it", AnimationCurve({Keyframe(0, 1, 0, Inf), Keyframe(1, 5)}), 1.0f,
         5.0f},
        {"clamp before", line, -1.0f, 0.0f},
        {"clamp after", line, 9.0f, 4.0f},
        {"loop after", Wrapped(line, WrapMode::Clamp, WrapMode::Loop), 5.0f, 2.0f},
        {"loop before", Wrapped(line, WrapMode::Loop, WrapMode::Clamp), -0.5f, 3.0f},
        {"ping-pong after, coming back", Wrapped(line, WrapMode::Clamp, WrapMode::PingPong), 2.5f, 3.0f},
        {"ping-pong after, second pass out", Wrapped(line, WrapMode::Clamp, WrapMode::PingPong), 4.5f, 1.0f},
        {"ping-pong before", Wrapped(line, WrapMode::PingPong, WrapMode::Clamp), -0.5f, 1.0f},
        {"loop after a curve that starts late",
         Wrapped(AnimationCurve::Linear(1, 0, 2, 1), WrapMode::Clamp, WrapMode::Loop), 3.25f, 0.25f},
        {"not a number reads the first key", line, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"infinity with a loop holds the end", Wrapped(line, WrapMode::Loop, WrapMode::Loop), Inf, 4.0f},
        {"keys all at one time", AnimationCurve({Keyframe(1, 2), Keyframe(1, 3)}), 1.0f, 3.0f},
    };
    for (const CurveCase& c : cases) {
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.what;
    }
}

// AddKey returns the index the new key ends up at, or -1 when the time is taken, leaving the old
// value of 5 in place. Removing index 7 of three keys does nothing, and removing index 0 moves the
// start to 0.5.
TEST(AnimationCurveTest, AddKeyKeepsTimeOrderAndRefusesATakenTime) {
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(1.0f, 10.0f), 0);
    EXPECT_EQ(curve.AddKey(0.0f, 0.0f), 0);
    EXPECT_EQ(curve.AddKey(0.5f, 5.0f), 1);
    EXPECT_EQ(curve.AddKey(0.5f, 9.0f), -1);
    ASSERT_EQ(curve.length(), 3);
    EXPECT_EQ(curve.keys[1].value, 5.0f);
    EXPECT_EQ(curve.EndTime(), 1.0f);
    curve.RemoveKey(7);
    curve.RemoveKey(0);
    EXPECT_EQ(curve.StartTime(), 0.5f);
}

TEST(AnimationCurveTest, EasesRunFromZeroToOne) {
    // Steps through the enum by number, so its values must have no gaps, and an ease placed
    // outside this range is not tested.
    for (int e = static_cast<int>(engine::Ease::Linear); e <= static_cast<int>(engine::Ease::InOutElastic);
         ++e) {
        const auto ease = static_cast<engine::Ease>(e);
        EXPECT_NEAR(engine::EaseValue(ease, 0.0f), 0.0f, 1e-3f) << e;
        EXPECT_NEAR(engine::EaseValue(ease, 1.0f), 1.0f, 1e-3f) << e;
    }
    EXPECT_LT(engine::EaseValue(engine::Ease::InQuad, 0.5f), 0.5f);
    EXPECT_GT(engine::EaseValue(engine::Ease::OutQuad, 0.5f), 0.5f);
    // OutBack overshoots its target before settling, so eased values must not be clamped to 1.
    EXPECT_GT(engine::EaseValue(engine::Ease::OutBack, 0.7f), 1.0f);
}

// Exists to carry one curve. Naming the field in Describe is what lets scene JSON fill it.
class CurveHolder : public engine::Component {
public:
    AnimationCurve scaleCurve;
    static void Describe(engine::FieldList<CurveHolder>& f) {
        f.Field("scaleCurve", &CurveHolder::scaleCurve);
    }
};
ENGINE_COMPONENT(CurveHolder);

using CurveFieldTest = testing_support::EngineFixture;

// The out tangent is the text "Infinity" because JSON has no infinite number. The curve holds 0
// until its key at 1 s and then reads 1.2. Ping-pong folds 1.5 back to 0.5, which is 0 again.
TEST_F(CurveFieldTest, ACurveIsAnAuthoredFieldWithStepsAndWrapModes) {
    ASSERT_TRUE(LoadSceneJson("Curves", R"({"objects": [{"name": "Pop", "components": [{"type": "CurveHolder",
        "scaleCurve": {"keys": [{"time": 0, "value": 0, "outTangent": "Infinity"}, {"time": 1, "value": 1.2}],
                       "postWrapMode": "PingPong"}}]}]})"));
    auto* holder = engine::GameObject::Find("Pop")->GetComponent<CurveHolder>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->scaleCurve.Evaluate(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(holder->scaleCurve.Evaluate(1.0f), 1.2f);
    EXPECT_FLOAT_EQ(holder->scaleCurve.Evaluate(1.5f), 0.0f);
    EXPECT_EQ(holder->scaleCurve.postWrapMode, WrapMode::PingPong);

    // A clone copies the curve with the other authored fields.
    auto* clone = engine::Object::Instantiate(holder);
    EXPECT_FLOAT_EQ(clone->scaleCurve.Evaluate(1.0f), 1.2f);
}

// A wrong value stops the load, and the error must lead to the exact key, not just to the
// component.
TEST_F(CurveFieldTest, AWrongKeyInAnAuthoredCurveNamesTheFileAndThePath) {
    engine::LogCapture log;
    auto loaded =
        LoadSceneJson("Curves", R"({"objects": [{"name": "Pop", "components": [{"type": "CurveHolder",
        "scaleCurve": {"keys": [{"time": 0, "value": "big"}]}}]}]})");
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find("scenes/Curves.json"), std::string::npos) << loaded.error();
    EXPECT_NE(loaded.error().find("scaleCurve.keys[0].value"), std::string::npos) << loaded.error();
}

} // namespace
