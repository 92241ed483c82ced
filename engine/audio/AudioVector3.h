#pragma once

namespace engine {

// A point or direction in world space for the audio layer; kept local so that audio does not
// depend on the scene's transform types (a component wrapper converts).
struct AudioVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator==(const AudioVector3&) const = default;
};

} // namespace engine
