// The text field as a player uses it: focus by tap or pad, typing with the keyboard and the input
// method, the field's limits from scene data, the end of an edit, and the on-screen keyboard; and
// the move calls that carousels hang on their selectables.
#include "engine/ui/InputField.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/MoveEventTrigger.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchKeyboard.h"
#include "tests/engine/ui/UiFixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace ui_testing;

// Records what the scene's fields and triggers call.
class FieldProbe : public Component {
public:
    // Both lists keep every call in order, so a test can tell one call from two and not just see
    // the last value.
    std::vector<std::string> ended;
    std::vector<int> moves;
    void EndEdit(std::string text) { ended.push_back(std::move(text)); }
    void Step(int direction) { moves.push_back(direction); }
    // The scene text binds its events to these methods by name, so the strings here must match the
    // "method" entries in kScene.
    static void Describe(FieldList<FieldProbe>& f) {
        f.Method("EndEdit", &FieldProbe::EndEdit).Method("Step", &FieldProbe::Step);
    }
};
ENGINE_COMPONENT(FieldProbe);

// A name field (letters, digits and '_', at most 8 characters) above a button, and a carousel
// button whose moves step it instead of leaving it (and one whose moves are only heard).
constexpr const char* kScene = R"({"objects": [
  {"name": "Probe", "components": [{"type": "FieldProbe"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
    {"name": "Name", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 400], "sizeDelta": [300, 50]},
      {"type": "Image"},
      {"type": "InputField", "textComponent": "Canvas/Name/Text", "placeholder": "Canvas/Name/Hint",
       "text": "QY4711", "characterLimit": 8,
       "allowedCharacters": "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_\u00e9\u3042\u3093\u6f22",
       "caretBlinkRate": 0,
       "onEndEdit": [{"target": "Probe", "method": "EndEdit"}]}], "children": [
      {"name": "Text", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-10, 0]},
        {"type": "Text", "fontSize": 24, "alignment": "MiddleLeft", "horizontalOverflow": "Overflow",
         "raycastTarget": false}]},
      {"name": "Hint", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-10, 0]},
        {"type": "Text", "text": "name", "raycastTarget": false}]}]},
    {"name": "Below", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 300], "sizeDelta": [300, 50]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Carousel", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 200], "sizeDelta": [300, 50]},
      {"type": "Image"}, {"type": "Button"},
      {"type": "MoveEventTrigger", "useMove": true, "onMove": [{"target": "Probe", "method": "Step"}]}]},
    {"name": "Strip", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 100], "sizeDelta": [300, 50]},
      {"type": "Image"}, {"type": "Button"},
      {"type": "MoveEventTrigger", "onMove": [{"target": "Probe", "method": "Step"},
                                              {"target": "Probe", "method": "EndEdit"}]}]}
  ]}]})";

class InputFieldTest : public UiFixture {
protected:
    // Loads the scene afresh for each test and runs two frames before looking anything up. The
    // load is checked with EXPECT because GoogleTest's ASSERT macros cannot be used in a
    // constructor.
    InputFieldTest() {
        auto loaded = LoadSceneJson("Fields", kScene);
        EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error());
        StepFrames(2);
        field = GameObject::Find("Canvas/Name")->GetComponent<InputField>();
        label = GameObject::Find("Canvas/Name/Text")->GetComponent<Text>();
        probe = GameObject::Find("Probe")->GetComponent<FieldProbe>();
    }
    // The flag is static and would outlive the fixture. Resetting it here also covers a test that
    // returns early on a failed ASSERT after switching the keyboard on.
    ~InputFieldTest() override { TouchKeyboard::enabled = false; }

    GameObject* Selected() { return EventSystem::current()->currentSelectedGameObject(); }
    // Input is only queued by the call, so a frame has to run before the field's text can be
    // checked.
    void Type(const std::string& text) {
        Ui().Input().Text(text);
        StepFrames(1);
    }
    // Sends an editing key, which is a different route from the navigation calls Move, Submit and
    // Cancel that other tests make directly.
    void Key(KeyCode key, bool shift = false, bool control = false) {
        Ui().Input().EditKey(key, shift, control);
        StepFrames(1);
    }
    Vector2 Center(const char* path) { return WorldRectOf(GameObject::Find(path)).center(); }

    // These point at components owned by the loaded scene; the fixture never frees them.
    InputField* field = nullptr;
    Text* label = nullptr;
    FieldProbe* probe = nullptr;
};

