#pragma once

#include "engine/core/FieldList.h"

#include <vector>

namespace engine {

// How a curve or a clip behaves outside its keys. Once and Clamp are one mode: hold the end value
// (a clip in Once stops at its end; in ClampForever it stays playing on its last frame).
enum class WrapMode { Default = 0, Once = 1, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

// Names WrapMode's values for the scene loader, for every type with such a field.
template <typename T> void NameWrapModes(FieldList<T>& f) {
    f.template EnumNames<WrapMode>({{"Default", WrapMode::Default},
                                    {"Once", WrapMode::Once},
                                    {"Clamp", WrapMode::Clamp},
                                    {"Loop", WrapMode::Loop},
                                    {"PingPong", WrapMode::PingPong},
                                    {"ClampForever", WrapMode::ClampForever}});
}

// One key of a curve. Tangents are slopes (value per second); an infinite tangent on either side of
// a segment makes it a step that holds the earlier key's value until the next key.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float time, float value, float inTangent = 0.0f, float outTangent = 0.0f)
        : time(time), value(value), inTangent(inTangent), outTangent(outTangent) {}

    static void Describe(FieldList<Keyframe>& f);
};

// A float over time: keys in time order, cubic Hermite between neighbours, and wrap modes before
// the first key and after the last. Authored in scenes as
//   {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 2}, ...],
//    "preWrapMode": "Clamp", "postWrapMode": "Loop"}
// with "Infinity" / "-Infinity" for a step's tangent.
class AnimationCurve {
public:
    std::vector<Keyframe> keys;
    WrapMode preWrapMode = WrapMode::Clamp;
    WrapMode postWrapMode = WrapMode::Clamp;

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) : keys(std::move(keys)) {}

    // 0 with no keys, the one value with a single key.
    float Evaluate(float time) const;
    int length() const { return static_cast<int>(keys.size()); }
    // Inserts in time order; -1 (and no change) when a key already sits at that time.
    int AddKey(Keyframe key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    void RemoveKey(int index);
    // The first and last key times (0 with no keys).
    float StartTime() const { return keys.empty() ? 0.0f : keys.front().time; }
    float EndTime() const { return keys.empty() ? 0.0f : keys.back().time; }

    // A straight line between two keys (held outside them).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat at both ends: slow out, slow in.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    static void Describe(FieldList<AnimationCurve>& f);
};

} // namespace engine
