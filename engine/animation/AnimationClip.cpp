/*
 * Turns a clip's JSON text into curves and events, maps a playing time that keeps growing to a
 * time inside the clip, and lists the events that a step of that time passes. Parse hands each
 * array element to ParseCurve or ParseEvent, which put a message in the shared Report and return
 * false on bad input, so one bad element is dropped while its neighbours stay. Finish then sorts
 * the events and, if no length was authored, derives one. WrapTime and CollectEvents depend on
 * that length, and CollectEvents also needs the sorted order to report events in play order.
 */
#include "engine/animation/AnimationClip.h"

#include "engine/animation/detail/AnimationJson.h"
#include "engine/core/Files.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using namespace animation_json;

namespace {

// A long frame over a clip of a few milliseconds would otherwise fire its events without end.
constexpr double MaxPassesPerStep = 1000.0;

// Matches the exact spelling, case included. On failure out is left alone, so a clip with a bad
// wrapMode keeps its default of Once.
bool ParseWrapMode(const json& j, WrapMode& out) {
    if (!j.is_string()) {
        return false;
    }
    static const std::pair<const char*, WrapMode> names[] = {
        {"Default", WrapMode::Default},   {"Once", WrapMode::Once},
        {"Clamp", WrapMode::Clamp},       {"Loop", WrapMode::Loop},
        {"PingPong", WrapMode::PingPong}, {"ClampForever", WrapMode::ClampForever}};
    for (const auto& [name, mode] : names) {
        // get_ref reads the string without copying it, but throws on any other JSON type; the
        // is_string check above has to come first.
        if (j.get_ref<const std::string&>() == name) {
            out = mode;
            return true;
        }
    }
    return false;
}

// Covers the properties that need no component type. ClipProperty::Component is absent from the
// table because ParseCurve sets it itself after a registry lookup.
bool ParseTransformProperty(std::string_view name, ClipProperty& out) {
    static const std::pair<const char*, ClipProperty> names[] = {
        {"position.x", ClipProperty::PositionX}, {"position.y", ClipProperty::PositionY},
        {"position.z", ClipProperty::PositionZ}, {"rotation.x", ClipProperty::RotationX},
        {"rotation.y", ClipProperty::RotationY}, {"rotation.z", ClipProperty::RotationZ},
        {"scale.x", ClipProperty::ScaleX},       {"scale.y", ClipProperty::ScaleY},
        {"scale.z", ClipProperty::ScaleZ},       {"active", ClipProperty::Active}};
    for (const auto& [n, p] : names) {
        if (name == n) {
            out = p;
            return true;
        }
    }
    return false;
}

// Reads both spellings of a key into the same four slots: time, value, inTangent, outTangent. The
// array [0.5, 2] fills slots 0 and 1 and leaves both tangents at 0, just as {"time": 0.5, "value":
// 2} does. The key is written on success alone.
bool ParseKey(const json& j, Keyframe& key, const std::string& path, Report& report) {
    float f[4] = {0, 0, 0, 0};
    if (j.is_array()) {
        if (j.size() != 2 && j.size() != 4) {
            report.Add(path, "a key is [time, value] or [time, value, inTangent, outTangent]");
            return false;
        }
        for (size_t i = 0; i < j.size(); ++i) {
            // Time and value (slots 0 and 1) must be finite, while a tangent may be infinite,
            // since that is how a step is authored.
            if (!ReadFloat(j[i], f[i]) || (i < 2 && !std::isfinite(f[i]))) {
                report.Expected(At(path, i), "a number", j[i]);
                return false;
            }
        }
    } else if (j.is_object()) {
        static const char* const names[] = {"time", "value", "inTangent", "outTangent"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto slot = std::find_if(std::begin(names), std::end(names),
                                     [&](const char* n) { return it.key() == n; });
            if (slot == std::end(names)) {
                report.Add(At(path, it.key()), "unknown field of a key");
                return false;
            }
            // The position in names doubles as the slot in f, so "value" lands in f[1] and
            // "outTangent" in f[3]. The two orders must stay the same.
            size_t i = static_cast<size_t>(slot - std::begin(names));
            if (!ReadFloat(it.value(), f[i]) || (i < 2 && !std::isfinite(f[i]))) {
                report.Expected(At(path, it.key()), "a number", it.value());
                return false;
            }
        }
        // Slots that are not named stay at 0, so without this check a key lacking its time would
        // silently become a key at time 0.
        if (!j.contains("time") || !j.contains("value")) {
            report.Add(path, "a key needs a time and a value");
            return false;
        }
    } else {
        report.Expected(path, "a key", j);
        return false;
    }
    key = Keyframe(f[0], f[1], f[2], f[3]);
    return true;
}

// Fills out step by step and stops at the first problem, so after a false return it may be half
// filled and has to be thrown away, as Parse does.
bool ParseCurve(const json& j, ClipCurve& out, const std::string& path, Report& report) {
    if (!j.is_object()) {
        report.Expected(path, "an object", j);
        return false;
    }
    out.where = path;
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* const known[] = {"path",        "property",     "component", "keys",
                                            "preWrapMode", "postWrapMode", "constant"};
        // Names are checked before any value is read, so a misspelt optional field is reported
        // instead of being ignored and replaced by its default.
        if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; })) {
            report.Add(At(path, it.key()), "unknown field of a curve");
            return false;
        }
    }
    if (j.contains("path")) {
        if (!j["path"].is_string()) {
            report.Expected(At(path, "path"), "a text", j["path"]);
            return false;
        }
        out.path = j["path"].get<std::string>();
    }
    if (!j.contains("property") || !j["property"].is_string()) {
        report.Expected(At(path, "property"), "a property name", j.value("property", json()));
        return false;
    }
    const std::string property = j["property"].get<std::string>();
    if (j.contains("component")) {
        if (!j["component"].is_string()) {
            report.Expected(At(path, "component"), "a component type name", j["component"]);
            return false;
        }
        const std::string type = j["component"].get<std::string>();
        // The clip keeps this raw pointer and does not own it, so the property it points to must
        // outlive the clip.
        out.component = AnimatedProperties::Find(type, property);
        if (!out.component) {
            report.Add(
                At(path, "property"),
                fmt::format("\"{}\" is not an animatable property of component \"{}\"", property, type));
            return false;
        }
        // With a component given, the transform table is not consulted: "position.x" would then
        // have to be a registered property of that component.
        out.property = ClipProperty::Component;
    } else if (!ParseTransformProperty(property, out.property)) {
        report.Add(At(path, "property"),
                   fmt::format("unknown property \"{}\" (position.x/y/z, rotation.x/y/z, "
                               "scale.x/y/z, active, or a component's with \"component\")",
                               property));
        return false;
    }
    for (const char* wrap : {"preWrapMode", "postWrapMode"}) {
        if (j.contains(wrap)) {
            WrapMode& mode =
                std::string_view(wrap) == "preWrapMode" ? out.curve.preWrapMode : out.curve.postWrapMode;
            if (!ParseWrapMode(j[wrap], mode)) {
                report.Expected(At(path, wrap), "Clamp, Loop or PingPong", j[wrap]);
                return false;
            }
        }
    }
    // An on/off flag has no values in between, so its curve is made of steps. With keys 0 at 0 s
    // and 1 at 1 s, a smooth curve would pass 0.5 halfway and switch the object on too early; a
    // step switches it at 1 s.
    bool constant = out.property == ClipProperty::Active;
    if (j.contains("constant")) {
        if (!j["constant"].is_boolean()) {
            report.Expected(At(path, "constant"), "a bool", j["constant"]);
            return false;
        }
        // "constant": false cannot undo the steps of an Active curve, because the earlier true is
        // kept.
        constant = constant || j["constant"].get<bool>();
    }
    const std::string keysPath = At(path, "keys");
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) {
        report.Expected(keysPath, "a non-empty array of keys", j.value("keys", json()));
        return false;
    }
    const json& keys = j["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
        Keyframe key;
        if (!ParseKey(keys[i], key, At(keysPath, i), report)) {
            return false;
        }
        // Equal times are refused as well: for times 0, 0.5, 0.5 the error names keys[2] and the
        // whole curve is dropped. Curve evaluation bisects over the keys and divides by the gap
        // between neighbours, so it relies on strictly rising times.
        if (!out.curve.keys.empty() && key.time <= out.curve.keys.back().time) {
            report.Add(At(keysPath, i), "keys must be in increasing time order");
            return false;
        }
        if (constant) {
            // Replaces whatever tangents were authored. An infinite slope makes the curve hold the
            // earlier key's value until the next key.
            key.inTangent = key.outTangent = std::numeric_limits<float>::infinity();
        }
        out.curve.keys.push_back(key);
    }
    return true;
}

