#pragma once

#include "engine/animation/AnimatedProperties.h"
#include "engine/animation/AnimationCurve.h"
#include "engine/core/Message.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What a curve of a clip drives on its target object.
enum class ClipProperty {
    PositionX,
    PositionY,
    PositionZ, // local position
    RotationX,
    RotationY,
    RotationZ, // local Euler angles in degrees
    ScaleX,
    ScaleY,
    ScaleZ,    // local scale
    Active,    // the object's active flag: on while the value is above 0.5
    Component, // a registered property of one of the object's components
};

// A curve bound to an object below the animated one by a path of names ("Panel/Icon"; "" for the
// animated object itself) and to one of its properties.
struct ClipCurve {
    std::string path;
    ClipProperty property = ClipProperty::PositionX;
    const AnimatedProperty* component = nullptr;
    AnimationCurve curve;
    // Where the curve was authored ("curves[2]"), for errors found when it is bound.
    std::string where;
};

// A named method called on the animated object's components when play crosses the time.
struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    MessageArg argument;
    // Set when the argument is an object: its path below the animated object ("" for itself),
    // found when the event fires.
    std::optional<std::string> objectPath;
    // Where it was authored ("animations/Pop.json: events[1]"), for errors found when it fires.
    std::string where;
};

// An animation asset: curves, events, a length and how it wraps. Plain data; playing it on an
// object is ClipBinding's work, reading it from a file is Parse's.
class AnimationClip {
public:
    std::string name;
    // The file it came from ("animations/Pop.json"), for errors.
    std::string label;
    float length = 0.0f;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<ClipCurve> curves;
    // In time order.
    std::vector<AnimationEvent> events;

    static bool IsLooping(WrapMode mode) { return mode == WrapMode::Loop || mode == WrapMode::PingPong; }
    bool isLooping() const { return IsLooping(wrapMode); }
    // The time inside the clip for a playing time that counts up from 0 without wrapping, played in
    // the clip's own wrap mode or in another one.
    float WrapTime(double playTime) const { return WrapTime(playTime, wrapMode); }
    float WrapTime(double playTime, WrapMode mode) const;
    // Events crossed as the playing time goes from `from` to `to` (to >= from), in play order: each
    // event fires once per pass over its time, loops and ping-pong passes included; includeFrom also
    // takes events exactly at `from` (the first step of a play).
    void CollectEvents(double from, double to, bool includeFrom,
                       std::vector<const AnimationEvent*>& out) const {
        CollectEvents(from, to, includeFrom, wrapMode, out);
    }
    void CollectEvents(double from, double to, bool includeFrom, WrapMode mode,
                       std::vector<const AnimationEvent*>& out) const;
    // Keeps events in time order and, when the length is not authored, makes it the last key or event.
    void Finish(bool lengthAuthored);

    struct ParseResult {
        // Null only when the file is unusable as a whole; otherwise the pieces that were valid.
        std::shared_ptr<AnimationClip> clip;
        std::vector<std::string> errors;
    };
    // Reads a clip file's JSON text; errors name label and the JSON path of each piece left out.
    static ParseResult Parse(std::string name, std::string_view json, std::string_view label);
};

} // namespace engine
