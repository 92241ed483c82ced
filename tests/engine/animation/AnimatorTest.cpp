/*
 * Plays JSON clips and controllers on real game objects, stepped frame by frame through the
 * engine. The fixtures write the asset files first and then attach an Animator or load a scene
 * with an Animation, since both look their assets up by name. A test sets triggers or calls Play,
 * steps some frames, and reads the state, the animated transform and sprite values, and the calls
 * that clip events left in the EventLog. The expected numbers rest on frames of a quarter second
 * and clips one second long, so one frame is 0.25 of a clip at normal speed.
 */
#include "engine/animation/Animator.h"

#include "engine/animation/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "tests/engine/animation/AnimationFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using animation_testing::EventLog;
using animation_testing::FakeSprite;
using engine::Animation;
using engine::AnimationAssets;
using engine::Animator;
using engine::GameObject;

using Calls = std::vector<std::string>;

// A popup's animator: hidden, faded in by a trigger, out again by another and back to hidden when
// the fade-out has played to its end; a bonus look follows the fade-in when a bool asks for it.
class AnimatorTest : public animation_testing::AnimationFixture {
protected:
    // The clips are written before the controller that names them, and the controller before
    // FindController loads it. A test that needs further assets can add them in its own body
    // before asking for them.
    AnimatorTest() {
        WriteClip("Still", R"({"length": 1, "curves": [{"property": "scale.x", "keys": [[0, 0]]}]})");
        // Both tangents are 1, so the curve is a straight line and the scale equals the normalized
        // time: 0.5 halfway through.
        WriteClip(
            "In",
            R"({"length": 1, "curves": [{"property": "scale.x", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}]})");
        WriteClip(
            "Idle",
            R"({"length": 1, "wrapMode": "Loop", "curves": [{"property": "scale.x", "keys": [[0, 1]]}]})");
        // Falls in a straight line from 1 to 0. Ping sits on the very last instant, the same
        // moment at which the Out state is left, so the event and the exit compete in one update.
        WriteClip(
            "Out",
            R"({"length": 1, "curves": [{"property": "scale.x", "keys": [[0, 1, -1, -1], [1, 0, -1, -1]]}],
                             "events": [{"time": 1, "function": "Ping"}]})");
        // Shown also listens to FadeIn, so a trigger that outlived its first transition would push
        // on to Pulse and be noticed. Pulse has no transitions of its own, which leaves the
        // anyState entry as its one way out.
        WriteController("Popup", R"({
            "parameters": [{"name": "FadeIn", "type": "Trigger"}, {"name": "FadeOut", "type": "Trigger"},
                           {"name": "Reset", "type": "Trigger"}, {"name": "Bonus", "type": "Bool"}],
            "defaultState": "Hidden",
            "states": [
                {"name": "Hidden", "clip": "Still", "transitions": [{"to": "Shown", "conditions": [{"parameter": "FadeIn"}]}]},
                {"name": "Shown", "clip": "In", "transitions": [
                    {"to": "Pulse", "conditions": [{"parameter": "FadeIn"}]},
                    {"to": "Out", "conditions": [{"parameter": "FadeOut"}]},
                    {"to": "Bonus", "conditions": [{"parameter": "Bonus"}], "hasExitTime": true, "exitTime": 1}]},
                {"name": "Pulse", "clip": "Idle"},
                {"name": "Bonus", "clip": "Idle", "transitions": [
                    {"to": "Shown", "conditions": [{"parameter": "Bonus", "mode": "IfNot"}]}]},
                {"name": "Out", "clip": "Out", "transitions": [{"to": "Hidden", "hasExitTime": true}]}
            ],
            "anyState": [{"to": "Hidden", "conditions": [{"parameter": "Reset"}], "canTransitionToSelf": false}]
        })");
        popup = GameObject::Create("Popup");
        log = popup->AddComponent<EventLog>();
        animator = popup->AddComponent<Animator>();
        animator->SetController(AnimationAssets::FindController("Popup"));
    }

    std::string State() const { return animator->GetCurrentAnimatorStateInfo().name; }
    float Normalized() const { return animator->GetCurrentAnimatorStateInfo().normalizedTime; }
    float Scale() const { return popup->transform->localScale().x; }

    GameObject* popup = nullptr;
    EventLog* log = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ATriggerTakesOneTransitionAndIsConsumedByIt) {
    EXPECT_EQ(State(), "Hidden");
    animator->SetTrigger("FadeIn");
    // A trigger is a flag and not a counter: setting it twice before a frame still pays for one
    // transition.
    animator->SetTrigger("FadeIn");
    StepFrames(1);
    EXPECT_EQ(State(), "Shown");
    // The frame that takes the transition enters the new state at time 0 and does not spend its
    // quarter second there, so the scale is still the first key's.
    EXPECT_EQ(Scale(), 0.0f);
    // Shown would move on with FadeIn too, had the trigger stayed set.
    StepFrames(2);
    EXPECT_EQ(State(), "Shown");
    EXPECT_FLOAT_EQ(Normalized(), 0.5f);
    EXPECT_FLOAT_EQ(Scale(), 0.5f);

    animator->SetTrigger("FadeIn");
    // Taking the trigger back before the next frame leaves nothing for the transition to see.
    animator->ResetTrigger("FadeIn");
    StepFrames(1);
    EXPECT_EQ(State(), "Shown");
    animator->SetTrigger("FadeIn");
    StepFrames(1);
    EXPECT_EQ(State(), "Pulse");
}

