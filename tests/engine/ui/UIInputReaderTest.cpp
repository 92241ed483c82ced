// What the interface hears from the devices: held directions step at once, then after the repeat
// delay and at the repeat rate; fingers and the mouse become pointers; submit and cancel come from
// their keys and pad buttons once a press.
#include "engine/ui/UIInputReader.h"

#include "engine/input/Gamepad.h"
#include "engine/input/InputState.h"
#include "engine/input/KeyCode.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using engine::InputState;
using engine::KeyCode;
using engine::Vector2;
using namespace engine::ui;

// Feeds a simulated InputState frame by frame to the reader and checks the events that come out.
// Frame begins the frame, applies one change and reads, and returns that frame's events alone;
// Moves and Count tally them. The state and the reader live on between calls, so held keys, repeat
// timing and pointers carry over, and a press lasts until a later frame releases it. The clock is
// the frame counter divided by 60, so delays can be checked as exact frame counts.
class UIInputReaderTest : public ::testing::Test {
protected:
    // One frame at 60 a second: begins the frame, applies the change, reads.
    std::vector<UIInputEvent> Frame(const std::function<void(InputState&)>& change = {}) {
        // The frame begins before the change, so that a press belongs to the frame that is about
        // to be read. Frame numbers start at 1.
        state.BeginFrame(++frame);
        if (change) {
            change(state);
        }
        // A new UIInput each time keeps events of earlier frames out of the result.
        UIInput out;
        reader.Read(state, static_cast<float>(frame) / 60.0f, out);
        return out.Take();
    }
    static int Moves(const std::vector<UIInputEvent>& events, MoveDirection d) {
        int n = 0;
        for (const auto& e : events) {
            n += e.type == UIInputEvent::Type::Move && e.direction == d;
        }
        return n;
    }
    static int Count(const std::vector<UIInputEvent>& events, UIInputEvent::Type type) {
        int n = 0;
        for (const auto& e : events) {
            n += e.type == type;
        }
        return n;
    }

    InputState state;
    UIInputReader reader;
    // Serves as both the frame number and the clock: frame 30 reads as half a second.
    int frame = 0;
};

TEST_F(UIInputReaderTest, AHeldDirectionStepsAtOnceThenAfterTheDelayThenAtTheRate) {
    // An idle frame first, so the press below is a change from a state the reader has already
    // seen.
    Frame();
    std::vector<int> stepFrames;
    for (int i = 0; i < 60; ++i) {
        // The key goes down at i = 0 and nothing touches it again, so it stays held. The nullptr
        // makes an empty function, which Frame skips.
        auto events = Frame(
            i == 0 ? std::function<void(InputState&)>([](InputState& s) { s.Key(KeyCode::RightArrow, true); })
                   : nullptr);
        if (Moves(events, MoveDirection::Right)) {
            stepFrames.push_back(i);
        }
    }
    // At once, after half a second (30 frames), then every tenth of a second (6 frames).
    EXPECT_EQ(stepFrames, (std::vector<int>{0, 30, 36, 42, 48, 54}));
    // Released and pressed again: a step at once.
    Frame([](InputState& s) { s.Key(KeyCode::RightArrow, false); });
    // The release ends the repeat, so the new press neither waits for the delay nor keeps to the
    // old rhythm.
    EXPECT_EQ(Moves(Frame([](InputState& s) { s.Key(KeyCode::RightArrow, true); }), MoveDirection::Right), 1);
}

TEST_F(UIInputReaderTest, PadsNavigateSubmitAndCancelWithTheirDpadsSticksAndFaceButtons) {
    // The pad is connected in a frame of its own, and later calls name it by the same id, 7.
    Frame([](InputState& s) { s.PadConnected(7, "Pad"); });
    EXPECT_EQ(Moves(Frame([](InputState& s) { s.PadButton(7, engine::GamepadButton::DpadUp, true); }),
                    MoveDirection::Up),
              1);
    // The d-pad is let go before the stick is tried, so a held Up cannot mix with the stick's
    // direction.
    Frame([](InputState& s) { s.PadButton(7, engine::GamepadButton::DpadUp, false); });
    // A stick leaning mostly down navigates down; one barely off centre does nothing.
    EXPECT_EQ(Moves(Frame([](InputState& s) {
                        // The axis with the larger lean decides: 0.9 against 0.3 picks the
                        // vertical one, and a negative value there means down.
                        s.PadAxis(7, engine::GamepadAxis::LeftStickX, 0.3f);
                        s.PadAxis(7, engine::GamepadAxis::LeftStickY, -0.9f);
                    }),
                    MoveDirection::Down),
              1);
    Frame([](InputState& s) {
        s.PadAxis(7, engine::GamepadAxis::LeftStickX, 0.2f);
        s.PadAxis(7, engine::GamepadAxis::LeftStickY, 0.2f);
    });
    // No events of any kind, so the stick at 0.2 on both axes has also stopped the earlier step
    // down from repeating.
    EXPECT_EQ(Frame().size(), 0u);
    // The pad and the keyboard act in the same frame, and each event must come through once.
    auto pressed = Frame([](InputState& s) {
        s.PadButton(7, engine::GamepadButton::South, true);
        s.Key(KeyCode::Escape, true);
    });
    EXPECT_EQ(Count(pressed, UIInputEvent::Type::Submit), 1);
    EXPECT_EQ(Count(pressed, UIInputEvent::Type::Cancel), 1);
    // Held, they do not repeat.
    auto held = Frame();
    EXPECT_EQ(Count(held, UIInputEvent::Type::Submit) + Count(held, UIInputEvent::Type::Cancel), 0);
}

