#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

// The parts of a drawn frame that are timed apart: the sun's shadow map, the cameras that draw to
// the screen, the cameras that draw into a render texture (the level's paint mask) with any
// read-back of one, the particles among the scene's transparent items, and the interface.
enum class RenderPass { ShadowMap, Scene, PaintMask, Particles, Interface };
inline constexpr int kRenderPassCount = 5;

// One drawn frame's device time per pass, in microseconds, as the device's timer queries measured
// it once the frame was done (a frame or more after it was drawn).
struct RenderPassTimes {
    int64_t frame = 0;
    std::array<double, kRenderPassCount> micros{};

    double& operator[](RenderPass pass) { return micros[static_cast<size_t>(pass)]; }
    double operator[](RenderPass pass) const { return micros[static_cast<size_t>(pass)]; }
    // "shadowMap", "scene", "paintMask", "particles", "interface".
    static const char* Name(RenderPass pass);
};

} // namespace engine