TEST_F(AnimatorTest, AnExitTimeWaitsForTheEndOfTheClipAndItsEndEventFiresOnce) {
    animator->SetTrigger("FadeIn");
    animator->SetBool("Bonus", true);
    EXPECT_TRUE(animator->GetBool("Bonus"));
    StepFrames(1);
    // Shown is at time 0 here, so the three frames below bring it to 0.75 and the fourth reaches
    // exit time 1.
    ASSERT_EQ(State(), "Shown");
    // The bool holds from the start; the transition still waits for the fade-in's end.
    StepFrames(3);
    EXPECT_EQ(State(), "Shown");
    StepFrames(1);
    EXPECT_EQ(State(), "Bonus");
    // The way back uses mode IfNot and has no exit time, so it is taken on the next frame wherever
    // the looping clip stands.
    animator->SetBool("Bonus", false);
    StepFrames(1);
    EXPECT_EQ(State(), "Shown");

    animator->SetTrigger("FadeOut");
    StepFrames(1);
    ASSERT_EQ(State(), "Out");
    // Three quarters into the fade-out the scale is 1 - 0.75 = 0.25, and the event at time 1 is
    // still ahead.
    StepFrames(3);
    EXPECT_EQ(State(), "Out");
    EXPECT_FLOAT_EQ(Scale(), 0.25f);
    EXPECT_TRUE(log->calls.empty());
    // Reaches time 1: the event fires and the state is left in the same frame. Leaving must not
    // swallow the event.
    StepFrames(1);
    EXPECT_EQ(State(), "Hidden");
    EXPECT_EQ(log->calls, Calls{"Ping"});
    // Two more seconds spent in Hidden, to show that the event of the state left behind does not
    // come again.
    StepFrames(8);
    EXPECT_EQ(log->calls, Calls{"Ping"});
}

TEST_F(AnimatorTest, AnyStateTransitionsGoFromEveryStateButIntoThemselvesWhenAsked) {
    animator->Play("Pulse");
    StepFrames(2);
    animator->SetTrigger("Reset");
    StepFrames(1);
    EXPECT_EQ(State(), "Hidden");
    // Moves Hidden to 0.5 first; right after entry a restart would look the same as going on.
    StepFrames(2);
    const float before = Normalized();
    animator->SetTrigger("Reset");
    StepFrames(1);
    // No restart of Hidden: its time went on.
    EXPECT_EQ(State(), "Hidden");
    EXPECT_FLOAT_EQ(Normalized(), before + 0.25f);
}