TEST_F(UIInputReaderTest, FingersAndTheMouseBecomePointers) {
    Frame();
    // The finger keeps the id 3 from down to up, which ties the three events to one touch.
    auto down = Frame([](InputState& s) { s.Finger(3, InputState::FingerAction::Down, {100, 50}); });
    ASSERT_EQ(Count(down, UIInputEvent::Type::PointerDown), 1);
    EXPECT_EQ(down[0].kind, PointerKind::Touch);
    EXPECT_EQ(down[0].position, Vector2(100, 50));
    auto moved = Frame([](InputState& s) { s.Finger(3, InputState::FingerAction::Move, {120, 50}); });
    EXPECT_EQ(Count(moved, UIInputEvent::Type::PointerMove), 1);
    auto up = Frame([](InputState& s) { s.Finger(3, InputState::FingerAction::Up, {120, 50}); });
    EXPECT_EQ(Count(up, UIInputEvent::Type::PointerUp), 1);
    Frame();

    // The mouse hovers as its own pointer, and presses as one where it is no finger.
    state.simulateMouseAsTouch = false;
    // No button is held: moving the mouse is enough for a move event, while the finger above had
    // to be down first.
    auto hover = Frame([](InputState& s) { s.MouseMove({300, 200}); });
    ASSERT_EQ(Count(hover, UIInputEvent::Type::PointerMove), 1);
    EXPECT_EQ(hover[0].kind, PointerKind::Mouse);
    auto click = Frame([](InputState& s) { s.MouseButton(0, true, {300, 200}); });
    EXPECT_EQ(Count(click, UIInputEvent::Type::PointerDown), 1);
    // Released where it was pressed, so the idle frame after it has neither a movement nor a
    // button to report.
    auto release = Frame([](InputState& s) { s.MouseButton(0, false, {300, 200}); });
    EXPECT_EQ(Count(release, UIInputEvent::Type::PointerUp), 1);
    EXPECT_EQ(Frame().size(), 0u) << "a still mouse sends nothing";
}

TEST_F(UIInputReaderTest, WhileAFieldEditsTheKeyboardTypesAndPadsStillNavigate) {
    using Type = UIInputEvent::Type;
    // Most keys appear twice, captured and not, to show that the same press changes its meaning
    // with the capture alone. The pad's buttons are tried while captured, where they must keep
    // working.
    struct Case {
        const char* what;
        std::function<void(InputState&)> act;
        bool captured;
        Type expected; // the one event it gives
        // Stays None for events that carry no key, and the loop checks that as well.
        KeyCode key = KeyCode::None;
    };
    // Reports the key both as held and as typed, so the reader has both signals and must act on
    // one. An arrow that moved the caret and also navigated would give two events.
    auto key = [](KeyCode k) {
        return [k](InputState& s) {
            s.Key(k, true);
            s.KeyTyped(k);
        };
    };
    auto pad = [](engine::GamepadButton b) { return [b](InputState& s) { s.PadButton(7, b, true); }; };
    const Case cases[] = {
        {"an arrow moves the caret", key(KeyCode::LeftArrow), true, Type::EditKey, KeyCode::LeftArrow},
        {"an arrow navigates", key(KeyCode::LeftArrow), false, Type::Move},
        {"Return ends the edit", key(KeyCode::Return), true, Type::EditKey, KeyCode::Return},
        {"Return submits", key(KeyCode::Return), false, Type::Submit},
        {"Escape restores", key(KeyCode::Escape), true, Type::EditKey, KeyCode::Escape},
        {"Escape cancels", key(KeyCode::Escape), false, Type::Cancel},
        {"Backspace edits", key(KeyCode::Backspace), true, Type::EditKey, KeyCode::Backspace},
        {"the d-pad navigates", pad(engine::GamepadButton::DpadLeft), true, Type::Move},
        {"pad A submits", pad(engine::GamepadButton::South), true, Type::Submit},
        {"pad B cancels", pad(engine::GamepadButton::East), true, Type::Cancel},
        {"typed text arrives", [](InputState& s) { s.TextInput("Ann"); }, true, Type::Text},
        {"a composition arrives", [](InputState& s) { s.TextComposition("\u304b", 1); }, true,
         Type::Composition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh state, reader and frame count, so a key held in the case
        // before cannot repeat into this one.
        state = InputState();
        reader = UIInputReader();
        frame = 0;
        Frame([](InputState& s) { s.PadConnected(7, "Pad"); });
        Frame();
        // Set after the reader is replaced, since the replacement would discard it, and before the
        // frame that acts.
        reader.keyboardCaptured = c.captured;
        const auto events = Frame(c.act);
        // Stops here on any other count, as the lines below read the first event.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, c.expected);
        EXPECT_EQ(events[0].key, c.key);
    }
    // Uncaptured, typing goes nowhere: nothing is editing.
    state = InputState();
    // The new reader is left uncaptured, so neither the text nor the typed key may give an event.
    reader = UIInputReader();
    Frame();
    EXPECT_TRUE(Frame([](InputState& s) {
                    s.TextInput("x");
                    s.KeyTyped(KeyCode::X);
                }).empty());
}

} // namespace
