/*
 * Checks how animation clips and animator controllers are built from JSON text, and which clip
 * events a playback step fires. The event tests build clips in memory and ask CollectEvents for
 * the span between two times. The parser tests work in pairs: one well-formed text whose fields
 * are read back, and a table of broken texts that must each give one error starting with the file
 * path while the sound parts survive. Controllers find their clips through a lookup function
 * passed to Parse, so no asset files are read here.
 */
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "tests/engine/animation/AnimationFixture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using engine::AnimationClip;
using engine::AnimatorController;
using engine::WrapMode;

// Builds a clip without curves, so length and wrap mode alone decide how times map onto it. Events
// are named by their position in the list: times {0.0, 1.0} give E0 at the start and E1 at the
// end, which lets one expected string show both which events fired and in what order. Finish comes
// last, once length, mode and events are in place.
std::shared_ptr<AnimationClip> EventClip(float length, WrapMode mode, std::vector<float> times) {
    auto clip = std::make_shared<AnimationClip>();
    clip->length = length;
    clip->wrapMode = mode;
    for (size_t i = 0; i < times.size(); ++i) {
        engine::AnimationEvent event;
        event.time = times[i];
        event.functionName = "E" + std::to_string(i);
        clip->events.push_back(event);
    }
    clip->Finish(true);
    return clip;
}

// Joins the names in the order CollectEvents delivers them, so a wrong order fails as surely as a
// missing event. Nothing crossed gives an empty string.
std::string Crossed(const AnimationClip& clip, double from, double to, bool includeFrom) {
    std::vector<const engine::AnimationEvent*> out;
    clip.CollectEvents(from, to, includeFrom, out);
    std::string names;
    for (const auto* e : out) {
        names += (names.empty() ? "" : " ") + e->functionName;
    }
    return names;
}

// One playback step over a clip. The times from and to count on past the clip's length and are not
// wrapped: 0.75 to 1.25 on a one-second loop means the last quarter of one pass and the first
// quarter of the next. Setting includeFrom makes an event lying exactly on from count too.
struct EventCase {
    const char* what;
    float length;
    WrapMode mode;
    std::vector<float> times;
    double from;
    double to;
    bool includeFrom;
    const char* expected;
};

// A step leaves out its start and takes in its end, so steps laid end to end fire an event once:
// with an event at 0.5, the step 0.25 to 0.5 fires it and 0.5 to 0.75 does not. That rule alone
// would lose an event at 0, hence includeFrom for the first step. In the ping-pong case, events at
// 0.25 and 0.75 are met at 0.25, 0.75, 1.25 and 1.75 of running time, giving E0 E1 E1 E0.
TEST(AnimationClipTest, EventsFireOncePerPassOverTheirTime) {
    const EventCase cases[] = {
        {"not yet", 1.0f, WrapMode::Once, {0.5f}, 0.0, 0.25, false, ""},
        {"crossed", 1.0f, WrapMode::Once, {0.5f}, 0.25, 0.5, false, "E0"},
        {"not again from its own time", 1.0f, WrapMode::Once, {0.5f}, 0.5, 0.75, false, ""},
        {"at 0 on the first step only", 1.0f, WrapMode::Once, {0.0f}, 0.0, 0.25, true, "E0"},
        {"at 0 not on later steps", 1.0f, WrapMode::Once, {0.0f}, 0.0, 0.25, false, ""},
        {"at the end of a clip", 1.0f, WrapMode::Once, {1.0f}, 0.75, 1.0, false, "E0"},
        {"at the end, crossed by a frame running past it",
         1.0f,
         WrapMode::Once,
         {1.0f},
         0.75,
         1.5,
         false,
         "E0"},
        {"past the end of a clip played once", 1.0f, WrapMode::Once, {1.0f}, 1.5, 3.0, false, ""},
        {"a long frame crosses several in order",
         1.0f,
         WrapMode::Once,
         {0.2f, 0.4f, 0.6f},
         0.0,
         1.0,
         false,
         "E0 E1 E2"},
        {"each loop", 1.0f, WrapMode::Loop, {0.5f}, 0.75, 1.5, false, "E0"},
        {"a long frame over three loops", 1.0f, WrapMode::Loop, {0.5f}, 0.25, 3.0, false, "E0 E0 E0"},
        {"the end of a loop and the start of the next",
         1.0f,
         WrapMode::Loop,
         {0.0f, 1.0f},
         0.75,
         1.25,
         false,
         "E1 E0"},
        {"ping-pong, forward then back",
         1.0f,
         WrapMode::PingPong,
         {0.25f, 0.75f},
         0.0,
         2.0,
         false,
         "E0 E1 E1 E0"},
        {"ping-pong's turn fires its end event once",
         1.0f,
         WrapMode::PingPong,
         {1.0f},
         0.5,
         1.5,
         false,
         "E0"},
        {"a clip of no length fires its events on its first step",
         0.0f,
         WrapMode::Loop,
         {0.0f},
         0.0,
         5.0,
         true,
         "E0"},
    };
    for (const EventCase& c : cases) {
        auto clip = EventClip(c.length, c.mode, c.times);
        EXPECT_EQ(Crossed(*clip, c.from, c.to, c.includeFrom), c.expected) << c.what;
    }
}

