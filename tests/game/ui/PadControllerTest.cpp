// The gamepad state as the player drives it: pads plugged in and out, buttons, sticks and triggers
// through the single player's actions, what every reader sees during a frame, and menu steps.
#include "game/ui/PadController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerInput.h"
#include "game/settings/BuildPreferences.h"
#include "game/utility/RealTime.h"
#include "tests/game/GameFixture.h"

#include <array>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::InputScript;
using engine::KeyCode;
using B = ControllerButtons;
using A = ControllerAnalogs;

// Button values run from 0 to 14, so loops cast each index straight to ControllerButtons. The
// range test at the end of the file uses 15 as the first value past them, so a new button needs
// both places changed.
constexpr int kButtons = 15;

// Calls the test's readers in every frame's Update and LateUpdate, as the screens reading the pad do.
class PadReader : public engine::Component {
public:
    // An empty function is skipped. The tests put lambdas here that capture their locals by
    // reference, so each slot has to be cleared before those locals go out of scope.
    std::function<void()> each;
    std::function<void()> late;
    void Update() override {
        if (each) {
            each();
        }
    }
    void LateUpdate() override {
        if (late) {
            late();
        }
    }
};

// The managers' object as the game builds it: the single player's input (every device, the
// "Player" map of the game's actions) feeding the pad state beside it, and a build profile.
constexpr const char* kScene = R"({"objects": [
  {"name": "BuildPreferences", "components": [
    {"type": "BuildPreferences", "gamePad": true, "autoswitchGamePad": false, "overScan": false,
     "googleTV": false}]},
  {"name": "Controller", "components": [
    {"type": "PlayerInput", "defaultActionMap": "Player", "device": "All"},
    {"type": "PadController"}]}
]})";

// Each test calls Load first, which fills the pointers below, and then drives frames with Record
// or Play. Scripts number their frames from 0 at the moment they are played, so devices and held
// buttons carry over from one script to the next within a test.
class PadControllerTest : public testing_support::GameFixture {
protected:
    // The input system takes the engine, which the base fixture has ready by the time this body
    // runs. Holding it in an optional lets the destructor end it early, before the base class is
    // torn down.
    PadControllerTest() { input.emplace(Engine(), ShippedInputOptions()); }
    // The input system goes before the engine and its objects, as it does when the game ends.
    ~PadControllerTest() override {
        // The time scale is static and would outlive this fixture. The menu repeat test sets it to
        // 0, and without this line a later test in the same process would start with time stopped.
        engine::Time::timeScale = 1.0f;
        input.reset();
    }

    // Returns void because the ASSERT macros leave a function with a plain return. A test can pass
    // its own scene, as the component order test does, but it must contain both a PadController
    // and a BuildPreferences.
    void Load(const char* scene = kScene) {
        auto loaded = LoadSceneJson("Pads", scene);
        ASSERT_TRUE(loaded) << loaded.error();
        pad = engine::Object::FindObjectOfType<PadController>();
        profile = BuildPreferences::Instance();
        ASSERT_NE(pad, nullptr);
        ASSERT_NE(profile, nullptr);
        // The reader sits on an object of its own, so it keeps running when a test destroys the
        // pad state's object.
        reader = engine::GameObject::Create("Reader")->AddComponent<PadReader>();
    }

    // Plays the script from the next frame on and steps `frames` frames; entry i is what the reader
    // saw in the frame of the script's frame i.
    template <typename T>
    std::vector<T> Record(const InputScript& script, int frames, std::function<T()> read) {
        // The lambda below writes into this local by reference, which is why the slot is emptied
        // before returning. One Update per stepped frame gives one entry, and callers assert the
        // size before they index by frame number.
        std::vector<T> seen;
        reader->each = [&] { seen.push_back(read()); };
        input->Play(script);
        StepFrames(frames);
        reader->each = nullptr;
        return seen;
    }

    // Unlike Record, this leaves the reader's slots alone, so a test can install its own reader
    // and run several scripts under it.
    void Play(const InputScript& script, int frames) {
        input->Play(script);
        StepFrames(frames);
    }

    // Engaged for the whole life of a test. The three pointers after it are not owned here: the
    // scene's objects hold what they point to, and they stay null until Load has run.
    std::optional<engine::InputSystem> input;
    PadController* pad = nullptr;
    BuildPreferences* profile = nullptr;
    PadReader* reader = nullptr;
};

// The plain arrays hold the answers of the forms without an index, which combine the listed pads.
// Those ending in 0 hold what pad 0 alone answers. With one pad plugged in, the two sets must
// agree.
struct Buttons {
    std::array<bool, kButtons> down{}, pressed{}, up{};
    std::array<bool, kButtons> down0{}, pressed0{}, up0{};
    bool anyButton = false;
};