// Fields may come in any order, so what is required is checked after the loop. The event's where
// is set by the caller, which knows the file label.
bool ParseEvent(const json& j, AnimationEvent& out, const std::string& path, Report& report) {
    if (!j.is_object()) {
        report.Expected(path, "an object", j);
        return false;
    }
    bool hasArgument = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        const std::string at = At(path, key);
        if (key == "time") {
            if (!ReadFloat(v, out.time) || !std::isfinite(out.time) || out.time < 0.0f) {
                report.Expected(at, "a time of 0 or more", v);
                return false;
            }
        } else if (key == "function") {
            if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
                report.Expected(at, "a method name", v);
                return false;
            }
            out.functionName = v.get<std::string>();
        } else if (key == "int" || key == "float" || key == "string" || key == "bool" || key == "object") {
            // An event has room for one argument, so "int" next to "string" is an error rather
            // than a matter of which field is visited last.
            if (hasArgument) {
                report.Add(at, "an event takes one argument at most");
                return false;
            }
            hasArgument = true;
            // The range is tested as long long before narrowing, so 3000000000 is reported instead
            // of wrapping to a negative int.
            if (key == "int" && v.is_number_integer() &&
                v.get<long long>() >= std::numeric_limits<int>::min() &&
                v.get<long long>() <= std::numeric_limits<int>::max()) {
                out.argument = MessageArg(static_cast<int>(v.get<long long>()));
            } else if (float f = 0; key == "float" && ReadFloat(v, f) && std::isfinite(f)) {
                out.argument = MessageArg(f);
            } else if (key == "string" && v.is_string()) {
                out.argument = MessageArg(v.get<std::string>());
            } else if (key == "bool" && v.is_boolean()) {
                out.argument = MessageArg(v.get<bool>());
            } else if (key == "object" && v.is_string()) {
                // Kept as a path, not looked up here, because the object it names depends on which
                // object the clip is playing on.
                out.objectPath = v.get<std::string>();
            } else {
                report.Expected(at,
                                key == "string"   ? "a text"
                                : key == "bool"   ? "a bool"
                                : key == "object" ? "an object path"
                                                  : "an " + key,
                                v);
                return false;
            }
        } else {
            report.Add(at, "unknown field of an event");
            return false;
        }
    }
    // A missing time cannot be told from the default 0, which is itself a valid time, so the JSON
    // is asked. An empty functionName does mean it was missing, as empty names were refused above.
    if (!j.contains("time") || out.functionName.empty()) {
        report.Add(path, "an event needs a time and a function");
        return false;
    }
    return true;
}

} // namespace