TEST_F(AnimatorTest, PlayJumpsAndUnknownNamesAreWarnedAndIgnored) {
    engine::LogCapture capture;
    // Play switches at once, without waiting for a frame. Its second argument is a normalized
    // start time, so one frame later the state is at 0.5 + 0.25 = 0.75.
    animator->Play("Shown", 0.5f);
    EXPECT_EQ(State(), "Shown");
    StepFrames(1);
    EXPECT_FLOAT_EQ(Normalized(), 0.75f);
    animator->Play("Nowhere");
    // Bonus and FadeIn do exist, but as a bool and a trigger. The wrong type is treated like an
    // unknown name: a warning, and the state stays.
    animator->SetTrigger("Bonus");
    animator->SetBool("FadeIn", true);
    EXPECT_EQ(State(), "Shown");
    EXPECT_TRUE(capture.Contains("Animator 'Popup': no state \"Nowhere\""));
    EXPECT_TRUE(capture.Contains("Animator 'Popup': no trigger \"Bonus\""));
    EXPECT_TRUE(capture.Contains("Animator 'Popup': no bool parameter \"FadeIn\""));
    EXPECT_TRUE(animator->HasState("Out"));
    // A state also answers to its name with the layer in front.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Base Layer.Shown"));
}

TEST_F(AnimatorTest, BecomingActiveAgainStartsOverFromTheDefaultState) {
    animator->SetTrigger("FadeIn");
    animator->SetBool("Bonus", true);
    StepFrames(2);
    ASSERT_EQ(State(), "Shown");
    popup->SetActive(false);
    StepFrames(2);
    popup->SetActive(true);
    // Read before a frame has run: activation itself puts back the default state and clears the
    // parameters.
    EXPECT_EQ(State(), "Hidden");
    EXPECT_FALSE(animator->GetBool("Bonus"));
    // A trigger set right after activation is kept, as a popup's show does.
    animator->SetTrigger("FadeIn");
    StepFrames(1);
    EXPECT_EQ(State(), "Shown");
}

TEST_F(AnimatorTest, UnscaledAnimatorsRunWhileTheClockIsStopped) {
    GameObject* menu = GameObject::Create("Menu");
    auto* unscaled = menu->AddComponent<Animator>();
    // Both animators use the Popup controller but keep their own state and parameters, which is
    // why the trigger is set on each of them.
    unscaled->SetController(AnimationAssets::FindController("Popup"));
    unscaled->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
    engine::Time::timeScale = 0.0f;
    animator->SetTrigger("FadeIn");
    unscaled->SetTrigger("FadeIn");
    // The first frame takes the transition at time 0; the other two add 0.25 each to the unscaled
    // animator and nothing to the scaled one.
    StepFrames(3);
    // Both take the transition; only the unscaled one moves on in time.
    EXPECT_EQ(State(), "Shown");
    EXPECT_EQ(Normalized(), 0.0f);
    EXPECT_EQ(unscaled->GetCurrentAnimatorStateInfo().name, "Shown");
    EXPECT_FLOAT_EQ(unscaled->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(menu->transform->localScale().x, 0.5f);

    animator->speed = 2.0f;
    engine::Time::timeScale = 1.0f;
    // Speed multiplies the frame: 0.25 * 2 = 0.5, starting from the 0 at which the stopped clock
    // held it.
    StepFrames(1);
    EXPECT_FLOAT_EQ(Normalized(), 0.5f);
    // A disabled animator keeps its place, and its state can still be read.
    animator->enabled = false;
    StepFrames(1);
    EXPECT_FLOAT_EQ(Normalized(), 0.5f);
}

TEST_F(AnimatorTest, AnAnimatorAuthoredInASceneLoadsItsController) {
    // The controller is given by name, and the fixture's constructor has already written its file.
    ASSERT_TRUE(LoadSceneJson("Hud", R"({"objects": [{"name": "FinishNow", "components": [
        {"type": "EventLog"}, {"type": "Animator", "controller": "Popup", "updateMode": "UnscaledTime", "speed": 1}]}]})"));
    auto* authored = GameObject::Find("FinishNow")->GetComponent<Animator>();
    ASSERT_NE(authored, nullptr);
    ASSERT_NE(authored->runtimeAnimatorController(), nullptr);
    EXPECT_EQ(authored->updateMode, engine::AnimatorUpdateMode::UnscaledTime);
    // Scene data and buttons can fire a trigger by name.
    authored->gameObject->SendMessage("SetTrigger", "FadeIn");
    StepFrames(1);
    EXPECT_EQ(authored->GetCurrentAnimatorStateInfo().name, "Shown");
    // A copy starts from its own default state with the same controller.
    GameObject* copy = engine::Object::Instantiate(authored->gameObject);
    auto* copied = copy->GetComponent<Animator>();
    // Compares pointers: the copy shares the loaded controller and does not get one of its own.
    // What it does not take over is the progress, as the original is in Shown by now.
    EXPECT_EQ(copied->runtimeAnimatorController(), authored->runtimeAnimatorController());
    EXPECT_EQ(copied->GetCurrentAnimatorStateInfo().name, "Hidden");
}