// Takes every answer within one call, so that all of them describe the same moment of the frame.
Buttons ReadButtons(const PadController& pad) {
    Buttons b;
    for (int i = 0; i < kButtons; ++i) {
        auto button = static_cast<B>(i);
        b.down[i] = pad.isDown(button);
        b.pressed[i] = pad.isPressed(button);
        b.up[i] = pad.isUp(button);
        b.down0[i] = pad.isDown(0, button);
        b.pressed0[i] = pad.isPressed(0, button);
        b.up0[i] = pad.isUp(0, button);
    }
    b.anyButton = pad.isPressedAnyButton();
    return b;
}

// Each row plugs in a pad, works one control and pulls the pad out again. All 15 buttons are
// compared in every checked frame, so a control that also sets a wrong button fails just as one
// that sets none does.
TEST_F(PadControllerTest, EachPadControlReadsAsItsButtonDownPressedOnceAndUpAfterRelease) {
    Load();
    struct Row {
        const char* what;
        std::optional<GamepadButton> button; // else the trigger below
        GamepadAxis trigger;
        // Empty means that the control must leave every button untouched.
        std::optional<B> reads;
    };
    const Row rows[] = {
        {"the lower face button is A", GamepadButton::South, {}, B::BUTA},
        {"the right face button is B", GamepadButton::East, {}, B::BUTB},
        {"the upper face button is Y", GamepadButton::North, {}, B::BUTY},
        {"the left face button is X", GamepadButton::West, {}, B::BUTX},
        {"d-pad up", GamepadButton::DpadUp, {}, B::DPAD_UP},
        {"d-pad down", GamepadButton::DpadDown, {}, B::DPAD_DOWN},
        {"d-pad left", GamepadButton::DpadLeft, {}, B::DPAD_LEFT},
        {"d-pad right", GamepadButton::DpadRight, {}, B::DPAD_RIGHT},
        {"the left trigger is the left bumper", std::nullopt, GamepadAxis::LeftTrigger, B::LB},
        {"the right trigger is the right bumper", std::nullopt, GamepadAxis::RightTrigger, B::RB},
        {"start is the pause button", GamepadButton::Start, {}, B::PAUSE},
        {"stick buttons are not read", GamepadButton::LeftStick, {}, std::nullopt},
        {"nor the right stick's", GamepadButton::RightStick, {}, std::nullopt},
        {"the shoulder buttons are not the bumpers", GamepadButton::LeftShoulder, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Pressed in frame 1, held through frame 3, let go in frame 4.
        InputScript script;
        script.PadConnect(0, 0);
        if (row.button) {
            script.PadButtonDown(1, 0, *row.button).PadButtonUp(4, 0, *row.button);
        } else {
            script.PadAxis(1, 0, row.trigger, 1.0f).PadAxis(4, 0, row.trigger, 0.0f);
        }
        // Frame 6 only clears up, so that the next row's connect in frame 0 meets an empty list
        // again. It is stepped and recorded, but the checks below stop at frame 5.
        script.PadRemove(6, 0);
        // A reader late in the frame sees what the early ones saw.
        std::vector<bool> late;
        reader->late = [&] { late.push_back(pad->isPressedAnyButton()); };
        auto seen = Record<Buttons>(script, 7, [&] { return ReadButtons(*pad); });
        // The vector the lambda writes to ends with this pass of the loop.
        reader->late = nullptr;
        ASSERT_EQ(seen.size(), 7u);
        ASSERT_EQ(late.size(), 7u);
        for (int frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const Buttons& b = seen[frame];
            for (int i = 0; i < kButtons; ++i) {
                SCOPED_TRACE("button " + std::to_string(i));
                // False for every index when the row expects no button, which turns all the checks
                // below into checks for false.
                const bool mine = row.reads && static_cast<int>(*row.reads) == i;
                // For a press in frame 1 and a release in frame 4, down is true in frames 1, 2 and
                // 3, pressed only in 1 and up only in 4. The release frame itself no longer counts
                // as down.
                const bool held = mine && frame >= 1 && frame <= 3;
                EXPECT_EQ(b.down[i], held);
                EXPECT_EQ(b.pressed[i], mine && frame == 1);
                EXPECT_EQ(b.up[i], mine && frame == 4);
                EXPECT_EQ(b.down0[i], held);
                EXPECT_EQ(b.pressed0[i], mine && frame == 1);
                EXPECT_EQ(b.up0[i], mine && frame == 4);
            }
            // Triggers, d-pad and pause count as any button too, but only in the frame of the
            // press. Holding in frames 2 and 3 does not.
            EXPECT_EQ(b.anyButton, row.reads && frame == 1);
            EXPECT_EQ(late[frame], b.anyButton);
        }
    }
}

// The dead zone is 0.1 normally and 0.2 with overScan set, and a value exactly on the limit gets
// through. Past the limit the value is passed on unscaled: 0.1 reads 0.1 on a phone and 0.0 on a
// television.
TEST_F(PadControllerTest, DeadZoneFollowsTheBuildAndTheBumpersFollowTheRawTrigger) {
    Load();
    // Through the callbacks the actions call, so the thresholds are met exactly.
    struct Exact {
        bool television;
        float value;
        float reads;
    };
    const Exact exact[] = {
        {false, 0.09f, 0.0f},  {false, 0.1f, 0.1f}, {false, -0.1f, -0.1f}, {false, 0.0999f, 0.0f},
        {false, -0.09f, 0.0f}, {true, 0.15f, 0.0f}, {true, 0.2f, 0.2f},    {true, -0.19f, 0.0f},
        {true, -0.2f, -0.2f},  {true, 0.1f, 0.0f},
    };
    engine::InputScript connect;
    connect.PadConnect(0, 0);
    // A pad has to be listed before the forms without an index answer anything but zero, and the
    // checks below use them.
    Play(connect, 1);
    for (const Exact& row : exact) {
        SCOPED_TRACE(std::string(row.television ? "television " : "phone ") + std::to_string(row.value));
        // The profile is changed between calls without reloading the scene, so the dead zone has
        // to follow its current value rather than one taken at start.
        profile->overScan = row.television;
        // One move vector feeds both sticks, so the four stick analogs must all read the same
        // number.
        pad->OnPlayerInputMove({row.value, row.value});
        EXPECT_EQ(pad->getAnalog(0, A::LSX), row.reads);
        EXPECT_EQ(pad->getAnalog(0, A::LSY), row.reads);
        EXPECT_EQ(pad->getAnalog(A::RSX), row.reads);
        EXPECT_EQ(pad->getAnalog(A::RSY), row.reads);
        // Triggers have no negative side, so those rows test the sticks only. For the phone row at
        // 0.09 the trigger analog reads 0 while its bumper is down, since the bumper ignores the
        // dead zone.
        if (row.value > 0.0f) {
            pad->OnPlayerInputMoveTriggerLeft(row.value);
            pad->OnPlayerInputMoveTriggerRight(row.value);
            EXPECT_EQ(pad->getAnalog(A::LT), row.reads);
            EXPECT_EQ(pad->getAnalog(A::RT), row.reads);
            EXPECT_TRUE(pad->isDown(B::LB)) << "a trigger touched at all is a bumper";
            EXPECT_TRUE(pad->isDown(B::RB));
        }
    }
    // The direct calls leave their last values in the packet. The rows below expect a bumper to be
    // down only where they name it, so both triggers must be back at zero first.
    pad->OnPlayerInputMove({});
    pad->OnPlayerInputMoveTriggerLeft(0.0f);
    pad->OnPlayerInputMoveTriggerRight(0.0f);

    // The same from the pad itself, which reports steps of 1/32767.
    struct FromPad {
        const char* what;
        bool television;
        GamepadAxis axis;
        float value;
        A analog;
        float reads;
        // The bumper expected to be down, or empty when both must stay up.
        std::optional<B> bumper;
    };
    const FromPad fromPad[] = {
        {"a stick barely off centre", false, GamepadAxis::LeftStickX, 0.09f, A::LSX, 0.0f, {}},
        {"a stick pushed right", false, GamepadAxis::LeftStickX, 0.5f, A::LSX, 0.5f, {}},
        {"the move also drives the right stick", false, GamepadAxis::LeftStickX, -0.5f, A::RSX, -0.5f, {}},
        {"a stick pushed up reads up", false, GamepadAxis::LeftStickY, 0.5f, A::LSY, 0.5f, {}},
        {"a stick pulled down reads down", false, GamepadAxis::LeftStickY, -0.5f, A::RSY, -0.5f, {}},
        {"the right stick moves nothing", false, GamepadAxis::RightStickX, 0.9f, A::RSX, 0.0f, {}},
        {"television: a stick inside its wider dead zone",
         true,
         GamepadAxis::LeftStickX,
         0.15f,
         A::LSX,
         0.0f,
         {}},
        {"television: a stick past it", true, GamepadAxis::LeftStickX, 0.3f, A::LSX, 0.3f, {}},
        {"a trigger touched: bumper down, analog 0", false, GamepadAxis::LeftTrigger, 0.07f, A::LT, 0.0f,
         B::LB},
        {"television: the same wider", true, GamepadAxis::RightTrigger, 0.15f, A::RT, 0.0f, B::RB},
        {"a trigger half pulled", false, GamepadAxis::RightTrigger, 0.5f, A::RT, 0.5f, B::RB},
    };
    for (const FromPad& row : fromPad) {
        SCOPED_TRACE(row.what);
        profile->overScan = row.television;
        InputScript script;
        // The pad plugged in above is still connected, so each script only moves one axis in frame
        // 0 and centres it in frame 1.
        script.PadAxis(0, 0, row.axis, row.value).PadAxis(1, 0, row.axis, 0.0f);
        struct Seen {
            float analog;
            bool lb, rb;
        };
        auto seen = Record<Seen>(script, 2, [&] {
            return Seen{pad->getAnalog(row.analog), pad->isDown(B::LB), pad->isDown(B::RB)};
        });
        ASSERT_EQ(seen.size(), 2u);
        // The tolerance covers the pad's rounding: one step of 1/32767 is about 0.00003, well
        // under 0.0001.
        EXPECT_NEAR(seen[0].analog, row.reads, 1e-4f);
        // An empty optional compares unequal to every button, so rows without a bumper expect
        // false on both of these lines.
        EXPECT_EQ(seen[0].lb, row.bumper == B::LB);
        EXPECT_EQ(seen[0].rb, row.bumper == B::RB);
        EXPECT_EQ(seen[1].analog, 0.0f) << "let go";
        EXPECT_FALSE(seen[1].lb || seen[1].rb);
    }
}

// Separates the two kinds of reader. Asking for pad 0 by index returns whatever its packet holds,
// while the forms without an index go by the number of listed pads, which is zero until frame 2.
TEST_F(PadControllerTest, WithoutAListedPadNothingReadsAsAnyPadInput) {
    Load();
    // The keyboard reaches pad 0 through the single player's actions; no pad is plugged in yet.
    struct Seen {
        int pads;
        bool submitOnPad0, anyDown, anyPressed, anything, anyButton, enabled;
        float moveOnPad0, anyMove;
        int direction;
    };
    InputScript script;
    // Return arrives as the A button and D as a full move to the right, both held from frame 0 on
    // because no key is let go.
    script.KeyDown(0, KeyCode::Return).KeyDown(0, KeyCode::D).PadConnect(2, 0);
    auto seen = Record<Seen>(script, 3, [&] {
        return Seen{pad->PadCount(),
                    pad->isDown(0, B::BUTA),
                    pad->isDown(B::BUTA),
                    pad->isPressed(B::BUTA),
                    pad->isPressedAnything(),
                    pad->isPressedAnyButton(true),
                    PadController::IsPadEnabled(),
                    pad->getAnalog(0, A::LSX),
                    pad->getAnalog(A::LSX),
                    pad->GetDirection(A::LSX)};
    });
    ASSERT_EQ(seen.size(), 3u);
    // Frame 0 holds the fresh press and frame 1 the held key. Neither may leak through, even in
    // the form of isPressedAnyButton that ignores the block.
    for (int frame : {0, 1}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(seen[frame].pads, 0);
        EXPECT_TRUE(seen[frame].submitOnPad0);
        EXPECT_EQ(seen[frame].moveOnPad0, 1.0f);
        EXPECT_FALSE(seen[frame].anyDown);
        EXPECT_FALSE(seen[frame].anyPressed);
        EXPECT_FALSE(seen[frame].anything);
        EXPECT_FALSE(seen[frame].anyButton);
        EXPECT_FALSE(seen[frame].enabled);
        EXPECT_EQ(seen[frame].anyMove, 0.0f);
        EXPECT_EQ(seen[frame].direction, 0);
    }
    // Once a pad is listed, pad 0's packet counts, keyboard and all; a key held since before is no
    // new press.
    EXPECT_EQ(seen[2].pads, 1);
    EXPECT_TRUE(seen[2].enabled);
    EXPECT_TRUE(seen[2].anyDown);
    EXPECT_FALSE(seen[2].anyPressed);
    EXPECT_EQ(seen[2].anyMove, 1.0f);
    // This reader is wider than a fresh press: it answers true here although nothing was newly
    // pressed in this frame.
    EXPECT_TRUE(seen[2].anything);
}

// The rows follow one rule: enabled is googleTV, or gamePad together with a plugged pad. So a
// television needs no pad, and a plugged pad is not enough while gamePad is off.
TEST_F(PadControllerTest, GamepadModeFollowsTheProfileAndTheListedPads) {
    Load();
    struct Row {
        bool gamePad, googleTV, padPlugged, enabled;
    };
    const Row rows[] = {
        {true, false, false, false}, {true, false, true, true}, {false, false, true, false},
        {false, true, false, true},  {true, true, false, true}, {false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "gamePad " << row.gamePad << " googleTV " << row.googleTV
                                        << " pad " << row.padPlugged);
        profile->gamePad = row.gamePad;
        profile->googleTV = row.googleTV;
        InputScript script;
        if (row.padPlugged) {
            script.PadConnect(0, 0);
        }
        Play(script, 1);
        EXPECT_EQ(PadController::IsPadEnabled(), row.enabled);
        // Depends on the listed pads alone, whatever the two profile flags say.
        EXPECT_EQ(pad->IsAnyPadActive(), row.padPlugged);
        if (row.padPlugged) {
            // Unplugs again, or the next row would start with this row's pad still listed.
            Play(InputScript().PadRemove(0, 0), 1);
        }
    }
    // IsPadEnabled is static and can be asked when no profile exists, in which case it has to
    // answer false.
    engine::Object::DestroyImmediate(profile->gameObject);
    EXPECT_FALSE(PadController::IsPadEnabled()) << "no profile, no pads";
}

// With isInputAllowed off, the ordinary readers go quiet but the packet keeps being written. That
// is what lets the ignoring forms see a press and lets a held button show up as down once input is
// allowed again.
TEST_F(PadControllerTest, BlockedInputStillReportsThatThePlayerPickedUpThePad) {
    Load();
    pad->isInputAllowed = false;
    struct Seen {
        bool down, pressed, pressedIgnoring, anyButton, anyButtonIgnoring, anything, analogAllowed;
        float stick;
        int direction;
    };
    InputScript script;
    // The stick and the button are kept apart: the stick is out alone in frames 1 and 2, then
    // returns to centre in frame 3 as the button goes down. Whatever frame 3 reports therefore
    // comes from the button.
    script.PadConnect(0, 0)
        .PadAxis(1, 0, GamepadAxis::LeftStickX, 0.9f)
        .PadButtonDown(3, 0, GamepadButton::South)
        .PadAxis(3, 0, GamepadAxis::LeftStickX, 0.0f);
    auto seen = Record<Seen>(script, 5, [&] {
        return Seen{
            pad->isDown(B::BUTA),           pad->isPressed(B::BUTA),       pad->isPressed(0, B::BUTA, true),
            pad->isPressedAnyButton(false), pad->isPressedAnyButton(true), pad->isPressedAnything(),
            pad->IsLeftAnalogAllowed(),     pad->getAnalog(A::LSX),        pad->GetDirection(A::LSX)};
    });
    ASSERT_EQ(seen.size(), 5u);
    // The stick alone, blocked: nothing at all.
    EXPECT_EQ(seen[1].stick, 0.0f);
    EXPECT_EQ(seen[1].direction, 0);
    EXPECT_FALSE(seen[1].anything);
    EXPECT_FALSE(seen[1].analogAllowed);
    // A press: only the forms that ignore the block see it.
    EXPECT_FALSE(seen[3].down);
    EXPECT_FALSE(seen[3].pressed);
    EXPECT_FALSE(seen[3].anyButton);
    EXPECT_TRUE(seen[3].pressedIgnoring);
    EXPECT_TRUE(seen[3].anyButtonIgnoring);
    // Blocked input is reported here for a button but not for the stick, as frame 1 showed.
    EXPECT_TRUE(seen[3].anything);
    EXPECT_FALSE(seen[4].pressedIgnoring) << "held is not pressed again";

    // Allowed again while held: down, but the press happened while blocked.
    pad->isInputAllowed = true;
    // No script has let go of the button, so it is still held here. The new script only pushes the
    // stick out.
    auto after = Record<Seen>(InputScript().PadAxis(0, 0, GamepadAxis::LeftStickX, 0.9f), 1, [&] {
        // The fixed false and 0 entries stand for fields that are not checked in this pass. The
        // analogAllowed field now carries the right stick's answer, where the first recording had
        // the left's.
        return Seen{pad->isDown(B::BUTA),
                    pad->isPressed(B::BUTA),
                    false,
                    false,
                    false,
                    pad->isPressedAnything(),
                    pad->IsRightAnalogAllowed(),
                    pad->getAnalog(A::LSX),
                    0};
    });
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].down);
    EXPECT_FALSE(after[0].pressed);
    EXPECT_TRUE(after[0].analogAllowed);
    EXPECT_NEAR(after[0].stick, 0.9f, 1e-4f);
    EXPECT_TRUE(after[0].anything);
}

