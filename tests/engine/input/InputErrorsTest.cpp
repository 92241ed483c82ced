/*
 * Feeds faulty JSON to the parsers of input actions and input scripts and checks that the message
 * begins with the file's label and then points to the faulty element. The same tests cover missing
 * files and confirm that the shipped action file loads with the maps listed here. The last two
 * tests turn to valid scripts: events must come out sorted by frame, and events of one frame must
 * keep the order of the file.
 */
#include "engine/input/InputActionAsset.h"
#include "engine/input/InputScript.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

struct BadCase {
    const char* json;
    const char* names; // what the message must contain besides the file's label
};

TEST(InputActionAssetErrors, NameTheFileAndTheJsonPath) {
    // Paths count from zero, and a duplicate is reported at its second appearance: two maps named
    // "A" give maps[1].name. The number 1e400 is too large for a double, whose limit is about
    // 1.8e308; column 18 is where its last digit stands.
    const BadCase cases[] = {
        {"{", "malformed JSON"},
        {"[]", "(document)"},
        {R"({"maps": 3})", "maps"},
        {R"({"maps": [{"actions": []}]})", "maps[0]"},
        {R"({"maps": [{"name": "A"}, {"name": "A"}]})", "maps[1].name"},
        {R"({"maps": [{"name": "A", "actions": [{"name": "x", "type": "trigger"}]}]})",
         "maps[0].actions[0].type"},
        {R"({"maps": [{"name": "A", "actions": [{"name": "x", "bindings": ["Gamepad/buttonUp"]}]}]})",
         "maps[0].actions[0].bindings[0].path"},
        {R"({"maps": [{"name": "A", "actions": [{"name": "x", "bindings": ["Keyboard/ctrlz"]}]}]})",
         "maps[0].actions[0].bindings[0].path"},
        {R"({"maps": [{"name": "A", "actions": [{"name": "x", "bindings": ["Gamepad/leftStick/sideways"]}]}]})",
         "\"Gamepad/leftStick/sideways\""},
        {R"({"maps": [{"name": "A", "actions": [{"name": "x", "type": "vector2", "bindings": ["Keyboard/a"]}]}]})",
         "maps[0].actions[0].bindings[0].path"},
        {R"({"maps": [{"name": "A", "actions": [{"name": "x", "type": "vector2", "bindings": [
            {"composite": "2DVector", "up": "Keyboard/w", "down": "Keyboard/s", "left": "Keyboard/a"}]}]}]})",
         "lacks \"right\""},
        {R"({"maps": [{"name": "A", "actions": [{"name": "x", "bindings": [
            {"path": "Keyboard/a", "shares": ["Nobody"]}]}]}]})",
         "maps[0].actions[0].bindings[0].shares[0]"},
        {R"({"keyboardShares": ["L"], "maps": [{"name": "A", "actions": [{"name": "x", "bindings": [
            {"path": "Gamepad/start", "shares": ["L"]}]}]}]})",
         "maps[0].actions[0].bindings[0].shares"},
        {R"({"deadZone": 2, "maps": []})", "deadZone"},
        {R"({"deadZone": 1e400, "maps": []})",
         "deadZone: the number 1e400 is out of range (line 1, column 18)"},
        {R"({"maps": [{"name": "A", "actions": [{"name": "x"}, {"name": "x"}]}]})",
         "maps[0].actions[1].name"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.json);
        // The label is plain text for the messages. Parse gets the JSON itself, so no file of that
        // name is needed.
        auto parsed = InputActionAsset::Parse(c.json, "config/input.json");
        // ASSERT leaves the test here if parsing succeeded, so error() below is read only from a
        // failed result.
        ASSERT_FALSE(parsed);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix check.
        EXPECT_EQ(parsed.error().rfind("config/input.json: ", 0), 0u) << parsed.error();
        EXPECT_NE(parsed.error().find(c.names), std::string::npos) << parsed.error();
    }
}

TEST(InputActionAssetErrors, AMissingFileIsNamedAndTheShippedActionsLoad) {
    auto missing = InputActionAsset::Load("/nonexistent/input.json", "config/input.json");
    ASSERT_FALSE(missing);
    // The message uses the label, the second argument, and not the path that was opened.
    EXPECT_EQ(missing.error(), "config/input.json: file not found");
    auto shipped =
        InputActionAsset::Load(std::string(QUILLORY_ASSETS_DIR) + "/config/input.json", "config/input.json");
    ASSERT_TRUE(shipped) << shipped.error();
    // The maps the lobby, the match and the results screen switch to by name.
    for (const char* map :
         {"Player", "TeamSelector", "CarSelector", "PUSelector", "Blocked", "Steering", "AfterscreenFlex"}) {
        // FindMap returns null for an unknown name. EXPECT keeps the loop going, so one run lists
        // each missing map.
        EXPECT_NE(shipped.value()->FindMap(map), nullptr) << map;
    }
}

