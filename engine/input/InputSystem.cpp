/*
 * Turns SDL's keyboard, mouse, touch, text and gamepad events into changes to one InputState,
 * which Input reads. The constructor registers an event hook that leads to Impl::Handle, an Input
 * phase hook that leads to Impl::Frame, and a frame end hook that clears the activity flags. Frame
 * turns due script events back into SDL events and sends them through the engine, so scripted
 * input is decoded by the same Handle as the player's own, and then steps the player input
 * classes. The static methods work on the system the file-level pointer names, which the
 * constructor sets and Shutdown clears. The To and From helpers are paired, so a change to one
 * side of a mapping must be matched on the other.
 */
#include "engine/input/InputSystem.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SdlPlatform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/PlayerInput.h"
#include "engine/input/PlayerInputManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace engine {

namespace {

// The system the static methods act on: set at the end of the constructor and cleared by Shutdown
// if it still names that object. It does not own the system, and the static methods treat null as
// no input system.
InputSystem* current = nullptr;

// Half a stick's travel: a resting stick or a light touch of a trigger is no sign of a pad player.
constexpr int kActivityDeadZone = 16384;

// Scripted pads and fingers live apart from the platform's ids: pads at negative joystick ids
// (SDL's are never negative), fingers on a touch device of their own.
constexpr SDL_TouchID kScriptTouchDevice = 0x5C1217;

// Pad 0 becomes -1, pad 1 becomes -2, and so on. The same number serves as device index in an
// added event and as joystick id in later ones, so the sign alone tells OpenPad that there is no
// device to open.
SDL_JoystickID ScriptPadId(int pad) {
    return -1 - pad;
}

// Gives no value for keys outside the tables, and Handle then drops the event. The range cases
// rely on both sides numbering their keys without gaps: SDLK_c is 2 past SDLK_a, so it becomes the
// KeyCode 2 past A.
std::optional<KeyCode> FromSdlKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    }
    // Keypad 0 is left to the switch below, because SDL numbers it after keypad 9 and not before
    // keypad 1.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (key - SDLK_KP_1));
    }
    switch (key) {
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_RETURN:
        return KeyCode::Return;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_INSERT:
        return KeyCode::Insert;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    case SDLK_PAGEUP:
        return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
        return KeyCode::PageDown;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_RALT:
        return KeyCode::RightAlt;
    case SDLK_KP_0:
        return KeyCode::Keypad0;
    case SDLK_KP_PERIOD:
        return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE:
        return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY:
        return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS:
        return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS:
        return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER:
        return KeyCode::KeypadEnter;
    case SDLK_MINUS:
        return KeyCode::Minus;
    case SDLK_EQUALS:
        return KeyCode::Equals;
    case SDLK_COMMA:
        return KeyCode::Comma;
    case SDLK_PERIOD:
        return KeyCode::Period;
    case SDLK_SLASH:
        return KeyCode::Slash;
    case SDLK_SEMICOLON:
        return KeyCode::Semicolon;
    case SDLK_QUOTE:
        return KeyCode::Quote;
    case SDLK_LEFTBRACKET:
        return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET:
        return KeyCode::RightBracket;
    case SDLK_BACKSLASH:
        return KeyCode::Backslash;
    case SDLK_BACKQUOTE:
        return KeyCode::BackQuote;
    default:
        return std::nullopt;
    }
}