// The frames (script frame numbers) in which GetDirection answered a step, and the steps.
struct Steps {
    std::vector<int> frames;
    std::vector<float> times;
    std::vector<int> values;
};

// The reader asks for a direction once per frame, as a menu would, and logs only the nonzero
// answers. GetDirection answers a step at once and then 0 until 0.6 seconds of real time have
// passed.
TEST_F(PadControllerTest, MenuStepsRepeatEverySixTenthsOfRealTimeWhileHeld) {
    Load();
    // The game is paused (time stopped): menus step on the real clock all the same.
    engine::Time::timeScale = 0.0f;
    const float frame = 1.0f / 60.0f;
    Steps steps;
    // Counts calls, and so frames, including those without a step. It is set back to 0 for the
    // second script so that the logged numbers match that script's frames.
    int at = 0;
    reader->each = [&] {
        int step = pad->GetDirection(A::LSX);
        if (step != 0) {
            steps.frames.push_back(at);
            steps.times.push_back(RealTime::time());
            steps.values.push_back(step);
        }
        ++at;
    };
    // Held right for two seconds.
    InputScript script;
    // Held from frame 1 up to frame 121, which is 120 frames or two seconds at 60 per second.
    // Steps fall at about 0, 0.6, 1.2 and 1.8 seconds after the push; a fifth at 2.4 would come
    // after the release.
    script.PadConnect(0, 0)
        .PadAxis(1, 0, GamepadAxis::LeftStickX, 0.8f)
        .PadAxis(121, 0, GamepadAxis::LeftStickX, 0.0f);
    Play(script, 200);
    ASSERT_EQ(steps.frames.size(), 4u) << "at once, then three repeats within two seconds";
    EXPECT_EQ(steps.frames[0], 1) << "the first step comes in the frame the stick gets there";
    for (size_t i = 1; i < steps.times.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps.values[i], 1);
        // A step can only come on a frame, so the gap may overshoot the delay by up to one frame.
        // The lower bound makes sure that it never comes early.
        const float gap = steps.times[i] - steps.times[i - 1];
        EXPECT_GT(gap, 0.6f - 1e-4f);
        EXPECT_LT(gap, 0.6f + frame + 1e-4f) << "no later than the first frame past the delay";
    }

    // Let go after a step and pushed the other way at once: the one timer still holds it back.
    steps = {};
    at = 0;
    InputScript back;
    // The opposite push comes in frame 12, only 0.2 seconds after the first step. If each
    // direction had its own timer, or centring the stick reset it, the second step would come
    // right there instead of after 0.6 seconds.
    back.PadAxis(0, 0, GamepadAxis::LeftStickX, 0.8f)
        .PadAxis(6, 0, GamepadAxis::LeftStickX, 0.0f)
        .PadAxis(12, 0, GamepadAxis::LeftStickX, -0.8f);
    // Sixty frames are one second, enough for the step at 0.6 but not for another at 1.2.
    Play(back, 60);
    ASSERT_EQ(steps.frames.size(), 2u);
    EXPECT_EQ(steps.frames[0], 0);
    EXPECT_EQ(steps.values[0], 1);
    EXPECT_EQ(steps.values[1], -1);
    const float gap = steps.times[1] - steps.times[0];
    EXPECT_GT(gap, 0.6f - 1e-4f);
    EXPECT_LT(gap, 0.6f + frame + 1e-4f);
    // The lambda refers to steps and at, which end with this test.
    reader->each = nullptr;
}