TEST_F(InputFieldTest, TypingObeysTheSceneLimitsAndTheEditingKeys) {
    // One input of a case: text to type or a key to press. The defaults let a text step be written
    // with two values and a key step leave out its modifiers. Inside this struct, Text means the
    // enumerator and not the component class.
    struct Step {
        enum { Text, Key } kind;
        std::string text;
        KeyCode key = KeyCode::None;
        bool shift = false, control = false;
    };
    // The caret is counted in characters, not bytes: eight two-byte letters leave it at 8, not 16.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string text;
        int caret;
    };
    using S = Step;
    // Each case starts from "QY4711" with everything selected. In the backspace case "abcd" leaves
    // the caret at 4, two steps left bring it to 2, Backspace removes "b" (caret 1) and Delete
    // removes "c", leaving "ad". In the last case End must first drop the selection, or the Delete
    // after it would erase the whole name.
    const std::vector<Case> cases = {
        {"a first tap selects all, so typing replaces the old name", {{S::Text, "Ann"}}, "Ann", 3},
        {"the limit cuts what does not fit", {{S::Text, "abcdefghijk"}}, "abcdefgh", 8},
        {"the limit counts characters, not bytes",
         {{S::Text, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}},
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         8},
        {"characters the field does not take are dropped", {{S::Text, "a b-c!\u00fc_1"}}, "abc_1", 5},
        {"controls and line breaks never enter", {{S::Text, "a\tb\nc\x7f\r"}}, "abc", 3},
        {"backspace and delete at the caret",
         {{S::Text, "abcd"},
          {S::Key, "", KeyCode::LeftArrow},
          {S::Key, "", KeyCode::LeftArrow},
          {S::Key, "", KeyCode::Backspace},
          {S::Key, "", KeyCode::Delete}},
         "ad",
         1},
        {"shift extends a selection that typing replaces",
         {{S::Text, "hello"},
          {S::Key, "", KeyCode::Home},
          {S::Key, "", KeyCode::RightArrow, true},
          {S::Key, "", KeyCode::RightArrow, true},
          {S::Text, "J"}},
         "Jllo",
         1},
        {"control+A then backspace clears",
         {{S::Text, "abc"}, {S::Key, "", KeyCode::A, false, true}, {S::Key, "", KeyCode::Backspace}},
         "",
         0},
        {"keys at the ends do nothing",
         {{S::Key, "", KeyCode::End},
          {S::Key, "", KeyCode::Delete},
          {S::Key, "", KeyCode::RightArrow},
          {S::Key, "", KeyCode::Home},
          {S::Key, "", KeyCode::Backspace},
          {S::Key, "", KeyCode::LeftArrow}},
         "QY4711",
         0},
    };
    // All cases share one field, so each round sets the text before activating it and ends the
    // edit afterwards. Without that, the caret and selection of one case would leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->SetText("QY4711");
        field->ActivateInputField();
        StepFrames(1);
        // Without focus the steps would type into nothing and every later check would fail for a
        // misleading reason, so the test stops here.
        ASSERT_TRUE(field->isFocused());
        for (const Step& s : c.steps) {
            if (s.kind == S::Text) {
                Type(s.text);
            } else {
                Key(s.key, s.shift, s.control);
            }
        }
        EXPECT_EQ(field->text, c.text);
        EXPECT_EQ(field->caretPosition(), c.caret);
        EXPECT_EQ(label->text, c.text) << "the text component shows it";
        field->DeactivateInputField();
        StepFrames(1);
    }
}