// A key missing from the table gives SDLK_UNKNOWN, which FromSdlKey does not map, so a scripted
// press of it changes no key state.
SDL_Keycode ToSdlKey(KeyCode key) {
    // The inverse of FromSdlKey, found by search: scripts are small and this is not a hot path.
    static const std::map<KeyCode, SDL_Keycode> table = [] {
        // Built once, on the first call, by running candidate SDL keys through FromSdlKey. A key
        // newly added to FromSdlKey must also be listed here, or scripts cannot press it.
        std::map<KeyCode, SDL_Keycode> t;
        auto add = [&](SDL_Keycode k) {
            if (auto code = FromSdlKey(k)) {
                // emplace keeps the first entry, so if two SDL keys ever gave one KeyCode, the one
                // added earlier would be used.
                t.emplace(*code, k);
            }
        };
        for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k)
            add(k);
        for (SDL_Keycode k = SDLK_0; k <= SDLK_9; ++k)
            add(k);
        for (SDL_Keycode k :
             {SDLK_F1,          SDLK_F2,          SDLK_F3,           SDLK_F4,        SDLK_F5,
              SDLK_F6,          SDLK_F7,          SDLK_F8,           SDLK_F9,        SDLK_F10,
              SDLK_F11,         SDLK_F12,         SDLK_KP_0,         SDLK_KP_1,      SDLK_KP_2,
              SDLK_KP_3,        SDLK_KP_4,        SDLK_KP_5,         SDLK_KP_6,      SDLK_KP_7,
              SDLK_KP_8,        SDLK_KP_9,        SDLK_UP,           SDLK_DOWN,      SDLK_LEFT,
              SDLK_RIGHT,       SDLK_SPACE,       SDLK_RETURN,       SDLK_ESCAPE,    SDLK_TAB,
              SDLK_BACKSPACE,   SDLK_DELETE,      SDLK_INSERT,       SDLK_HOME,      SDLK_END,
              SDLK_PAGEUP,      SDLK_PAGEDOWN,    SDLK_LSHIFT,       SDLK_RSHIFT,    SDLK_LCTRL,
              SDLK_RCTRL,       SDLK_LALT,        SDLK_RALT,         SDLK_KP_PERIOD, SDLK_KP_DIVIDE,
              SDLK_KP_MULTIPLY, SDLK_KP_MINUS,    SDLK_KP_PLUS,      SDLK_KP_ENTER,  SDLK_MINUS,
              SDLK_EQUALS,      SDLK_COMMA,       SDLK_PERIOD,       SDLK_SLASH,     SDLK_SEMICOLON,
              SDLK_QUOTE,       SDLK_LEFTBRACKET, SDLK_RIGHTBRACKET, SDLK_BACKSLASH, SDLK_BACKQUOTE}) {
            add(k);
        }
        return t;
    }();
    auto it = table.find(key);
    return it == table.end() ? SDLK_UNKNOWN : it->second;
}

// Names face buttons by position rather than by letter, so SDL's A is South and its Y is North.
// Buttons without a case, such as paddles, give no value and are ignored by Handle.
std::optional<GamepadButton> FromSdlButton(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
        return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
        return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
        return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_BACK:
        return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
        return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return GamepadButton::DpadRight;
    default:
        return std::nullopt;
    }
}

// Searches FromSdlButton so that the mapping is written down once. The not-found answer is SDL's
// -1 squeezed into a Uint8, which is 255; callers must compare against the value cast the same
// way.
Uint8 ToSdlButton(GamepadButton button) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        if (FromSdlButton(static_cast<Uint8>(b)) == button) {
            return static_cast<Uint8>(b);
        }
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

// SDL's stick y grows downwards; ours grows upwards like the screen's.
std::optional<GamepadAxis> FromSdlAxis(Uint8 axis) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return GamepadAxis::LeftStickX;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return GamepadAxis::LeftStickY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return GamepadAxis::RightStickX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return GamepadAxis::RightStickY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return GamepadAxis::RightTrigger;
    default:
        return std::nullopt;
    }
}

bool FlipsY(GamepadAxis axis) {
    return axis == GamepadAxis::LeftStickY || axis == GamepadAxis::RightStickY;
}

// A Sint16 reaches one step further down than up, so each side has its own divisor: -32768 gives
// exactly -1 and 32767 exactly 1. On a stick's y axis the sign then turns, so a raw 32767, fully
// down, becomes -1.
float FromSdlAxisValue(GamepadAxis axis, Sint16 raw) {
    float v = static_cast<float>(raw) / (raw < 0 ? 32768.0f : 32767.0f);
    return FlipsY(axis) ? -v : v;
}

// The inverse of FromSdlAxisValue. The sign is turned before the scale is chosen, because the
// scale depends on the sign of the raw value: 0.5 on LeftStickY becomes -0.5 and then -16384. The
// clamp keeps out-of-range numbers within a Sint16.
Sint16 ToSdlAxisValue(GamepadAxis axis, float value) {
    float v = std::clamp(FlipsY(axis) ? -value : value, -1.0f, 1.0f);
    return static_cast<Sint16>(v < 0 ? v * 32768.0f : v * 32767.0f);
}

// The engine counts left, right, middle as 0, 1, 2, while SDL puts middle before right, so the
// numbers cannot simply be shifted. Extra buttons give -1, which Handle skips.
int FromSdlMouseButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

// Numbers other than 1 and 2 fall back to the left button, so a script's unknown button number
// still clicks.
Uint8 ToSdlMouseButton(int button) {
    return button == 1 ? SDL_BUTTON_RIGHT : button == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT;
}