// The limit is strict: 0.75 gives no step and 0.76 gives one. The sign of the analog becomes the
// sign of the step, and triggers step just as sticks do. The last row shows that blocked input
// gives none even at full travel.
TEST_F(PadControllerTest, MenuStepsNeedMoreThanThreeQuartersOfTheWay) {
    Load();
    Play(InputScript().PadConnect(0, 0), 1);
    struct Row {
        A analog;
        float value;
        bool allowed;
        int step;
    };
    const Row rows[] = {
        {A::LSX, 0.75f, true, 0},   {A::LSX, 0.76f, true, 1}, {A::LSX, -0.75f, true, 0},
        {A::LSY, -0.76f, true, -1}, {A::RSY, 1.0f, true, 1},  {A::LT, 0.8f, true, 1},
        {A::RT, 0.8f, true, 1},     {A::LSX, 1.0f, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "analog " << static_cast<int>(row.analog) << " at " << row.value);
        pad->isInputAllowed = row.allowed;
        // Puts the next permitted step into the past. Otherwise the delay started by one row would
        // swallow the step of the row after it.
        pad->mNextEvent = RealTime::time() - 1.0f;
        pad->OnPlayerInputMove({row.value, row.value});
        pad->OnPlayerInputMoveTriggerLeft(row.value);
        pad->OnPlayerInputMoveTriggerRight(row.value);
        EXPECT_EQ(pad->GetDirection(row.analog), row.step);
        if (row.step != 0) {
            // Asking has a side effect: the call that returns a step also starts the delay. Two
            // readers asking in the same frame would not both get the step.
            EXPECT_EQ(pad->GetDirection(row.analog), 0) << "the repeat delay starts with the step";
        }
    }
}