TEST_F(InputFieldTest, AnEditEndsOnReturnPadSubmitOrFocusLossAndEscapeRestores) {
    // The end action runs whatever frames it needs by itself, because the checks follow it
    // immediately.
    struct Case {
        const char* what;
        std::function<void()> end;
        std::string text;
    };
    // Ways of leaving the field keep "Lee", while Escape and pad B bring back the text from before
    // the edit. The tap at (700, 50) misses every control, as they all lie between x 100 and 400.
    // Switching the object off runs no frame, so the edit has to end within SetActive itself.
    const std::vector<Case> cases = {
        {"Return", [this] { Key(KeyCode::Return); }, "Lee"},
        {"pad A",
         [this] {
             Ui().Input().Submit();
             StepFrames(1);
         },
         "Lee"},
        {"a tap elsewhere",
         [this] {
             Tap({700, 50});
         },
         "Lee"},
        {"a pad move away",
         [this] {
             Ui().Input().Move(MoveDirection::Down);
             StepFrames(1);
         },
         "Lee"},
        {"Escape", [this] { Key(KeyCode::Escape); }, "QY4711"},
        {"pad B",
         [this] {
             Ui().Input().Cancel();
             StepFrames(1);
         },
         "QY4711"},
        {"the field switched off", [this] { field->gameObject->SetActive(false); }, "Lee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switch-off case leaves the object inactive. Turning it on in every round keeps the
        // table independent of its order.
        field->gameObject->SetActive(true);
        field->SetText("QY4711");
        probe->ended.clear();
        std::vector<std::string> heard;
        // Listens in code beside the call bound in the scene, so both routes are checked. The
        // listener refers to a vector that lives for one round only, which is why it is removed at
        // the end of the round.
        const int listener = field->endEdit.Add([&](std::string t) { heard.push_back(t); });
        // The tap selects the old name, so "Lee" replaces it instead of being added after it.
        Tap(Center("Canvas/Name"));
        ASSERT_TRUE(field->isFocused());
        ASSERT_EQ(InputField::Editing(), field);
        Type("Lee");
        c.end();
        EXPECT_FALSE(field->isFocused());
        EXPECT_EQ(InputField::Editing(), nullptr);
        EXPECT_EQ(field->text, c.text);
        // Comparing the whole list proves that the event fired exactly once, even where an edit
        // could end for two reasons. A cancelled edit reports too, with the restored text.
        EXPECT_EQ(heard, std::vector<std::string>{c.text});
        EXPECT_EQ(probe->ended, std::vector<std::string>{c.text}) << "the scene's call gets the text";
        field->endEdit.Remove(listener);
        // Typing after the end reaches nothing.
        Type("zzz");
        EXPECT_EQ(field->text, c.text);
    }
}

TEST_F(InputFieldTest, PadAndKeysReachTheFieldAndTheKeyboardTypesInsteadOfNavigating) {
    GameObject* below = GameObject::Find("Canvas/Below");
    // The button lies directly below the field (y 300 against 400), so a move up from it must land
    // on the field.
    EventSystem::current()->SetSelectedGameObject(below);
    StepFrames(1);
    Ui().Input().Move(MoveDirection::Up);
    StepFrames(1);
    EXPECT_EQ(Selected(), field->gameObject) << "navigation reaches the field";
    EXPECT_FALSE(field->isFocused()) << "arriving does not start an edit";
    Ui().Input().Submit();
    StepFrames(1);
    ASSERT_TRUE(field->isFocused());
    // While editing, the arrow keys move the caret and the selection stays on the field.
    Type("ab");
    // Typing "ab" puts the caret at 2 and one step left makes it 1. Had the arrow been taken as
    // navigation, the selection could have left the field.
    Ui().Input().EditKey(KeyCode::LeftArrow);
    StepFrames(1);
    EXPECT_EQ(Selected(), field->gameObject);
    EXPECT_EQ(field->caretPosition(), 1);
}

TEST_F(InputFieldTest, TheCompositionShowsAtTheCaretUnderlinedUntilCommitted) {
    field->SetText("ab");
    field->ActivateInputField();
    StepFrames(1);
    // Activating selects the whole text. End drops that selection and puts the caret at 2, so the
    // composition is added after "ab" instead of replacing it.
    Key(KeyCode::End);
    Ui().Input().Composition("\u3042\u3093", 1);
    StepFrames(1);
    EXPECT_EQ(field->text, "ab") << "composing does not change the text";
    EXPECT_EQ(label->text, "ab\u3042\u3093");
    EXPECT_EQ(field->compositionString(), "\u3042\u3093");
    // Keys belong to the input method while it composes.
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text, "ab");
    // The caret graphic draws an underline and a caret over the text, in the caret's colour.
    auto caretQuads = [&] {
        // Caret and underline are recognised by colour alone, so the count is only right while
        // nothing else on screen uses the caret's colour.
        size_t n = 0;
        for (const auto& l : Ui().DrawLists()) {
            for (const auto& q : l.quads) {
                n += q.color == field->caretColor;
            }
        }
        return n;
    };
    EXPECT_EQ(caretQuads(), 2u);
    // A commit arrives as an emptied composition followed by the final text, both within one
    // frame. The character is in the scene's allowed list, so the field keeps it.
    Ui().Input().Composition("", 0);
    Ui().Input().Text("\u6f22");
    StepFrames(1);
    EXPECT_EQ(field->text, "ab\u6f22");
    EXPECT_EQ(label->text, "ab\u6f22");
    EXPECT_TRUE(field->compositionString().empty());
    EXPECT_EQ(caretQuads(), 1u);
    // The caret stands after the last glyph at the end, before the first at the start.
    auto caretAndGlyphs = [&](float& caretX, float& glyphsLeft, float& glyphsRight) {
        // The extremes start far outside the screen so that the first glyph replaces both. Corner
        // 0 serves as a quad's left side and corner 2 as its right. Glyphs of all lists are
        // measured, which works because the hint is hidden while the field has text.
        glyphsLeft = 1e9f;
        glyphsRight = -1e9f;
        for (const auto& l : Ui().DrawLists()) {
            for (const auto& q : l.quads) {
                if (q.color == field->caretColor) {
                    caretX = q.corners[0].x;
                } else if (q.texture.kind == UITextureRef::Kind::GlyphPage) {
                    glyphsLeft = std::min(glyphsLeft, q.corners[0].x);
                    glyphsRight = std::max(glyphsRight, q.corners[2].x);
                }
            }
        }
    };
    // The composition is over by now, so a single quad has the caret's colour and its x is
    // unambiguous.
    float caretX = 0, left = 0, right = 0;
    caretAndGlyphs(caretX, left, right);
    EXPECT_GE(caretX, right - 1.0f);
    Key(KeyCode::Home);
    caretAndGlyphs(caretX, left, right);
    EXPECT_LE(caretX, left + 1.0f);
    EXPECT_GE(caretX, WorldRectOf(label->gameObject).xMin() - 1.0f);
    field->DeactivateInputField();
    StepFrames(1);
    EXPECT_EQ(caretQuads(), 0u) << "no caret outside an edit";
}