// How many bytes of utf8 (at most limit) end on a character boundary.
size_t WholeCharacters(std::string_view utf8, size_t limit) {
    // Looks at the first byte that would be left out: if it continues a character (bits 10xxxxxx),
    // the cut falls inside that character and moves back. With "ab" followed by a three-byte
    // character and a limit of 4, n goes 4, 3, 2 and stops at the lead byte, giving 2. When the
    // whole text fits, nothing is cut and the loop does not run.
    size_t n = std::min(limit, utf8.size());
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) {
        --n;
    }
    return n;
}

// A platform text buffer up to its terminator, never past its size.
std::string_view BoundedText(const char* buffer, size_t size) {
    // The view points into the caller's buffer, so it must not be kept beyond the event the buffer
    // belongs to.
    return std::string_view(buffer, strnlen(buffer, size));
}

// Typed text as the platform sends it: in pieces that fit its event, each ending on a character.
std::vector<SDL_Event> ToSdlTextEvents(std::string_view utf8) {
    std::vector<SDL_Event> out;
    constexpr size_t kRoom = sizeof(SDL_TextInputEvent::text) - 1;
    while (!utf8.empty()) {
        // One byte of the event's buffer stays free for the terminator that BoundedText looks for
        // when the piece comes back through Handle.
        size_t n = WholeCharacters(utf8, kRoom);
        // Happens when malformed text has nothing but continuation bytes up to the cut. Without
        // the break the loop would never advance; the rest of the text is dropped.
        if (n == 0) {
            break;
        }
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, utf8.data(), n);
        out.push_back(e);
        utf8.remove_prefix(n);
    }
    return out;
}