// A million seconds over a loop of a millionth of a second is about 1e12 passes. Firing the event
// for each would hang the frame and fill memory, so the number collected must be capped, yet some
// events still have to come through.
TEST(AnimationClipTest, AVeryLongFrameOverATinyLoopStaysBounded) {
    auto clip = EventClip(1e-6f, WrapMode::Loop, {0.0f});
    std::vector<const engine::AnimationEvent*> out;
    clip->CollectEvents(0.0, 1e6, false, out);
    EXPECT_LE(out.size(), 1001u);
    EXPECT_GT(out.size(), 0u);
    // So far out that one more pass is not a different number.
    out.clear();
    // Near 1e20 neighbouring doubles lie 16384 apart, so adding a pass of 1e-30 s gives the same
    // number back. A loop that advances by adding passes until it reaches the end would never
    // finish, so this checks that the call returns at all, with a bounded result.
    auto tiny = EventClip(1e-30f, WrapMode::PingPong, {0.5e-30f});
    tiny->CollectEvents(1e20, 1e21, false, out);
    EXPECT_LE(out.size(), 1001u);
}

// Covers both ways to write a key: an array of time, value and optional in and out tangents, or an
// object with named fields.
TEST(AnimationClipTest, ReadsCurvesKeysEventsAndALengthFromTheLastKey) {
    auto parsed = AnimationClip::Parse("Pop", R"({
        "wrapMode": "Loop",
        "curves": [
            {"path": "Panel/Icon", "property": "position.x", "keys": [[0, 0], [0.5, 4, 1, -1]]},
            {"property": "active", "keys": [{"time": 0, "value": 0}, {"time": 0.25, "value": 1}]},
            {"component": "FakeSprite", "property": "color.a", "keys": [[0, 1], [0.75, 0]], "postWrapMode": "Loop"}
        ],
        "events": [{"time": 0.5, "function": "Count", "int": 3}, {"time": 0.1, "function": "Say", "string": "hi"}]
    })",
                                       "animations/Pop.json");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    ASSERT_NE(parsed.clip, nullptr);
    const AnimationClip& clip = *parsed.clip;
    EXPECT_EQ(clip.wrapMode, WrapMode::Loop);
    // The text gives no length. The curves' last keys are at 0.5, 0.25 and 0.75, and the latest of
    // them sets it.
    EXPECT_FLOAT_EQ(clip.length, 0.75f);
    ASSERT_EQ(clip.curves.size(), 3u);
    EXPECT_EQ(clip.curves[0].path, "Panel/Icon");
    EXPECT_EQ(clip.curves[0].curve.keys[1].inTangent, 1.0f);
    // Activity switches, it never fades.
    EXPECT_EQ(clip.curves[1].curve.Evaluate(0.2f), 0.0f);
    // The property resolves because AnimationFixture.cpp registers FakeSprite's colour as
    // animatable while the program starts. Without that file linked in, this curve would be
    // reported as an error, as in the "Nothing" case below.
    ASSERT_NE(clip.curves[2].component, nullptr);
    EXPECT_EQ(clip.curves[2].component->componentType, "FakeSprite");
    EXPECT_EQ(clip.curves[2].curve.postWrapMode, WrapMode::Loop);
    ASSERT_EQ(clip.events.size(), 2u);
    // Events come back sorted by time: Say at 0.1 is written second in the text but read first.
    EXPECT_EQ(clip.events[0].functionName, "Say");
    // std::get throws if the argument holds another type, so these lines check the type as well as
    // the value.
    EXPECT_EQ(std::get<std::string>(clip.events[0].argument.Get()), "hi");
    EXPECT_EQ(std::get<int>(clip.events[1].argument.Get()), 3);
}