// First checks how real pads land in the packets, then writes packets directly to check how the
// listed ones are combined.
TEST_F(PadControllerTest, AnyPadFormsCombineTheListedPadsOnly) {
    Load();
    // Two pads: the single player reads them all into pad 0; pad 1's packet is never written.
    InputScript script;
    script.PadConnect(0, 0)
        .PadConnect(0, 1)
        .PadButtonDown(1, 1, GamepadButton::South)
        .PadButtonUp(2, 1, GamepadButton::South);
    struct Seen {
        int pads;
        bool pad0, pad1, any, anyPressed;
    };
    auto seen = Record<Seen>(script, 3, [&] {
        return Seen{pad->PadCount(), pad->isDown(0, B::BUTA), pad->isDown(1, B::BUTA), pad->isDown(B::BUTA),
                    pad->isPressed(B::BUTA)};
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].pads, 2);
    EXPECT_TRUE(seen[1].pad0) << "the second pad's A reaches the single player";
    // The press came from the second device, yet only packet 0 shows it. A slot's index therefore
    // does not tell which device was used.
    EXPECT_FALSE(seen[1].pad1);
    EXPECT_TRUE(seen[1].any);
    EXPECT_TRUE(seen[1].anyPressed);
    EXPECT_FALSE(seen[2].any);

    // Packets written by hand: the listed pads add up, within -1..1; pads past the count are left out.
    pad->mPadData[0].leftStickX = 0.7f;
    pad->mPadData[1].leftStickX = 0.6f;
    pad->mPadData[2].leftStickX = -0.9f;
    pad->mPadData[1].rightBumper = true;
    pad->mPadData[3].butY = true;
    EXPECT_FLOAT_EQ(pad->getAnalog(A::LSX), 1.0f);
    EXPECT_TRUE(pad->isDown(B::RB));
    EXPECT_FALSE(pad->isDown(B::BUTY));
    // Opposite pushes cancel: 0.7 - 0.3 = 0.4. In the next case -0.9 - 0.3 = -1.2 is clamped to
    // -1.
    pad->mPadData[1].leftStickX = -0.3f;
    EXPECT_FLOAT_EQ(pad->getAnalog(A::LSX), 0.4f);
    pad->mPadData[0].leftStickX = -0.9f;
    EXPECT_FLOAT_EQ(pad->getAnalog(A::LSX), -1.0f);
    // Shrinks the list to one without clearing packet 1 by hand. Its bumper and stick drop out of
    // the result, leaving pad 0's own -0.9.
    Play(InputScript().PadRemove(0, 1), 1);
    EXPECT_EQ(pad->PadCount(), 1);
    EXPECT_FALSE(pad->isDown(B::RB)) << "the second slot is no longer listed";
    EXPECT_FLOAT_EQ(pad->getAnalog(A::LSX), -0.9f);
}