// The platform events a scripted event stands for, on a screen of w by h pixels.
SDL_Event ToSdlEvent(const InputScriptEvent& e, int w, int h) {
    using Type = InputScriptEvent::Type;
    SDL_Event out{};
    // At least 1, because finger positions are divided by the size and a window may report none.
    float sw = static_cast<float>(std::max(1, w));
    float sh = static_cast<float>(std::max(1, h));
    // A scripted position may be anything; a window coordinate stays within a sane range (and a
    // float beyond an int's range is never converted).
    auto finite = [](float v) {
        constexpr float kLimit = 1.0e6f;
        // Infinities and NaN become 0, and larger numbers stop at a million either way, well
        // inside a Sint32.
        return std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0f;
    };
    auto pixel = [&](float v) { return static_cast<Sint32>(finite(v)); };
    auto windowX = [&] { return pixel(e.position.x); };
    // Scripts measure y from the bottom and windows from the top: on a screen 720 high, a scripted
    // y of 100 becomes 620, which WindowToScreen turns back into 100.
    auto windowY = [&] { return pixel(sh - e.position.y); };
    switch (e.type) {
    case Type::KeyDown:
    case Type::KeyUp:
        out.type = e.type == Type::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        out.key.state = e.type == Type::KeyDown ? SDL_PRESSED : SDL_RELEASED;
        out.key.keysym.sym = ToSdlKey(e.key);
        break;
    case Type::MouseDown:
    case Type::MouseUp:
        out.type = e.type == Type::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        out.button.button = ToSdlMouseButton(e.mouseButton);
        out.button.state = e.type == Type::MouseDown ? SDL_PRESSED : SDL_RELEASED;
        out.button.clicks = 1;
        out.button.x = windowX();
        out.button.y = windowY();
        break;
    case Type::MouseMove:
        out.type = SDL_MOUSEMOTION;
        out.motion.x = windowX();
        out.motion.y = windowY();
        break;
    case Type::Scroll:
        out.type = SDL_MOUSEWHEEL;
        // Both forms are filled in: the whole steps lose the fraction, while Handle reads the
        // precise values, so a scroll of 0.5 still arrives as 0.5.
        out.wheel.x = pixel(e.position.x);
        out.wheel.y = pixel(e.position.y);
        out.wheel.preciseX = finite(e.position.x);
        out.wheel.preciseY = finite(e.position.y);
        break;
    case Type::TouchDown:
    case Type::TouchMove:
    case Type::TouchUp:
    case Type::TouchCancel:
        // SDL has no cancel event; a cancelled finger comes as a lift with no pressure.
        out.type = e.type == Type::TouchDown   ? SDL_FINGERDOWN
                   : e.type == Type::TouchMove ? SDL_FINGERMOTION
                                               : SDL_FINGERUP;
        out.tfinger.touchId = kScriptTouchDevice;
        out.tfinger.fingerId = e.finger;
        // Finger positions travel as fractions of the screen with y down: y 180 on a height of 720
        // becomes 0.75, and Handle multiplies it back to 180. Both sides need the same screen size
        // for this to come out even.
        out.tfinger.x = finite(e.position.x) / sw;
        out.tfinger.y = 1.0f - finite(e.position.y) / sh;
        // The negative pressure is a private signal between this function and Handle, which reads
        // a lift with pressure below zero as a cancel.
        out.tfinger.pressure = e.type == Type::TouchCancel ? -1.0f : 1.0f;
        break;
    case Type::PadConnect:
    case Type::PadRemove:
        out.type = e.type == Type::PadConnect ? SDL_CONTROLLERDEVICEADDED : SDL_CONTROLLERDEVICEREMOVED;
        out.cdevice.which = ScriptPadId(e.pad);
        break;
    case Type::PadButtonDown:
    case Type::PadButtonUp:
        out.type = e.type == Type::PadButtonDown ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        out.cbutton.which = ScriptPadId(e.pad);
        out.cbutton.button = ToSdlButton(e.button);
        out.cbutton.state = e.type == Type::PadButtonDown ? SDL_PRESSED : SDL_RELEASED;
        break;
    case Type::PadAxis:
        out.type = SDL_CONTROLLERAXISMOTION;
        out.caxis.which = ScriptPadId(e.pad);
        out.caxis.axis =
            static_cast<Uint8>(e.axis == GamepadAxis::LeftStickX    ? SDL_CONTROLLER_AXIS_LEFTX
                               : e.axis == GamepadAxis::LeftStickY  ? SDL_CONTROLLER_AXIS_LEFTY
                               : e.axis == GamepadAxis::RightStickX ? SDL_CONTROLLER_AXIS_RIGHTX
                               : e.axis == GamepadAxis::RightStickY ? SDL_CONTROLLER_AXIS_RIGHTY
                               : e.axis == GamepadAxis::LeftTrigger ? SDL_CONTROLLER_AXIS_TRIGGERLEFT
                                                                    : SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        out.caxis.value = ToSdlAxisValue(e.axis, e.value);
        break;
    case Type::Composition: {
        out.type = SDL_TEXTEDITING;
        // Unlike typed text, a composition is not split over several events; what does not fit is
        // cut at a character boundary.
        const size_t n = WholeCharacters(e.text, sizeof(out.edit.text) - 1);
        std::memcpy(out.edit.text, e.text.data(), n);
        out.edit.start = std::max(0, e.cursor);
        out.edit.length = 0;
        break;
    }
    case Type::Text:
        // Sent through ToSdlTextEvents, as it may need several events.
        break;
    }
    return out;
}

} // namespace

// Everything the hooks need, held by shared_ptr so that a hook still registered after the
// InputSystem is gone finds valid memory. Once running is false, Handle and Frame return at once.
struct InputSystem::Impl {
    // Not owned. Shutdown checks it against the current engine, together with generation, before
    // using it to remove the hooks.
    Engine* engine = nullptr;
    // The engine's generation at construction. An address alone does not prove that the engine is
    // still the same one, since a later engine could be created at the same place.
    uint64_t generation = 0;
    bool running = false;
    // True once this system has started SDL's gamepad subsystem, so that Shutdown quits it just
    // when there was a start to balance. Without it no real or virtual pad is opened.
    bool sdlStarted = false;
    int eventHook = 0;
    int frameHook = 0;
    int frameEndHook = 0;
    InputState state;
    std::shared_ptr<const InputActionAsset> actions;
    // Open handles by SDL's instance id, which stays with a device while device indices shift.
    // Each handle is owned here and closed by ClosePad or Shutdown. Scripted pads have no entry.
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    // Software pads by their number; none where one was detached.
    std::vector<SDL_Joystick*> virtualPads;
    // Holds a value from Play until the frame in which its last event is sent; IsPlaying reports
    // just that.
    std::optional<InputScript> script;
    // Index of the first event not yet sent. PlayAlongside carries over the events from here on.
    size_t scriptNext = 0;
    // The frame count at which the script's frame 0 fell, or -1 until the first Input phase after
    // Play fixes it.
    int scriptStart = -1;
    // Which kinds of input came this frame; forgotten at the frame's end.
    bool anyPadInput = false;
    bool anyTouchInput = false;