// With a length of 2 and a playTime of 5, Loop gives 5 - 2 * 2 = 1. A playTime of exactly 4 gives
// 0, so a loop shows its first frame at the seam, not its last.
float AnimationClip::WrapTime(double playTime, WrapMode mode) const {
    const double len = length;
    // Written as negated comparisons so that a NaN length or time also ends up at 0, and the
    // divisions below have a positive divisor.
    if (!(len > 0.0) || !(playTime > 0.0)) {
        return 0.0f;
    }
    if (mode == WrapMode::Loop) {
        return static_cast<float>(playTime - std::floor(playTime / len) * len);
    }
    if (mode == WrapMode::PingPong) {
        // r is the place within one there-and-back cycle of 2 * len. With a length of 2, playTime
        // 3 gives r = 3 and 2 - |3 - 2| = 1, on the way back; playTime 5 gives r = 1 and again 1,
        // on the way forward.
        double r = playTime - std::floor(playTime / (2.0 * len)) * 2.0 * len;
        return static_cast<float>(len - std::fabs(r - len));
    }
    return static_cast<float>(std::min(playTime, len));
}

// Steps are half open, (from, to], so consecutive steps 0 to 0.1 and 0.1 to 0.2 report an event at
// 0.1 once. Without includeFrom an event at time 0 would be missed on the first step. Results are
// appended to out and point into events, so they last while the clip lives and its events are not
// changed.
void AnimationClip::CollectEvents(double from, double to, bool includeFrom, WrapMode mode,
                                  std::vector<const AnimationEvent*>& out) const {
    if (events.empty() || to < from) {
        return;
    }
    auto crossed = [&](double at) { return (includeFrom ? at >= from : at > from) && at <= to; };
    const double len = length;
    // A clip without length has no passes to count, so its events all fire on the first step of a
    // play and not again.
    if (!(len > 0.0)) {
        if (includeFrom) {
            for (const AnimationEvent& e : events) {
                out.push_back(&e);
            }
        }
        return;
    }
    // Without looping, playing time and clip time are the same axis, so event times can be
    // compared directly.
    if (!IsLooping(mode)) {
        for (const AnimationEvent& e : events) {
            if (crossed(e.time)) {
                out.push_back(&e);
            }
        }
        return;
    }
    // Passes over the clip: whole cycles for Loop, half cycles (forward, then back) for PingPong.
    double first = std::floor(from / len);
    // With a length of 2, a step from 1.5 to 4.5 covers passes 0 to 2, which start at 0, 2 and 4.
    // In Loop an event at 1 then falls at 1, 3 and 5, and just the one at 3 is inside the step.
    const double last = std::floor(to / len);
    // Drops the oldest passes of a huge step and keeps the latest ones. It also bounds the
    // difference below, so that it fits an int.
    first = std::max(first, last - MaxPassesPerStep);
    // Counted in whole steps: far out, adding 1 to a double no longer changes it.
    const int count = static_cast<int>(last - first);
    for (int k = 0; k <= count; ++k) {
        const double pass = first + k;
        const double start = pass * len;
        // Passes 0, 2, 4 run forward and 1, 3, 5 run back.
        const bool backwards = mode == WrapMode::PingPong && std::fmod(pass, 2.0) != 0.0;
        if (!backwards) {
            for (const AnimationEvent& e : events) {
                // Ping-pong passes its turn once: an event at the end fires on the way back only.
                if (e.time < len || mode == WrapMode::Loop) {
                    if (crossed(start + e.time)) {
                        out.push_back(&e);
                    }
                }
            }
        } else {
            // Walked from the last event to the first, because on the way back later events are
            // met sooner and out must stay in play order.
            for (auto it = events.rbegin(); it != events.rend(); ++it) {
                // Mirrors the event inside its pass: with a length of 2, an event at 0.5 fires at
                // 2 + 1.5 = 3.5 in pass 1. An event at 0 is left to the next forward pass, which
                // starts at that same instant, so it does not fire twice.
                if (it->time > 0.0f && crossed(start + (len - it->time))) {
                    out.push_back(&*it);
                }
            }
        }
    }
}