// A removed pad sends no button release of its own in this script, so the release seen in frame 3
// has to come from the removal. Without it, A would stay held on pad 0.
TEST_F(PadControllerTest, APadPulledOutMidPressLetsGoAndIsReported) {
    Load();
    int lost = 0;
    pad->OnDeviceLost = [&] { ++lost; };
    struct Seen {
        int pads;
        bool anyDown, anyPressed, down0, up0;
        float stick0;
    };
    InputScript script;
    script.PadConnect(0, 0)
        .PadButtonDown(1, 0, GamepadButton::South)
        .PadAxis(1, 0, GamepadAxis::LeftStickX, 0.9f)
        .PadRemove(3, 0)
        .PadConnect(5, 0)
        .PadButtonDown(6, 0, GamepadButton::South);
    std::vector<int> lostBy;
    auto seen = Record<Seen>(script, 8, [&] {
        // Noted during Update, so it shows what had been reported before the readers ran: still 0
        // in the frame of the removal and 1 in the next.
        lostBy.push_back(lost);
        return Seen{pad->PadCount(),         pad->isDown(B::BUTA),  pad->isPressed(B::BUTA),
                    pad->isDown(0, B::BUTA), pad->isUp(0, B::BUTA), pad->getAnalog(0, A::LSX)};
    });
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_TRUE(seen[1].anyPressed);
    EXPECT_TRUE(seen[2].anyDown);
    // Pulled out: nothing held, on pad 0 either, and no pad listed.
    EXPECT_EQ(seen[3].pads, 0);
    EXPECT_FALSE(seen[3].anyDown);
    EXPECT_FALSE(seen[3].down0);
    EXPECT_TRUE(seen[3].up0);
    EXPECT_EQ(seen[3].stick0, 0.0f);
    EXPECT_FALSE(seen[4].up0);
    EXPECT_EQ(lostBy[3], 0);
    EXPECT_EQ(lostBy[4], 1) << "reported once, at the end of the frame it went";
    // Plugged back in: no stale press; a new press is a press.
    EXPECT_EQ(seen[5].pads, 1);
    EXPECT_FALSE(seen[5].anyDown);
    EXPECT_TRUE(seen[6].anyPressed);
    EXPECT_EQ(lost, 1);

    // A listener that drops the pad state's object while it is told: nothing more is raised.
    pad->OnDeviceLost = [&] {
        ++lost;
        engine::Object::DestroyImmediate(pad->gameObject);
    };
    // The pad plugged in again in frame 5 is still there, so this is a real removal. The second
    // frame gives any further report a chance to show up.
    Play(InputScript().PadRemove(0, 0), 2);
    EXPECT_EQ(lost, 2);
    // The fixture's pad pointer refers to a destroyed object from here on and must not be used
    // again in this test.
    EXPECT_EQ(engine::Object::FindObjectOfType<PadController>(), nullptr);
}