    // Called by both Handle and Frame before they touch the state, since platform events can
    // arrive ahead of the Input phase and must be recorded under the current frame number.
    void Begin() { state.BeginFrame(Time::frameCount); }

    Vector2 WindowToScreen(Sint32 x, Sint32 y) const {
        return {static_cast<float>(x), static_cast<float>(Screen::height() - y)};
    }

    // Takes a device index, as SDL's added event carries it, not an instance id. The instance id
    // is known only after opening, and it is what later button, axis and removal events use.
    void OpenPad(int deviceIndex) {
        if (deviceIndex < 0) {
            state.PadConnected(deviceIndex, "Scripted pad");
            return;
        }
        if (!sdlStarted || !SDL_IsGameController(deviceIndex)) {
            return;
        }
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) {
            Log::Warning("Input: a gamepad could not be opened: {}", SDL_GetError());
            return;
        }
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // A pad can be announced more than once. SDL counts the opens of one controller, so
        // closing here gives back the extra reference and leaves the stored handle open.
        if (controllers.count(id)) {
            SDL_GameControllerClose(pad);
            return;
        }
        controllers[id] = pad;
        const char* name = SDL_GameControllerName(pad);
        // SDL may have no name for a controller and then returns null.
        state.PadConnected(id, name ? name : "Gamepad");
    }

    // Takes the instance id, as SDL's removal event does. A scripted pad's id is not found in
    // controllers, so for it only the state is told.
    void ClosePad(SDL_JoystickID id) {
        state.PadRemoved(id);
        if (auto it = controllers.find(id); it != controllers.end()) {
            SDL_GameControllerClose(it->second);
            controllers.erase(it);
        }
    }

    void NoteActivity(const SDL_Event& e) {
        switch (e.type) {
        case SDL_CONTROLLERBUTTONDOWN:
            anyPadInput = true;
            break;
        case SDL_CONTROLLERAXISMOTION:
            // Compares the raw value in both directions: 16384 does not count, 16385 and -16385
            // do. The flag is kept once set, so a stick returning to rest later in the frame does
            // not erase it.
            anyPadInput = anyPadInput || std::abs(static_cast<int>(e.caxis.value)) > kActivityDeadZone;
            break;
        case SDL_FINGERDOWN:
            anyTouchInput = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse clicks; either way it is the screen being touched.
            anyTouchInput = anyTouchInput || e.button.button == SDL_BUTTON_LEFT;
            break;
        default:
            break;
        }
    }

    void Handle(const SDL_Event& e) {
        if (!running) {
            return;
        }
        Begin();
        NoteActivity(e);
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (auto key = FromSdlKey(e.key.keysym.sym)) {
                // Repeats of a held key do not count as new presses, but they do reach KeyTyped
                // below, so holding a key in a text field keeps acting.
                if (e.key.repeat == 0) {
                    state.Key(*key, e.type == SDL_KEYDOWN);
                }
                if (e.type == SDL_KEYDOWN) {
                    state.KeyTyped(*key);
                }
            }
            break;
        case SDL_TEXTINPUT:
            state.TextInput(BoundedText(e.text.text, sizeof(e.text.text)));
            break;
        case SDL_TEXTEDITING:
            state.TextComposition(BoundedText(e.edit.text, sizeof(e.edit.text)), e.edit.start);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (int button = FromSdlMouseButton(e.button.button); button >= 0) {
                state.MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                                  WindowToScreen(e.button.x, e.button.y),
                                  e.button.which == SDL_TOUCH_MOUSEID);
            }
            break;
        case SDL_MOUSEMOTION:
            state.MouseMove(WindowToScreen(e.motion.x, e.motion.y), e.motion.which == SDL_TOUCH_MOUSEID);
            break;
        case SDL_MOUSEWHEEL: {
            // With a flipped wheel direction SDL reports the opposite sign; multiplying by -1
            // restores the usual one.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            state.MouseScroll(Vector2(e.wheel.preciseX, e.wheel.preciseY) * flip);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL's own finger copies of mouse clicks: the mouse already counts as a touch.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) {
                break;
            }
            using Action = InputState::FingerAction;
            // A lift is split by pressure: below zero it is the cancel that ToSdlEvent encodes,
            // otherwise an ordinary lift.
            Action action = e.type == SDL_FINGERDOWN     ? Action::Down
                            : e.type == SDL_FINGERMOTION ? Action::Move
                            : e.tfinger.pressure < 0.0f  ? Action::Cancel
                                                         : Action::Up;
            Vector2 at(e.tfinger.x * static_cast<float>(Screen::width()),
                       (1.0f - e.tfinger.y) * static_cast<float>(Screen::height()));
            state.Finger(e.tfinger.fingerId, action, at);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            OpenPad(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            ClosePad(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto button = FromSdlButton(e.cbutton.button)) {
                state.PadButton(e.cbutton.which, *button, e.type == SDL_CONTROLLERBUTTONDOWN);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (auto axis = FromSdlAxis(e.caxis.axis)) {
                state.PadAxis(e.caxis.which, *axis, FromSdlAxisValue(*axis, e.caxis.value));
            }
            break;
        default:
            break;
        }
    }

    // Runs in the Input phase. The script goes first, so that the managers and players stepped at
    // the end already see the events it sent for this frame.
    void Frame() {
        if (!running) {
            return;
        }
        Begin();
        if (script) {
            if (scriptStart < 0) {
                scriptStart = Time::frameCount;
            }
            int at = Time::frameCount - scriptStart;
            const auto& events = script->Events();
            int w = Screen::width();
            int h = Screen::height();
            // Relies on the events being in frame order, since it stops at the first one that lies
            // ahead. Because it tests for at or before, events of a frame number that was passed
            // over are still sent rather than lost. With a start at frame 100, an event for frame
            // 5 goes out at frame count 105.
            while (scriptNext < events.size() && events[scriptNext].frame <= at) {
                const InputScriptEvent& next = events[scriptNext++];
                if (next.type == InputScriptEvent::Type::Text) {
                    for (const SDL_Event& e : ToSdlTextEvents(next.text)) {
                        engine->DispatchEvent(PlatformEvent{e});
                    }
                    continue;
                }
                SDL_Event e = ToSdlEvent(next, w, h);
                engine->DispatchEvent(PlatformEvent{e});
            }
            // The script ends in the same frame as its last event; an empty script ends in its
            // first Input phase.
            if (scriptNext >= events.size()) {
                script.reset();
            }
        }
        PlayerInputManager::UpdateAll(state);
        PlayerInput::UpdateAll(state);
    }
};