TEST_F(InputFieldTest, TypedTagsShowAsTheyStandAndCodeObeysTheLimits) {
    // An empty list accepts every character and a limit of 0 means no limit. With the scene's own
    // settings the brackets would be dropped and the 20 characters cut to 8.
    field->allowedCharacters.clear();
    field->characterLimit = 0;
    field->SetText("<color=red>x</color>");
    StepFrames(1);
    EXPECT_EQ(label->text, "<color=red>x</color>");
    EXPECT_FALSE(label->richText);
    // The laid-out text would lack the tags if they were read as markup, so this checks more than
    // the stored string.
    EXPECT_EQ(label->LaidOutText(), "<color=red>x</color>");
    field->characterLimit = 4;
    field->allowedCharacters = "ab";
    // Characters are filtered before they are counted: dropping "c" and the line break leaves
    // "abab", which just fits the limit of 4. Cutting first would keep "abca" and end as "aba".
    field->SetText("abcabc\n");
    EXPECT_EQ(field->text, "abab");
    // Writing the member skips SetText, so the rules are applied only when the field next updates;
    // hence the frame before the check.
    field->text = "bbbbbb";
    StepFrames(1);
    EXPECT_EQ(field->text, "bbbb") << "a straight write is taken in with the same rules";
    EXPECT_EQ(label->text, "bbbb");
    field->SetText("");
    StepFrames(1);
    EXPECT_TRUE(GameObject::Find("Canvas/Name/Hint")->GetComponent<Text>()->enabled)
        << "empty shows the hint";
    // No frame runs here: SetText has to hide the hint by itself.
    field->SetText("a");
    EXPECT_FALSE(GameObject::Find("Canvas/Name/Hint")->GetComponent<Text>()->enabled);
}

TEST_F(InputFieldTest, TheOnScreenKeyboardTypesWithoutTakingTheSelection) {
    // This must be set before the tap, because the keyboard appears when an edit starts.
    TouchKeyboard::enabled = true;
    Tap(Center("Canvas/Name"));
    ASSERT_TRUE(field->isFocused());
    TouchKeyboard* keyboard = TouchKeyboard::Current();
    ASSERT_NE(keyboard, nullptr);
    StepFrames(1);
    // Keys are tapped through the same pointer route as the field, so a key that took the
    // selection would end the edit. A failed ASSERT leaves only this lambda, not the test.
    auto tapKey = [&](const std::string& key) {
        GameObject* k = keyboard->KeyObject(key);
        ASSERT_NE(k, nullptr) << key;
        Tap(WorldRectOf(k).center());
    };
    // The first "a" replaces the old name. Shift and "n" give "N", the next "n" is small again,
    // "7" is typed and erased, the space is refused, and "x" completes "aNnx".
    for (const char* key : {"a", TouchKeyboard::kShift, "n", "n", "7", TouchKeyboard::kBackspace, " ", "x"}) {
        tapKey(key);
        EXPECT_EQ(Selected(), field->gameObject) << key;
    }
    EXPECT_EQ(field->text, "aNnx") << "shift makes one capital; the field takes no space";
    tapKey(TouchKeyboard::kDone);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(probe->ended, std::vector<std::string>{"aNnx"});
    // The keyboard is removed by the next frame, not necessarily at the moment the edit ends.
    StepFrames(1);
    EXPECT_EQ(TouchKeyboard::Current(), nullptr);
    EXPECT_EQ(GameObject::Find("TouchKeyboard"), nullptr);
    // Off (the desktop profiles), an edit shows none.
    TouchKeyboard::enabled = false;
    Tap(Center("Canvas/Name"));
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(TouchKeyboard::Current(), nullptr);
}