TEST_F(AnimatorTest, AMissingControllerOrClipIsReportedOnceAndNothingBreaks) {
    engine::LogCapture capture;
    // One clip name has no file and the other is not a string at all. Both are reported by file
    // and position in the JSON, and the controller still loads with its two states.
    WriteController("Broken",
                    R"({"states": [{"name": "Only", "clip": "Gone"}, {"name": "Other", "clip": 5}]})");
    ASSERT_TRUE(LoadSceneJson("Hud", R"({"objects": [
        {"name": "A", "components": [{"type": "Animator", "controller": "Missing"}]},
        {"name": "B", "components": [{"type": "Animator", "controller": "Missing"}]},
        {"name": "C", "components": [{"type": "Animator", "controller": "Broken"}]}]})"));
    StepFrames(3);
    // A and B both ask for the missing controller, yet the file is reported once.
    EXPECT_EQ(capture.Count("animations/controllers/Missing.json: file not found"), 1u);
    EXPECT_TRUE(capture.Contains("animations/Gone.json: file not found"));
    EXPECT_TRUE(capture.Contains("animations/controllers/Broken.json: states[0].clip: no clip \"Gone\""));
    EXPECT_TRUE(capture.Contains(
        "animations/controllers/Broken.json: states[1].clip: expected a clip name, got a number"));
    auto* c = GameObject::Find("C")->GetComponent<Animator>();
    EXPECT_EQ(c->GetCurrentAnimatorStateInfo().name, "Only");
    // A state without a usable clip still lets time pass, as if it were one second long: three
    // frames make 0.75.
    EXPECT_FLOAT_EQ(c->GetCurrentAnimatorStateInfo().normalizedTime, 0.75f);
    // A has no controller at all; the call just has to return.
    GameObject::Find("A")->GetComponent<Animator>()->SetTrigger("FadeIn");
}