InputSystem::InputSystem(Engine& engine, InputSystemOptions options) : impl(std::make_shared<Impl>()) {
    impl->engine = &engine;
    impl->generation = Engine::Generation();
    impl->actions = options.actions ? options.actions : InputActionAsset::Default();
    // Copied once, so the state keeps this dead zone for the system's lifetime.
    impl->state.deadZone = impl->actions->deadZone;
    impl->state.simulateMouseAsTouch =
        options.simulateMouseAsTouch.value_or(!Application::isMobilePlatform());
    impl->running = true;
    if (engine.platform()) {
        // Pads already plugged in arrive as added events on the first pump.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            impl->sdlStarted = true;
        } else {
            Log::Warning("Input: gamepads are not available: {}", SDL_GetError());
        }
    }
    // The hooks hold the state, not this object, so they stay harmless if they outlive it.
    if (engine.platform() && SDL_WasInit(SDL_INIT_VIDEO)) {
        // Text events only while a field edits (SetTextInputActive), so keys in play open no input
        // method.
        SDL_StopTextInput();
    }
    impl->eventHook = engine.AddEventHook([s = impl](const PlatformEvent& e) { s->Handle(e.sdl); });
    impl->frameHook = engine.AddHook(EnginePhase::Input, [s = impl] { s->Frame(); });
    // The flags fall at the frame's end, not in Begin, so events that arrive before the Input
    // phase still count for everything that asks later in that frame.
    impl->frameEndHook = engine.AddHook(EnginePhase::FrameEnd, [s = impl] {
        s->anyPadInput = false;
        s->anyTouchInput = false;
    });
    current = this;
    // Input gets a plain pointer into impl, so Shutdown has to withdraw it before the state goes
    // away.
    Input::SetState(&impl->state);
}

InputSystem::~InputSystem() {
    Shutdown();
}

