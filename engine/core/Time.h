#pragma once

namespace engine {

// The frame clocks. The engine writes these at the start of every frame and resets them when it is
// built; game code reads them and may set timeScale, fixedDeltaTime and maximumDeltaTime.
// Inside FixedUpdate, deltaTime reads fixedDeltaTime and time reads fixedTime.
class Time {
public:
    // Scaled seconds of the current frame (clamped by maximumDeltaTime, times timeScale).
    static inline float deltaTime = 0.0f;
    // Frame seconds without timeScale (still clamped by maximumDeltaTime).
    static inline float unscaledDeltaTime = 0.0f;
    static inline float smoothDeltaTime = 0.0f;
    static inline float timeScale = 1.0f;
    // Scaled seconds since start-up, at the start of this frame.
    static inline float time = 0.0f;
    static inline double timeAsDouble = 0.0;
    static inline float unscaledTime = 0.0f;
    // Real seconds since the engine was built (the manual clock when headless).
    static inline float realtimeSinceStartup = 0.0f;
    static inline double realtimeSinceStartupAsDouble = 0.0;
    static inline float fixedDeltaTime = 0.02f;
    static inline float fixedTime = 0.0f;
    static inline float maximumDeltaTime = 0.33333334f;
    // Frames begun since start-up; 1 during the first frame.
    static inline int frameCount = 0;
    static inline bool inFixedTimeStep = false;
};

} // namespace engine