// Disabling the player's input has to act like letting go of every control, since no more
// callbacks will arrive to do it later.
TEST_F(PadControllerTest, SwitchingThePlayersInputOffLetsGoOfEverything) {
    Load();
    auto* player = pad->GetComponent<engine::PlayerInput>();
    ASSERT_NE(player, nullptr);
    InputScript script;
    script.PadConnect(0, 0)
        .PadButtonDown(1, 0, GamepadButton::East)
        .PadAxis(1, 0, GamepadAxis::LeftStickY, -0.8f)
        .PadAxis(1, 0, GamepadAxis::RightTrigger, 1.0f)
        .PadButtonDown(1, 0, GamepadButton::DpadLeft);
    Play(script, 3);
    // Makes sure something was held in the first place; the checks for false below would prove
    // nothing otherwise.
    ASSERT_TRUE(pad->isDown(B::BUTB));
    player->enabled = false;
    struct Seen {
        bool b, bUp, rb, left;
        float y, rt;
    };
    // An empty script, so any change comes from the switch alone. The input was disabled between
    // frames, yet the next frame's readers must still catch the one-frame release.
    auto seen = Record<Seen>(InputScript(), 1, [&] {
        return Seen{pad->isDown(B::BUTB),      pad->isUp(B::BUTB),     pad->isDown(B::RB),
                    pad->isDown(B::DPAD_LEFT), pad->getAnalog(A::LSY), pad->getAnalog(A::RT)};
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].b);
    EXPECT_TRUE(seen[0].bUp);
    EXPECT_FALSE(seen[0].rb);
    EXPECT_FALSE(seen[0].left);
    EXPECT_EQ(seen[0].y, 0.0f);
    EXPECT_EQ(seen[0].rt, 0.0f);

    // Back on with the button still held: down again, and a press again.
    player->enabled = true;
    // Reuses Seen, with its first field now holding isPressed instead of isDown and the rest left
    // as filler.
    auto again = Record<Seen>(InputScript(), 1,
                              [&] { return Seen{pad->isPressed(B::BUTB), false, false, false, 0, 0}; });
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].b);

    // The input component gone for good: it lets go as it goes, and the pad state outlives it.
    engine::Object::DestroyImmediate(player);
    // Read without stepping a frame, so the release must happen during the destruction itself.
    EXPECT_FALSE(pad->isDown(B::BUTB));
    Play(InputScript().PadButtonDown(0, 0, GamepadButton::South), 2);
    EXPECT_FALSE(pad->isDown(B::BUTA));
}