// May be called repeatedly; the destructor calls it too, and from the second call on it returns at
// once. The order matters: hooks first, then pad handles and virtual pads, and the subsystem they
// depend on last.
void InputSystem::Shutdown() {
    if (!impl->running) {
        return;
    }
    // Cleared before anything is released, so a hook that could not be removed, or an event sent
    // while pads are being detached, no longer changes the state.
    impl->running = false;
    // The hook ids mean something only to the engine that issued them. If that engine is gone or
    // another generation is current, they are left alone.
    if (Engine::Current() == impl->engine && Engine::Generation() == impl->generation) {
        impl->engine->RemoveHook(impl->eventHook);
        impl->engine->RemoveHook(impl->frameHook);
        impl->engine->RemoveHook(impl->frameEndHook);
    }
    impl->anyPadInput = false;
    impl->anyTouchInput = false;
    for (auto& [id, pad] : impl->controllers) {
        SDL_GameControllerClose(pad);
    }
    impl->controllers.clear();
    for (size_t pad = 0; pad < impl->virtualPads.size(); ++pad) {
        // DetachVirtualPad finds the pads through current, so this must come before current is
        // cleared below. It empties the slot without shrinking the vector, which keeps the indices
        // of this loop valid.
        DetachVirtualPad(static_cast<int>(pad));
    }
    impl->virtualPads.clear();
    if (impl->sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        impl->sdlStarted = false;
    }
    // Withdraws the pointer only if Input still reads from this system, so another system's state
    // is not taken away.
    if (Input::State() == &impl->state) {
        Input::SetState(nullptr);
    }
    if (current == this) {
        current = nullptr;
    }
}

bool InputSystem::IsRunning() const {
    return impl->running;
}

InputSystem* InputSystem::Current() {
    return current;
}

InputState& InputSystem::State() {
    return impl->state;
}

std::shared_ptr<const InputActionAsset> InputSystem::Actions() const {
    return impl->actions;
}

// Resets the position and the start along with the script. Without that, a new script would begin
// partway through or be timed from the old one's first frame.
void InputSystem::Play(InputScript script) {
    impl->script = std::move(script);
    impl->scriptNext = 0;
    impl->scriptStart = -1;
}

// Merges what is left of the old script into the new one and restarts the result. Nothing already
// sent is repeated, because the copy begins at scriptNext.
void InputSystem::PlayAlongside(InputScript script) {
    if (!impl->script) {
        Play(std::move(script));
        return;
    }
    // The next Input phase starts the merged script at its frame 0; the old one's events are
    // moved by the frames it has already played.
    const int played = impl->scriptStart < 0 ? 0 : Time::frameCount + 1 - impl->scriptStart;
    const auto& old = impl->script->Events();
    for (size_t i = impl->scriptNext; i < old.size(); ++i) {
        InputScriptEvent event = old[i];
        // If the old script began at frame count 100 and this is called at 110, played is 11. An
        // event for its frame 15 becomes frame 4 of a script starting at 111, and so still falls
        // at 115.
        event.frame -= played;
        script.Add(event);
    }
    Play(std::move(script));
}

bool InputSystem::IsPlaying() const {
    return impl->script.has_value();
}