// A broken clip text, a part of the one error it must give, and how many curves and events must be
// left afterwards. The word GOOD in the text stands for a valid curve.
struct BadClip {
    const char* json;
    const char* error;
    size_t curvesKept;
    size_t eventsKept;
};

// Each text has a single mistake and must give exactly one error, so a bad piece may not set off
// follow-up complaints. The valid curve sits after the bad one in some cases and before it in
// another, showing that reading goes on past a mistake. The last case also pins the boundary: in a
// clip of length 1 an event at 2 is dropped, while one at exactly 1 stays.
TEST(AnimationClipTest, BadPiecesAreReportedByFileAndPathAndLeftOut) {
    const char* good = R"({"property": "scale.x", "keys": [[0, 1], [1, 2]]})";
    const BadClip cases[] = {
        {"[1, 2]", "animations/Bad.json: a clip is an object", 0, 0},
        {"{\"curves\": [", "animations/Bad.json: malformed JSON", 0, 0},
        {"{\"length\": \"long\"}", "animations/Bad.json: length: expected a length of 0 or more, got a text",
         0, 0},
        {"{\"wrapMode\": \"Sometimes\"}", "wrapMode: expected Once, Loop, PingPong or ClampForever", 0, 0},
        {"{\"speed\": 2}", "animations/Bad.json: speed: unknown field of a clip", 0, 0},
        {"{\"curves\": {}}", "curves: expected an array, got an object", 0, 0},
        {"{\"curves\": [{\"property\": \"wobble\", \"keys\": [[0, 1]]}, GOOD]}",
         "curves[0].property: unknown property \"wobble\"", 1, 0},
        {"{\"curves\": [{\"component\": \"Nothing\", \"property\": \"color.a\", \"keys\": [[0, 1]]}, GOOD]}",
         "curves[0].property: \"color.a\" is not an animatable property of component \"Nothing\"", 1, 0},
        {"{\"curves\": [GOOD, {\"property\": \"position.x\", \"keys\": [[0, 0], [1, \"x\"]]}]}",
         "curves[1].keys[1][1]: expected a number, got a text", 1, 0},
        {"{\"curves\": [{\"property\": \"position.x\", \"keys\": [[1, 0], [0.5, 1]]}, GOOD]}",
         "curves[0].keys[1]: keys must be in increasing time order", 1, 0},
        {"{\"curves\": [{\"property\": \"position.x\", \"keys\": []}, GOOD]}",
         "curves[0].keys: expected a non-empty array", 1, 0},
        {"{\"curves\": [{\"path\": 3, \"property\": \"position.x\", \"keys\": [[0, 0]]}]}",
         "curves[0].path: expected a text, got a number", 0, 0},
        {"{\"curves\": [{\"property\": \"position.x\", \"keys\": [{\"time\": 0}]}]}",
         "curves[0].keys[0]: a key needs a time and a value", 0, 0},
        {"{\"events\": [{\"time\": 0.5}, {\"time\": 0.2, \"function\": \"Ping\"}]}",
         "events[0]: an event needs a time and a function", 0, 1},
        {"{\"events\": [{\"time\": 0.5, \"function\": \"Count\", \"int\": 1.5}]}",
         "events[0].int: expected an int, got a number", 0, 0},
        {"{\"events\": [{\"time\": 0.5, \"function\": \"Count\", \"int\": 1, \"string\": \"x\"}]}",
         "an event takes one argument at most", 0, 0},
        {"{\"events\": [{\"time\": 0.5, \"function\": \"Hit\", \"object\": 5}]}",
         "events[0].object: expected an object path, got a number", 0, 0},
        {"{\"length\": 1, \"events\": [{\"time\": 2, \"function\": \"Ping\"}, {\"time\": 1, \"function\": "
         "\"Ping\"}]}",
         "events[0].time: after the end of the clip", 0, 1},
    };
    for (const BadClip& c : cases) {
        std::string json = c.json;
        // Replaces the first GOOD only, so a case can use the word once. Cases without it are
        // parsed as written.
        if (auto at = json.find("GOOD"); at != std::string::npos) {
            json.replace(at, 4, good);
        }
        auto parsed = AnimationClip::Parse("Bad", json, "animations/Bad.json");
        // An ASSERT leaves the whole test at the first failure, which keeps errors[0] below from
        // being read out of an empty list.
        ASSERT_EQ(parsed.errors.size(), 1u) << json;
        EXPECT_NE(parsed.errors[0].find(c.error), std::string::npos) << parsed.errors[0];
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        EXPECT_EQ(parsed.errors[0].rfind("animations/Bad.json: ", 0), 0u) << parsed.errors[0];
        // Leaves out the first two cases, an array and a text cut off after its opening bracket.
        // For those only the error is checked, and their kept counts are not used. Every other
        // case must still yield a clip.
        if (json.front() == '{' && json.back() == '}') {
            ASSERT_NE(parsed.clip, nullptr) << json;
            EXPECT_EQ(parsed.clip->curves.size(), c.curvesKept) << json;
            EXPECT_EQ(parsed.clip->events.size(), c.eventsKept) << json;
        }
    }
}