// Here the pad state comes before the input component, the reverse of the usual scene. Frame 0
// must already show the press, so the result may not depend on which of the two comes first.
TEST_F(PadControllerTest, AnInputComponentAfterThePadStateStillFeedsItFromTheFirstFrame) {
    Load(R"({"objects": [
      {"name": "BuildPreferences", "components": [{"type": "BuildPreferences", "gamePad": true,
        "autoswitchGamePad": false}]},
      {"name": "Controller", "components": [
        {"type": "PadController"},
        {"type": "PlayerInput", "defaultActionMap": "Player", "device": "All"}]}
    ]})");
    InputScript script;
    // Plugging in, pressing and pushing all happen in frame 0, leaving no earlier frame in which
    // the two components could settle. The stick value of -0.6 lies beyond both dead zones, so
    // either profile setting gives the same reading.
    script.PadConnect(0, 0)
        .PadButtonDown(0, 0, GamepadButton::North)
        .PadAxis(0, 0, GamepadAxis::LeftStickX, -0.6f);
    struct Seen {
        bool pressed;
        float stick;
    };
    auto seen = Record<Seen>(script, 2, [&] {
        return Seen{pad->isPressed(B::BUTY), pad->getAnalog(A::LSX)};
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].pressed);
    EXPECT_NEAR(seen[0].stick, -0.6f, 1e-4f);
    EXPECT_FALSE(seen[1].pressed);
}

TEST_F(PadControllerTest, IndicesAndValuesOutsideTheirRangesReadAsNothing) {
    Load();
    Play(InputScript().PadConnect(0, 0), 2);
    // Every slot is filled, so an index that was wrapped or clamped into range would read true or
    // 0.5 and be caught.
    for (ControllerPacket& packet : pad->mPadData) {
        packet.butA = true;
        packet.leftStickX = 0.5f;
    }
    // Valid slots are 0 to 3. The values cover one below, the first one above and one far outside.
    for (int id : {-1, 4, 100}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(pad->isDown(id, B::BUTA));
        EXPECT_FALSE(pad->isPressed(id, B::BUTA, true));
        EXPECT_FALSE(pad->isUp(id, B::BUTA));
        EXPECT_EQ(pad->getAnalog(id, A::LSX), 0.0f);
        // Returns nothing to compare; it only has to come back without touching memory outside the
        // packets.
        pad->filterAnalogs(id);
    }
    for (int value : {-1, 15, 1000}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(pad->isDown(0, static_cast<B>(value)));
        // Asks with the block ignored, so a false answer can only come from the button value
        // itself.
        EXPECT_FALSE(pad->isPressed(0, static_cast<B>(value), true));
    }
    // The six analogs take the values 0 to 5, which makes 6 the first one outside.
    for (int value : {-1, 6, 1000}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(pad->getAnalog(0, static_cast<A>(value)), 0.0f);
        EXPECT_EQ(pad->GetDirection(static_cast<A>(value)), 0);
    }
}

} // namespace
} // namespace quillory