// Does nothing without a running system, a platform and SDL's video. Calling it again while text
// input is already on just moves the rectangle, so a field can report its place repeatedly.
void InputSystem::SetTextInputActive(bool active, Rect area) {
    if (!current || !current->impl->running || !current->impl->engine->platform() ||
        !SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    if (!active) {
        SDL_StopTextInput();
        return;
    }
    // The platform's rectangle is in window coordinates, y down.
    SDL_Rect rect{static_cast<int>(area.x),
                  static_cast<int>(static_cast<float>(Screen::height()) - area.yMax()),
                  static_cast<int>(area.width), static_cast<int>(area.height)};
    SDL_SetTextInputRect(&rect);
    if (!SDL_IsTextInputActive()) {
        SDL_StartTextInput();
    }
}

bool InputSystem::AnyPadInput() {
    return current && current->impl->anyPadInput;
}

bool InputSystem::AnyTouchInput() {
    return current && current->impl->anyTouchInput;
}

// Counts the opened controllers, so a virtual pad is included once its added event has been
// handled, not as soon as AttachVirtualPad returns.
int InputSystem::PadCount() {
    return current ? static_cast<int>(current->impl->controllers.size()) : 0;
}

namespace {

// The device index the platform gives the joystick now; -1 when it is gone.
int DeviceIndexOf(SDL_Joystick* joystick) {
    // Goes through the instance id because a device index changes as other joysticks come and go,
    // so an index remembered from attaching could name another device.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Returns the pad's place in virtualPads as its number. Slots of detached pads stay empty and new
// pads are appended, so a number is not handed out twice while the system runs.
int InputSystem::AttachVirtualPad() {
    if (!current || !current->impl->running || !current->impl->sdlStarted) {
        Log::Warning("Input: no virtual pad without the platform's gamepads (a windowed engine)");
        return -1;
    }
    // The platform hears pads only while the window has focus, which offscreen windows and virtual
    // X servers never get; software pads drive runs that nobody watches.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    // Covers the buttons up to the last d-pad direction, the same ones FromSdlButton knows.
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    // One bit for each button present: 15 buttons give 0x7FFF, and the 6 axes below give 0x3F.
    desc.button_mask = (1u << desc.nbuttons) - 1;
    desc.axis_mask = (1u << desc.naxes) - 1;
    desc.name = "Virtual pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* joystick = device < 0 ? nullptr : SDL_JoystickOpen(device);
    if (!joystick) {
        Log::Warning("Input: a virtual pad could not be plugged in: {}", SDL_GetError());
        // The device may have been attached even though opening it failed; detaching it keeps an
        // unused pad from staying plugged in. The error is logged first, before another SDL call
        // can replace it.
        if (device >= 0) {
            SDL_JoystickDetachVirtual(device);
        }
        return -1;
    }
    // Triggers rest at the bottom of their travel, which is the low end of the raw axis.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    // This handle is separate from the one OpenPad takes when the added event arrives; each is
    // closed by its own owner.
    auto& pads = current->impl->virtualPads;
    pads.push_back(joystick);
    return static_cast<int>(pads.size()) - 1;
}

namespace {

// Gives null for a number that was never handed out as well as for a pad already detached, so
// callers need one check for both.
SDL_Joystick* VirtualPad(InputSystem* system, std::vector<SDL_Joystick*>& pads, int pad) {
    if (!system || pad < 0 || static_cast<size_t>(pad) >= pads.size()) {
        return nullptr;
    }
    return pads[static_cast<size_t>(pad)];
}

} // namespace

bool InputSystem::DetachVirtualPad(int pad) {
    SDL_Joystick* joystick = current ? VirtualPad(current, current->impl->virtualPads, pad) : nullptr;
    if (!joystick) {
        return false;
    }
    // Looked up before the joystick is closed, since the lookup needs the open handle to read its
    // instance id.
    const int device = DeviceIndexOf(joystick);
    SDL_JoystickClose(joystick);
    // The slot is emptied even if the device has already gone, so a second call for the same pad
    // returns false without touching the closed handle.
    current->impl->virtualPads[static_cast<size_t>(pad)] = nullptr;
    return device >= 0 && SDL_JoystickDetachVirtual(device) == 0;
}

bool InputSystem::SetVirtualPadButton(int pad, GamepadButton button, bool down) {
    SDL_Joystick* joystick = current ? VirtualPad(current, current->impl->virtualPads, pad) : nullptr;
    // The cast in the test below is needed because SDL's invalid button is -1 while ToSdlButton
    // returns it as 255; compared directly they would never be equal.
    const Uint8 sdlButton = ToSdlButton(button);
    if (!joystick || sdlButton == static_cast<Uint8>(SDL_CONTROLLER_BUTTON_INVALID)) {
        return false;
    }
    return SDL_JoystickSetVirtualButton(joystick, sdlButton, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool InputSystem::SetVirtualPadAxis(int pad, GamepadAxis axis, float value) {
    SDL_Joystick* joystick = current ? VirtualPad(current, current->impl->virtualPads, pad) : nullptr;
    if (!joystick) {
        return false;
    }
    int sdlAxis = -1;
    // Finds the axis by running FromSdlAxis backwards, as ToSdlButton does for buttons, so the
    // mapping stays in one place.
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        if (FromSdlAxis(static_cast<Uint8>(a)) == axis) {
            sdlAxis = a;
        }
    }
    if (sdlAxis < 0) {
        return false;
    }
    Sint16 raw = 0;
    if (axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger) {
        const float v = std::clamp(value, 0.0f, 1.0f);
        // A virtual pad is set at the raw joystick level, where a trigger uses the full range,
        // unlike the 0 to 32767 of the controller events that ToSdlAxisValue serves. So 0 becomes
        // -32768, 0.5 becomes -1 and 1 becomes 32767.
        raw = static_cast<Sint16>(std::lround(-32768.0f + v * 65535.0f));
    } else {
        raw = ToSdlAxisValue(axis, value);
    }
    return SDL_JoystickSetVirtualAxis(joystick, sdlAxis, raw) == 0;
}

} // namespace engine