// A clip player on a small hierarchy: Root / Panel / {Icon, Badge}.
class AnimationPlayerTest : public animation_testing::AnimationFixture {
protected:
    AnimationPlayerTest() {
        // The icon's curve is a straight line from 0 to 4, one unit per frame. The active curve
        // jumps at 0.5 and does not blend, and the sprite's alpha falls from 1 to 0 on that same
        // badge.
        WriteClip("Slide", R"({"length": 1, "curves": [
            {"path": "Panel/Icon", "property": "position.x", "keys": [[0, 0, 4, 4], [1, 4, 4, 4]]},
            {"path": "Panel/Badge", "property": "active", "keys": [[0, 0], [0.5, 1]]},
            {"path": "Panel/Badge", "component": "FakeSprite", "property": "color.a", "keys": [[0, 1, -1, -1], [1, 0, -1, -1]]}],
            "events": [{"time": 1, "function": "Say", "string": "done"}]})");
        // Has no curves, just an event, so a test of event timing sees nothing else change.
        WriteClip(
            "Blink",
            R"({"length": 1, "wrapMode": "Loop", "events": [{"time": 0.5, "function": "Count", "int": 7}]})");
    }

    // Loads the scene and fills the fixture's pointers, so it must run before a test touches
    // player, log, icon or badge. Clips that a test adds itself are not named in the scene and
    // have to be given to the player with AddClip.
    GameObject* LoadRoot(bool playAutomatically) {
        const std::string scene =
            std::string(R"({"objects": [{"name": "Root", "components": [{"type": "EventLog"},
            {"type": "Animation", "clip": "Slide", "clips": ["Blink"], "wrapMode": "Default", "playAutomatically": )") +
            (playAutomatically ? "true" : "false") + R"(}],
            "children": [{"name": "Panel", "children": [{"name": "Icon"},
                {"name": "Badge", "active": false, "components": [{"type": "FakeSprite"}]}]}]}]})";
        // EXPECT and not ASSERT, because ASSERT macros return without a value and this function
        // returns a pointer.
        EXPECT_TRUE(LoadSceneJson("Root", scene));
        GameObject* root = GameObject::Find("Root");
        player = root->GetComponent<Animation>();
        log = root->GetComponent<EventLog>();
        icon = root->transform->Find("Panel/Icon");
        // The badge is authored inactive; the path from the root still finds it.
        badge = root->transform->Find("Panel/Badge")->gameObject;
        return root;
    }

    Animation* player = nullptr;
    EventLog* log = nullptr;
    engine::Transform* icon = nullptr;
    GameObject* badge = nullptr;
};

TEST_F(AnimationPlayerTest, AClipMovesAChildByPathTogglesAnotherAndEndsWithItsEvent) {
    LoadRoot(true);
    ASSERT_NE(player, nullptr);
    // Slide from "clip" plus Blink from "clips".
    ASSERT_EQ(player->GetClipCount(), 2);
    EXPECT_FLOAT_EQ(player->clip()->length, 1.0f);
    EXPECT_TRUE(player->isPlaying());
    // The clip has been playing since the scene loaded, so the first frame already moves it to
    // 0.25: the icon is at 1, and the badge waits for its key at 0.5.
    StepFrames(1);
    EXPECT_FLOAT_EQ(icon->localPosition().x, 1.0f);
    EXPECT_FALSE(badge->activeSelf());
    StepFrames(1);
    EXPECT_FLOAT_EQ(icon->localPosition().x, 2.0f);
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_FLOAT_EQ(badge->GetComponent<FakeSprite>()->color.a, 0.5f);
    // The curve names color.a alone, so the other channels keep their values.
    EXPECT_EQ(badge->GetComponent<FakeSprite>()->color.r, 1.0f);
    StepFrames(1);
    EXPECT_TRUE(player->IsPlaying("Slide"));
    EXPECT_TRUE(log->calls.empty());
    // The frame that reaches the end applies the last keys, fires the event placed there and stops
    // the player.
    StepFrames(1);
    EXPECT_FLOAT_EQ(icon->localPosition().x, 4.0f);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(log->calls, Calls{"Say:done"});
    // Another second after the end: the event is not repeated and the icon stays where the clip
    // left it.
    StepFrames(4);
    EXPECT_EQ(log->calls, Calls{"Say:done"});
    EXPECT_FLOAT_EQ(icon->localPosition().x, 4.0f);
}

TEST_F(AnimationPlayerTest, ALoopingEventFiresOncePerPassAlsoOverALongFrame) {
    LoadRoot(false);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->Play("Blink"));
    // At 0.25 nothing is due; the next frame reaches 0.5 and fires. Three more lead to 1.25, still
    // short of the event's second turn at 1.5.
    StepFrames(1);
    EXPECT_TRUE(log->calls.empty());
    StepFrames(1);
    EXPECT_EQ(log->calls, Calls{"Count:7"});
    StepFrames(3);
    EXPECT_EQ(log->calls.size(), 1u);
    // Past the loop's wrap.
    StepFrames(1);
    EXPECT_EQ(log->calls.size(), 2u);
    // Playing it again while it plays goes on where it is.
    ASSERT_TRUE(player->Play("Blink"));
    // Lifts the limit on how long one frame may be, so that the two seconds set below arrive in a
    // single step.
    engine::Time::maximumDeltaTime = 10.0f;
    Engine().SetFrameTime(2.0);
    // Goes from 1.5 to 3.5 in one frame and passes the event at 2.5 and 3.5, which makes four
    // calls. Had Play started the clip over, the count would be the same but the contract above
    // would be broken.
    StepFrames(1);
    EXPECT_EQ(log->calls, (Calls{"Count:7", "Count:7", "Count:7", "Count:7"}));
    player->Stop();
    // Frames are still two seconds long, so a player that kept running would add two more calls
    // here.
    StepFrames(1);
    EXPECT_EQ(log->calls.size(), 4u);
}