// A valid controller that also serves as the base for the broken ones:
// BadPiecesAreReportedByFileAndPathAndLeftOut finds pieces of this text and swaps them. Spacing
// and field order therefore matter, and a piece it looks for must come first at the place meant to
// be changed.
const char* const PopupController = R"({
    "parameters": [{"name": "FadeIn", "type": "Trigger"}, {"name": "IsDailyBonus", "type": "Bool", "default": true},
                   {"name": "Level", "type": "Int", "default": 2}],
    "defaultState": "Hidden",
    "states": [
        {"name": "Hidden", "clip": "Still", "transitions": [{"to": "Shown", "conditions": [{"parameter": "FadeIn"}]}]},
        {"name": "Shown", "clip": "Still", "speed": 2}
    ],
    "anyState": [{"to": "Hidden", "conditions": [{"parameter": "Level", "mode": "Greater", "threshold": 5}],
                  "canTransitionToSelf": false}]
})";

// Makes the lookup that Parse uses to turn clip names into clips. The lambda holds its own copy of
// the map, so it stays valid after the argument is gone. The name is copied into a std::string
// because this map cannot be searched by string_view. An unknown name gives null, which Parse
// reports as "no clip".
AnimatorController::ClipFinder Clips(std::map<std::string, std::shared_ptr<const AnimationClip>> clips) {
    return [clips](std::string_view name) -> std::shared_ptr<const AnimationClip> {
        auto it = clips.find(std::string(name));
        return it == clips.end() ? nullptr : it->second;
    };
}

// Names in the text become links: a state's clip is the very object the lookup returned, not an
// equal copy, and defaultState becomes an index into states, here 0 for Hidden.
TEST(AnimatorControllerTest, ReadsParametersStatesAndTransitions) {
    auto still = std::make_shared<AnimationClip>();
    auto parsed = AnimatorController::Parse("Popup", PopupController, "animations/controllers/Popup.json",
                                            Clips({{"Still", still}}));
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    ASSERT_NE(parsed.controller, nullptr);
    const AnimatorController& c = *parsed.controller;
    ASSERT_EQ(c.states.size(), 2u);
    EXPECT_EQ(c.states[0].motion, still);
    EXPECT_EQ(c.states[1].speed, 2.0f);
    EXPECT_EQ(c.defaultState, 0);
    EXPECT_TRUE(c.parameters[1].defaultBool);
    EXPECT_EQ(c.parameters[2].defaultInt, 2);
    ASSERT_EQ(c.anyStateTransitions.size(), 1u);
    EXPECT_FALSE(c.anyStateTransitions[0].canTransitionToSelf);
}

