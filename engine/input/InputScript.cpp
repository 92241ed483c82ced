/*
 * Holds scripted device events and keeps them in frame order, with events of one frame in the
 * order they came. The chained builder methods fill in one event each and hand it to Add, which
 * inserts it at its place. Load reads a file and passes its text to Parse, which runs a fresh
 * EventReader over each JSON event and sorts once at the end. Parsing is all or nothing: the first
 * bad event fails the whole script with a message naming the label, event and field. Ranges and
 * text limits are checked on the JSON path only; the builders just raise negative frames to 0.
 */
#include "engine/input/InputScript.h"

#include "engine/core/Files.h"

#include <algorithm>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <utility>

namespace engine {

namespace {

using nlohmann::json;
using Type = InputScriptEvent::Type;

// The match on these names is exact, including case. A new type needs a row here, or no file can
// use it, and a case in EventReader::Read, or its fields are left unread.
constexpr std::pair<std::string_view, Type> kTypes[] = {
    {"keyDown", Type::KeyDown},
    {"keyUp", Type::KeyUp},
    {"mouseDown", Type::MouseDown},
    {"mouseUp", Type::MouseUp},
    {"mouseMove", Type::MouseMove},
    {"scroll", Type::Scroll},
    {"touchDown", Type::TouchDown},
    {"touchMove", Type::TouchMove},
    {"touchUp", Type::TouchUp},
    {"touchCancel", Type::TouchCancel},
    {"padConnect", Type::PadConnect},
    {"padRemove", Type::PadRemove},
    {"padButtonDown", Type::PadButtonDown},
    {"padButtonUp", Type::PadButtonUp},
    {"padAxis", Type::PadAxis},
    {"text", Type::Text},
    {"composition", Type::Composition},
};

// The number of characters of valid UTF-8 (the parser has checked it).
int CharacterCount(std::string_view utf8) {
    // Counts the bytes that start a character. Continuation bytes look like 10xxxxxx, so masking
    // with 0xC0 gives 0x80 for them alone: "é" is C3 A9, where C3 gives C0 and counts, A9 gives 80
    // and does not, so the result is 1.
    int n = 0;
    for (char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

// Reads one event. The helpers return false after storing a message in error, so they can be
// chained with && and the first failure is the one reported. It holds a reference to the JSON
// value, which must outlive the reader.
struct EventReader {
    const json& e;
    std::string path;
    std::string error;

    // Always returns false, so a caller can record the message and give up in one statement. With
    // path "events[3]" and field "frame" the message begins "events[3].frame: ".
    bool Fail(const std::string& field, const std::string& what) {
        error = fmt::format("{}.{}: {}", path, field, what);
        return false;
    }
    // Both bounds are inclusive. A number written as 2.0 is refused, since the JSON library stores
    // it as floating point.
    bool Int(const char* field, int low, int high, int& out) {
        // The presence test has to come first: on a const object, operator[] with a missing key is
        // undefined in this JSON library.
        if (!e.contains(field)) {
            return Fail(field, "missing");
        }
        const json& v = e[field];
        // The type test guards the get calls, which throw on a non-number. Comparing as long long
        // before narrowing keeps 5000000000 from being cut down to an int that might pass.
        if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high) {
            return Fail(field, fmt::format("expected a whole number from {} to {}", low, high));
        }
        out = v.get<int>();
        return true;
    }
    // Takes whole numbers as well as fractions and sets no range.
    bool Float(const char* field, float& out) {
        if (!e.contains(field)) {
            return Fail(field, "missing");
        }
        if (!e[field].is_number()) {
            return Fail(field, "expected a number");
        }
        out = e[field].get<float>();
        return true;
    }
    bool Name(const char* field, std::string& out) {
        if (!e.contains(field) || !e[field].is_string()) {
            return Fail(field, "expected a name");
        }
        out = e[field].get<std::string>();
        return true;
    }
    bool Position(InputScriptEvent& out) { return Float("x", out.position.x) && Float("y", out.position.y); }

    // Checks the frame and type first, then only the fields that type needs; other keys are
    // ignored and the matching members keep their defaults. On failure out may be half filled, so
    // the caller must drop it.
    bool Read(InputScriptEvent& out) {
        if (!e.is_object()) {
            error = path + ": expected an event object";
            return false;
        }
        std::string type;
        // The upper limit also keeps the frame + 1 in Length from overflowing for a parsed script.
        if (!Int("frame", 0, 100000000, out.frame) || !Name("type", type)) {
            return false;
        }
        auto known = std::find_if(std::begin(kTypes), std::end(kTypes),
                                  [&](const auto& t) { return t.first == type; });
        if (known == std::end(kTypes)) {
            return Fail("type", fmt::format("\"{}\" is no event type", type));
        }
        // Set before the switch, as the shared text and composition branch reads it back to tell
        // the two apart.
        out.type = known->second;
        switch (out.type) {
        case Type::KeyDown:
        case Type::KeyUp: {
            std::string key;
            if (!Name("key", key)) {
                return false;
            }
            auto code = KeyCodeFromName(key);
            if (!code) {
                return Fail("key", fmt::format("\"{}\" names no key", key));
            }
            out.key = *code;
            return true;
        }
        case Type::MouseDown:
        case Type::MouseUp:
            return Int("button", 0, 2, out.mouseButton) && Position(out);
        case Type::MouseMove:
        case Type::Scroll:
            // For a scroll, x and y are the amount scrolled, carried in the position member.
            return Position(out);
        case Type::TouchDown:
        case Type::TouchMove:
        case Type::TouchUp:
        case Type::TouchCancel:
            return Int("finger", 0, 1000000, out.finger) && Position(out);
        case Type::PadConnect:
        case Type::PadRemove:
            return Int("pad", 0, 1000, out.pad);
        case Type::PadButtonDown:
        case Type::PadButtonUp: {
            std::string button;
            if (!Int("pad", 0, 1000, out.pad) || !Name("button", button)) {
                return false;
            }
            auto b = GamepadButtonFromName(button);
            if (!b) {
                return Fail("button", fmt::format("\"{}\" names no pad button", button));
            }
            out.button = *b;
            return true;
        }
        case Type::Text:
        case Type::Composition: {
            const bool composing = out.type == Type::Composition;
            if (!e.contains("text") || !e["text"].is_string()) {
                return Fail("text", "expected a text");
            }
            out.text = e["text"].get<std::string>();
            // The limit is in bytes, not characters: 31 bytes hold at most 15 two-byte characters.
            const size_t limit = composing ? InputScript::kMaxCompositionBytes : InputScript::kMaxTextBytes;
            if (out.text.size() > limit) {
                return Fail("text", fmt::format("{} bytes, more than the {} an event may hold",
                                                out.text.size(), limit));
            }
            // An empty composition is let through because it marks the end of composing; an empty
            // typed text would carry nothing.
            if (!composing && out.text.empty()) {
                return Fail("text", "expected at least one character");
            }
            const int length = CharacterCount(out.text);
            // The default caret is the end of the text, in characters. "né" is 3 bytes but 2
            // characters, so the cursor defaults to 2 and a given one must lie in 0 to 2. For
            // typed text a cursor key is not looked at.
            out.cursor = length;
            return !composing || !e.contains("cursor") || Int("cursor", 0, length, out.cursor);
        }
        case Type::PadAxis: {
            std::string axis;
            // The value is not held to a range here, only required to be a number.
            if (!Int("pad", 0, 1000, out.pad) || !Name("axis", axis) || !Float("value", out.value)) {
                return false;
            }
            auto a = GamepadAxisFromName(axis);
            if (!a) {
                return Fail("axis", fmt::format("\"{}\" names no pad axis", axis));
            }
            out.axis = *a;
            return true;
        }
        }
        // Each case above returns, so this is reached only by a type that has no case.
        return true;
    }
};

} // namespace

// Inserts before the first event of a later frame: with frames 0, 2, 2, 5, a new event for frame 2
// lands at index 3, after both others. Adding in rising frame order just appends; adding early
// frames late shifts everything behind them. Iterators into Events() may not survive the call.
InputScript& InputScript::Add(InputScriptEvent event) {
    event.frame = std::max(0, event.frame);
    // Stable: later events of the same frame go after the earlier ones.
    auto at = std::upper_bound(events.begin(), events.end(), event.frame,
                               [](int frame, const InputScriptEvent& e) { return frame < e.frame; });
    events.insert(at, event);
    return *this;
}

namespace {

// Sets the two members common to all events; the rest keep the struct's defaults until the caller
// fills in those its type uses.
InputScriptEvent Make(int frame, Type type) {
    InputScriptEvent e;
    e.frame = frame;
    e.type = type;
    return e;
}

InputScriptEvent Pointer(int frame, Type type, int mouseButton, Vector2 position) {
    auto e = Make(frame, type);
    e.mouseButton = mouseButton;
    e.position = position;
    return e;
}

InputScriptEvent Finger(int frame, Type type, int finger, Vector2 position) {
    auto e = Make(frame, type);
    e.finger = finger;
    e.position = position;
    return e;
}

} // namespace

// Like the other builders, stores its arguments unchecked and returns the script, so calls can be
// chained.
InputScript& InputScript::KeyDown(int frame, KeyCode key) {
    auto e = Make(frame, Type::KeyDown);
    e.key = key;
    return Add(e);
}

InputScript& InputScript::KeyUp(int frame, KeyCode key) {
    auto e = Make(frame, Type::KeyUp);
    e.key = key;
    return Add(e);
}

InputScript& InputScript::MouseDown(int frame, int button, Vector2 position) {
    return Add(Pointer(frame, Type::MouseDown, button, position));
}

InputScript& InputScript::MouseUp(int frame, int button, Vector2 position) {
    return Add(Pointer(frame, Type::MouseUp, button, position));
}

InputScript& InputScript::MouseMove(int frame, Vector2 position) {
    auto e = Make(frame, Type::MouseMove);
    e.position = position;
    return Add(e);
}

// The delta travels in position, the same member the JSON reader fills for a scroll.
InputScript& InputScript::Scroll(int frame, Vector2 delta) {
    auto e = Make(frame, Type::Scroll);
    e.position = delta;
    return Add(e);
}

InputScript& InputScript::TouchDown(int frame, int finger, Vector2 position) {
    return Add(Finger(frame, Type::TouchDown, finger, position));
}

InputScript& InputScript::TouchMove(int frame, int finger, Vector2 position) {
    return Add(Finger(frame, Type::TouchMove, finger, position));
}

InputScript& InputScript::TouchUp(int frame, int finger, Vector2 position) {
    return Add(Finger(frame, Type::TouchUp, finger, position));
}

InputScript& InputScript::TouchCancel(int frame, int finger, Vector2 position) {
    return Add(Finger(frame, Type::TouchCancel, finger, position));
}

InputScript& InputScript::PadConnect(int frame, int pad) {
    auto e = Make(frame, Type::PadConnect);
    e.pad = pad;
    return Add(e);
}

InputScript& InputScript::PadRemove(int frame, int pad) {
    auto e = Make(frame, Type::PadRemove);
    e.pad = pad;
    return Add(e);
}

InputScript& InputScript::PadButtonDown(int frame, int pad, GamepadButton button) {
    auto e = Make(frame, Type::PadButtonDown);
    e.pad = pad;
    e.button = button;
    return Add(e);
}

InputScript& InputScript::PadButtonUp(int frame, int pad, GamepadButton button) {
    auto e = Make(frame, Type::PadButtonUp);
    e.pad = pad;
    e.button = button;
    return Add(e);
}

InputScript& InputScript::PadAxis(int frame, int pad, GamepadAxis axis, float value) {
    auto e = Make(frame, Type::PadAxis);
    e.pad = pad;
    e.axis = axis;
    e.value = value;
    return Add(e);
}

// kMaxTextBytes and the rule against empty text are not applied here; they bind only scripts read
// from JSON.
InputScript& InputScript::Text(int frame, std::string utf8) {
    auto e = Make(frame, Type::Text);
    e.text = std::move(utf8);
    return Add(e);
}

// The caller chooses the caret: unlike in JSON, there is no default to the end and no check
// against the text's length.
InputScript& InputScript::Composition(int frame, std::string utf8, int cursor) {
    auto e = Make(frame, Type::Composition);
    e.text = std::move(utf8);
    e.cursor = cursor;
    return Add(e);
}

// Relies on the frame order, which puts the highest frame last: a last event at frame 5 gives 6,
// however many events share that frame. An empty script gives 0.
int InputScript::Length() const {
    return events.empty() ? 0 : events.back().frame + 1;
}

// The label serves only to head error messages. An empty events array is valid and gives a script
// of length 0.
Result<InputScript> InputScript::Parse(std::string_view text, std::string_view label) {
    Result<json> parsed = ParseJson(text, label);
    if (!parsed) {
        return Result<InputScript>::Fail(parsed.error());
    }
    const json& doc = parsed.value();
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
        return Result<InputScript>::Fail(fmt::format("{}: events: expected an array of events", label));
    }
    const json& events = doc["events"];
    // Checked before the reserve and the loop, so an oversized list is refused before any event is
    // read.
    if (events.size() > kMaxEvents) {
        return Result<InputScript>::Fail(fmt::format(
            "{}: events: {} events, more than the {} a script may hold", label, events.size(), kMaxEvents));
    }
    InputScript script;
    script.events.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        InputScriptEvent event;
        // One reader per event, so its path carries the event's index in the file, counted from 0.
        EventReader reader{events[i], fmt::format("events[{}]", i), {}};
        if (!reader.Read(event)) {
            return Result<InputScript>::Fail(fmt::format("{}: {}", label, reader.error));
        }
        event.frame = std::max(0, event.frame);
        script.events.push_back(event);
    }
    // One stable sort instead of an ordered insert per event: a file in falling frame order would
    // otherwise load in quadratic time. Events of one frame keep their order in the file.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

// A read failure is passed on as it is; otherwise the file's path becomes the label in parse
// errors.
Result<InputScript> InputScript::Load(const std::filesystem::path& file) {
    Result<std::string> text = ReadFile(file);
    if (!text) {
        return Result<InputScript>::Fail(text.error());
    }
    return Parse(text.value(), file.string());
}

} // namespace engine