TEST(InputScriptErrors, NameTheFileAndTheEvent) {
    // A missing frame and a negative one are both reported at events[0].frame. In the case with
    // two events the first is valid, so the error must carry index 1.
    const BadCase cases[] = {
        {"nope", "malformed JSON"},
        {R"({"events": {}})", "events"},
        {R"({"events": [3]})", "events[0]"},
        {R"({"events": [{"type": "keyDown", "key": "A"}]})", "events[0].frame"},
        {R"({"events": [{"frame": -1, "type": "keyDown", "key": "A"}]})", "events[0].frame"},
        {R"({"events": [{"frame": 0, "type": "jump"}]})", "events[0].type"},
        {R"({"events": [{"frame": 0, "type": "mouseMove", "x": 1e400, "y": 0}]})",
         "events[0].x: the number 1e400 is out of range"},
        {R"({"events": [{"frame": 0, "type": "keyDown", "key": "A"}, {"frame": 1, "type": "keyUp", "key": "Hyper"}]})",
         "events[1].key"},
        {R"({"events": [{"frame": 0, "type": "touchDown", "finger": 0, "x": 1}]})", "events[0].y"},
        {R"({"events": [{"frame": 0, "type": "padButtonDown", "pad": 0, "button": "buttonZ"}]})",
         "events[0].button"},
        {R"({"events": [{"frame": 0, "type": "padAxis", "pad": 0, "axis": "leftStickX", "value": "far"}]})",
         "events[0].value"},
        {R"({"events": [{"frame": 0, "type": "mouseDown", "button": 7, "x": 0, "y": 0}]})",
         "events[0].button"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = InputScript::Parse(c.json, "run.json");
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().rfind("run.json: ", 0), 0u) << parsed.error();
        EXPECT_NE(parsed.error().find(c.names), std::string::npos) << parsed.error();
    }
}

TEST(InputScriptFile, ReadsEveryEventTypeInFrameOrder) {
    testing_support::TempDir dir;
    auto file = dir.Path() / "run.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load opens the file. The event of frame 3 is written first on purpose, to make the
    // loader sort.
    std::ofstream(file) << R"({"events": [
        {"frame": 3, "type": "padAxis", "pad": 1, "axis": "rightTrigger", "value": 0.5},
        {"frame": 0, "type": "keyDown", "key": "left"},
        {"frame": 0, "type": "touchDown", "finger": 2, "x": 10, "y": 20},
        {"frame": 1, "type": "padButtonDown", "pad": 1, "button": "start"},
        {"frame": 2, "type": "scroll", "x": 0, "y": -1}]})";
    auto script = InputScript::Load(file);
    ASSERT_TRUE(script) << script.error();
    const auto& events = script.value().Events();
    // The sorted order is key, touch, pad button, scroll, pad axis: the first event in the file
    // ends up at index 4.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].key, KeyCode::LeftArrow);
    EXPECT_EQ(events[1].type, InputScriptEvent::Type::TouchDown) << "same frame: file order";
    EXPECT_EQ(events[1].position, Vector2(10, 20));
    EXPECT_EQ(events[2].button, GamepadButton::Start);
    EXPECT_EQ(events[4].axis, GamepadAxis::RightTrigger);
    // The length is a count of frames: the last event is in frame 3, so frames 0 to 3 make 4.
    EXPECT_EQ(script.value().Length(), 4);
    // No label is passed here, so the message has to take the file's name from the path.
    auto missing = InputScript::Load(dir.Path() / "none.json");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("none.json: file not found"), std::string::npos);
}

TEST(InputScriptFile, AScriptInFallingFrameOrderLoadsInFrameOrder) {
    constexpr int count = 20000;
    std::string text = R"({"events": [)";
    for (int i = 0; i < count; ++i) {
        // Each frame gets two events, as i / 2 is the same for both. Frames fall from 19999 for i
        // = 0 and 1 to 10000 for i = 19998 and 19999. That last pair must come first after
        // loading, with keyDown still before keyUp, which a sort that reorders equal frames could
        // break.
        text += (i ? "," : "") + std::string(R"({"frame": )") + std::to_string(count - 1 - i / 2) +
                R"(, "type": ")" + (i % 2 ? "keyUp" : "keyDown") + R"(", "key": "a"})";
    }
    text += "]}";
    auto script = InputScript::Parse(text, "falling.json");
    ASSERT_TRUE(script) << script.error();
    const auto& events = script.value().Events();
    ASSERT_EQ(events.size(), static_cast<size_t>(count));
    for (size_t i = 1; i < events.size(); ++i) {
        // Equal frames are allowed because each pair shares one. ASSERT stops at the first
        // disorder, so a failure does not print thousands of lines.
        ASSERT_LE(events[i - 1].frame, events[i].frame) << i;
    }
    // Within a frame the file's order holds: down, then up.
    EXPECT_EQ(events[0].type, InputScriptEvent::Type::KeyDown);
    EXPECT_EQ(events[1].type, InputScriptEvent::Type::KeyUp);
}

} // namespace