// The sort is stable, so events sharing a time fire in the order they were authored. Call it again
// after changing events by hand.
void AnimationClip::Finish(bool lengthAuthored) {
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    // If the last key is at 1.5 and the last event at 2, the length becomes 2. An authored length
    // stands even when keys lie beyond it.
    if (!lengthAuthored) {
        float end = 0.0f;
        for (const ClipCurve& c : curves) {
            end = std::max(end, c.curve.EndTime());
        }
        for (const AnimationEvent& e : events) {
            end = std::max(end, e.time);
        }
        length = end;
    }
}

// The clip is null in two cases: text that is not JSON, or JSON whose top level is not an object.
// Anything else yields a clip along with the errors collected, so callers should look at both.
AnimationClip::ParseResult AnimationClip::Parse(std::string name, std::string_view text,
                                                std::string_view label) {
    ParseResult result;
    Report report{std::string(label), {}};
    Result<json> parsed = ParseJson(text, label);
    if (!parsed) {
        result.errors.push_back(parsed.error());
        return result;
    }
    const json& doc = parsed.value();
    if (!doc.is_object()) {
        report.Add("", "a clip is an object");
        result.errors = std::move(report.errors);
        return result;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->label = std::string(label);
    bool lengthAuthored = false;
    // Events wait here because "length" may be visited after "events", and they can be checked
    // against it only once every field is read. The index is kept for error paths, since dropped
    // events shift positions.
    std::vector<std::pair<size_t, AnimationEvent>> events;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "length") {
            float len = 0.0f;
            // A length of 0 counts as authored and is kept. A bad value leaves lengthAuthored
            // false, so Finish derives the length instead.
            if (ReadFloat(v, len) && std::isfinite(len) && len >= 0.0f) {
                clip->length = len;
                lengthAuthored = true;
            } else {
                report.Expected(key, "a length of 0 or more", v);
            }
        } else if (key == "wrapMode") {
            if (!ParseWrapMode(v, clip->wrapMode)) {
                report.Expected(key, "Once, Loop, PingPong or ClampForever", v);
            }
        } else if (key == "curves") {
            if (!v.is_array()) {
                report.Expected(key, "an array", v);
                continue;
            }
            for (size_t i = 0; i < v.size(); ++i) {
                ClipCurve curve;
                // The path uses the authored index: if curves[0] is dropped, curves[1] becomes the
                // clip's first curve but still calls itself curves[1] in later errors.
                if (ParseCurve(v[i], curve, At(key, i), report)) {
                    clip->curves.push_back(std::move(curve));
                }
            }
        } else if (key == "events") {
            if (!v.is_array()) {
                report.Expected(key, "an array", v);
                continue;
            }
            for (size_t i = 0; i < v.size(); ++i) {
                AnimationEvent event;
                event.where = fmt::format("{}: {}", label, At(key, i));
                if (ParseEvent(v[i], event, At(key, i), report)) {
                    events.emplace_back(i, std::move(event));
                }
            }
        } else {
            report.Add(key, "unknown field of a clip");
        }
    }
    for (auto& [index, event] : events) {
        // An event exactly at the end is kept: with a length of 2, one at 2 stays and one at 2.5
        // is reported.
        if (lengthAuthored && event.time > clip->length) {
            report.Add(At(At("events", index), "time"), "after the end of the clip");
        } else {
            clip->events.push_back(std::move(event));
        }
    }
    // Has to follow the loop above, as it sorts the events and may take the length from them.
    clip->Finish(lengthAuthored);
    result.clip = std::move(clip);
    result.errors = std::move(report.errors);
    return result;
}

} // namespace engine