TEST_F(InputFieldTest, MoveCallsGetTheDirectionAndUseMoveKeepsTheSelection) {
    GameObject* carousel = GameObject::Find("Canvas/Carousel");
    GameObject* strip = GameObject::Find("Canvas/Strip");
    // The expected calls hold the direction as a number: 0 left, 1 up, 2 right, 3 down. An empty
    // list means that no trigger was called.
    struct Case {
        GameObject* from;
        MoveDirection dir;
        std::vector<int> calls;
        GameObject* selectedAfter;
    };
    GameObject* below = GameObject::Find("Canvas/Below");
    // The carousel sets useMove, so its moves are reported and the selection stays. The strip does
    // not, so a move up is reported and still goes to the carousel above it; below it there is
    // nothing to select. The plain button has no trigger and simply navigates down to the
    // carousel.
    const Case cases[] = {
        {carousel, MoveDirection::Left, {0}, carousel}, {carousel, MoveDirection::Right, {2}, carousel},
        {carousel, MoveDirection::Up, {1}, carousel},   {strip, MoveDirection::Up, {1}, carousel},
        {strip, MoveDirection::Down, {3}, strip},       {below, MoveDirection::Down, {}, carousel},
    };
    // Capturing has to begin before the moves, as the messages counted at the end are logged
    // during the loop. Only the strip binds EndEdit, which takes a string, and it is moved twice,
    // hence two messages.
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->name + " " + std::to_string(static_cast<int>(c.dir)));
        EventSystem::current()->SetSelectedGameObject(c.from);
        probe->moves.clear();
        Ui().Input().Move(c.dir);
        StepFrames(1);
        EXPECT_EQ(probe->moves, c.calls);
        EXPECT_EQ(Selected(), c.selectedAfter);
    }
    // A method that takes no direction is named in the log, once per move.
    EXPECT_EQ(log.Count("FieldProbe.EndEdit on \"Probe\": argument is int"), 2u);
}

TEST_F(InputFieldTest, AScriptTypesIntoTheFieldThroughTheDevices) {
    // The devices as a player's: a tap, typing, an arrow key that must not navigate, Return.
    InputSystemOptions options;
    // The script touches the field and types on keys, so this test covers the path from the
    // devices to the interface that the others skip by calling Ui().Input() directly.
    options.simulateMouseAsTouch = true;
    InputSystem devices(Engine(), options);
    const Vector2 at = Center("Canvas/Name");
    InputScript script;
    // The first number of each entry is its time in frames. Gaps between entries let the interface
    // hear one before the next arrives. "Lee" puts the caret at 3, the left arrow moves it to 2,
    // and the underscore goes in there, giving "Le_e".
    script.TouchDown(1, 0, at)
        .TouchUp(2, 0, at)
        .Text(4, "Lee")
        .KeyDown(6, KeyCode::DownArrow)
        .KeyUp(7, KeyCode::DownArrow)
        .KeyDown(8, KeyCode::LeftArrow)
        .KeyUp(9, KeyCode::LeftArrow)
        .Text(10, "_")
        .KeyDown(12, KeyCode::Return)
        .KeyUp(13, KeyCode::Return);
    devices.Play(script);
    // The interface hears a frame's devices by the next frame at the latest.
    StepFrames(12);
    // The Return at 12 has not taken effect yet, so the edit is still open and the text can be
    // checked before it ends.
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(Selected(), field->gameObject) << "the arrow keys did not navigate away";
    EXPECT_EQ(field->text, "Le_e");
    // Four more frames play the Return and give the interface time to hear it.
    StepFrames(4);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(probe->ended, std::vector<std::string>{"Le_e"});
    EXPECT_EQ(Selected(), field->gameObject) << "Return ends the edit, the field keeps the selection";
    devices.Shutdown();
}

} // namespace