// One edit to PopupController: the first occurrence of from is replaced by to, and the single
// error that follows must contain the given text.
struct BadController {
    const char* from;
    const char* to;
    const char* error;
};

// The edits are chosen so that one mistake does not cause a second. Renaming IsDailyBonus to
// FadeIn, for example, makes a duplicate name but breaks no transition, since no condition uses
// IsDailyBonus.
TEST(AnimatorControllerTest, BadPiecesAreReportedByFileAndPathAndLeftOut) {
    const BadController cases[] = {
        {R"("clip": "Still", "transitions")", R"("clip": "Gone", "transitions")",
         "states[0].clip: no clip \"Gone\""},
        {R"({"to": "Shown", "conditions")", R"({"to": "Nowhere", "conditions")",
         "states[0].transitions[0].to: no state \"Nowhere\""},
        {R"([{"parameter": "FadeIn"}])", R"([{"parameter": "FadeOut"}])",
         "states[0].transitions[0].conditions[0].parameter: no parameter \"FadeOut\""},
        {R"([{"parameter": "FadeIn"}])", R"([{"parameter": "FadeIn", "mode": "IfNot"}])",
         "states[0].transitions[0].conditions[0].mode: does not suit parameter \"FadeIn\""},
        {R"([{"parameter": "FadeIn"}])", R"([])",
         "states[0].transitions[0]: a transition needs a condition or an exit time"},
        {R"("defaultState": "Hidden")", R"("defaultState": "Lost")",
         "defaultState: no state \"Lost\"; starting in \"Hidden\""},
        {R"("speed": 2)", R"("speed": "fast")", "states[1].speed: expected a number, got a text"},
        {R"("type": "Bool", "default": true)", R"("type": "Bool", "default": 1)",
         "parameters[1].default: expected a bool, got a number"},
        {R"({"name": "IsDailyBonus")", R"({"name": "FadeIn")",
         "parameters[1].name: \"FadeIn\" is listed twice"},
        {R"("threshold": 5)", R"("threshold": 5, "blend": 1)",
         "anyState[0].conditions[0].blend: unknown field of a condition"},
    };
    auto still = std::make_shared<AnimationClip>();
    for (const BadController& c : cases) {
        std::string json = PopupController;
        auto at = json.find(c.from);
        // Guards the table against changes to PopupController. If a piece is no longer found, the
        // case fails here and prints it, instead of calling replace with an invalid position.
        ASSERT_NE(at, std::string::npos) << c.from;
        json.replace(at, std::string(c.from).size(), c.to);
        auto parsed = AnimatorController::Parse("Popup", json, "animations/controllers/Popup.json",
                                                Clips({{"Still", still}}));
        ASSERT_EQ(parsed.errors.size(), 1u) << json;
        EXPECT_NE(parsed.errors[0].find(c.error), std::string::npos) << parsed.errors[0];
        EXPECT_EQ(parsed.errors[0].rfind("animations/controllers/Popup.json: ", 0), 0u) << parsed.errors[0];
        // The rest of the controller is kept.
        ASSERT_NE(parsed.controller, nullptr);
        // Asks only that some state is left, not that both are, so the check suits all of the
        // edits alike.
        EXPECT_GE(parsed.controller->states.size(), 1u);
    }
}

// Covers no states field, an empty list, an array in place of the object, a text cut short, and a
// state without a name. The lookup is null even for the state that names a clip, and the result
// must still be an error and no controller.
TEST(AnimatorControllerTest, AControllerWithoutStatesIsUnusable) {
    for (const char* json : {"{}", R"({"states": []})", "[]", "{", R"({"states": [{"clip": "Still"}]})"}) {
        auto parsed = AnimatorController::Parse("Empty", json, "animations/controllers/Empty.json", nullptr);
        EXPECT_EQ(parsed.controller, nullptr) << json;
        // Stops before front() is called on an empty list.
        ASSERT_FALSE(parsed.errors.empty()) << json;
        EXPECT_EQ(parsed.errors.front().rfind("animations/controllers/Empty.json: ", 0), 0u)
            << parsed.errors.front();
    }
}

} // namespace