TEST_F(AnimationPlayerTest, AnEventThatDeactivatesItsObjectStopsTheRest) {
    // Both events are due at the same instant, and the first one switches the object off. The
    // second must then be dropped although its time has come.
    WriteClip("Close", R"({"length": 1, "events": [{"time": 0.5, "function": "Deactivate"},
                                                 {"time": 0.5, "function": "Ping"}]})");
    GameObject* root = LoadRoot(false);
    player->AddClip(AnimationAssets::FindClip("Close"));
    ASSERT_TRUE(player->Play("Close"));
    StepFrames(3);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(log->calls, Calls{"Deactivate"});
    EXPECT_FALSE(player->isPlaying());
    // Play reports failure on an inactive object instead of waiting for it to come back.
    EXPECT_FALSE(player->Play("Close"));
}

TEST_F(AnimationPlayerTest, EventsPassTheirArgumentsIncludingAnObjectByPath) {
    engine::LogCapture capture;
    WriteClip("Args", R"({"length": 1, "events": [
        {"time": 0.25, "function": "Level", "float": 0.5}, {"time": 0.25, "function": "Hit", "object": "Panel/Icon"},
        {"time": 0.5, "function": "Hit", "object": ""}, {"time": 0.5, "function": "Hit", "object": "Panel/Nope"},
        {"time": 0.75, "function": "Nobody"}]})");
    LoadRoot(false);
    player->AddClip(AnimationAssets::FindClip("Args"));
    ASSERT_TRUE(player->Play("Args"));
    StepFrames(3);
    // Events of the same time are called in their authored order. A path that leads nowhere does
    // not cancel its event: the function is still called, with no object, and the log names the
    // event by its index from 0.
    EXPECT_EQ(log->calls, (Calls{"Level:0.500000", "Hit:Icon", "Hit:Root", "Hit:none"}));
    EXPECT_TRUE(
        capture.Contains("animations/Args.json: events[3].object: no object \"Panel/Nope\" under \"Root\""));
    EXPECT_TRUE(capture.Contains("Nobody"));
}

TEST_F(AnimationPlayerTest, AMissingPathOrComponentIsReportedByClipFileAndCurve) {
    engine::LogCapture capture;
    // The first curve has a wrong path. The second has a good path, but the sprite sits on Badge
    // and not on Icon. The third is fine, and its single key holds 3 for the whole clip.
    WriteClip("Lost", R"({"length": 1, "curves": [
        {"path": "Panel/Gone", "property": "position.x", "keys": [[0, 0], [1, 1]]},
        {"path": "Panel/Icon", "component": "FakeSprite", "property": "color.r", "keys": [[0, 0]]},
        {"path": "Panel/Icon", "property": "scale.y", "keys": [[0, 3]]}]})");
    LoadRoot(false);
    player->AddClip(AnimationAssets::FindClip("Lost"));
    ASSERT_TRUE(player->Play("Lost"));
    StepFrames(2);
    EXPECT_TRUE(
        capture.Contains("animations/Lost.json: curves[0].path: no object \"Panel/Gone\" under \"Root\""));
    EXPECT_TRUE(capture.Contains("animations/Lost.json: curves[1].component: \"Icon\" has no FakeSprite"));
    // The good curve still plays.
    EXPECT_FLOAT_EQ(icon->localScale().y, 3.0f);
}

} // namespace
